#pragma once
// Implements TextConversion (platform case mapping, UTF-8 to the ANSI code page) and the conversions every
// ANSI Win32 call of the backend uses at its boundary.
#include <windows.h>

#include <string>

#include "src/platform/ports/os.h"

namespace ovrelt::win {

class WinTextConversion : public TextConversion {
 public:
  std::string UpperCase(const std::string& utf8) override;
  std::string ToAnsi(const std::string& utf8) override;
  std::string ToOem(const std::string& utf8) override;
};

// UTF-8 to the ANSI code page, exactly or not at all (RuntimeError that names no character).
std::string ToAnsi(const std::string& utf8);
// UTF-8 to the ANSI code page where showing something beats failing: characters without a form become '?'.
std::string ToAnsiLossy(const std::string& utf8);
// ANSI code page text (as the A functions return it) to UTF-8.
std::string FromAnsi(const char* ansi, int length);
inline std::string FromAnsi(const std::string& ansi) { return FromAnsi(ansi.data(), static_cast<int>(ansi.size())); }

}  // namespace ovrelt::win
