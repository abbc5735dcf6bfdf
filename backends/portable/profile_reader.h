// Implements the Windows profile functions behind the ProfileReader port (src/platform/ports/os.h), portably.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace ovrelt::portable {

// Names and the default arrive as UTF-8. The value is returned in `out` as UTF-8, already cut to at most
// size - 1 characters; the result is the number of characters copied (excluding the terminator), as the
// Windows function returns it. The file is read afresh on every call.
std::uint32_t GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                       std::string& out, std::uint32_t size, const std::string& fileName);

// As Windows' GetPrivateProfileIntA: 32-bit unsigned result (wraps), base prefixes, leading digits only.
std::uint32_t GetPrivateProfileIntA(std::string_view section, std::string_view key, std::int32_t defaultValue,
                                    const std::string& fileName);

}  // namespace ovrelt::portable
