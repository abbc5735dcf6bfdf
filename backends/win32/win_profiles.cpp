// Implements ProfileReader on GetPrivateProfileStringA and GetPrivateProfileIntA.
#include <algorithm>

#include "backends/portable/profile_reader.h"
#include "backends/win32/com_support.h"
#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"

namespace ovrelt::win {
namespace {

// The portable reader's rule: a file past its size cap is broken and reads as missing. The system's reader
// would parse it whole and keep it cached (under Wine about 5 bytes of memory per byte of file).
bool TooLarge(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(Widen(fileName).c_str(), GetFileExInfoStandard, &data)) return false;
  const unsigned long long size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return size > portable::kMaxProfileFileBytes;
}

}  // namespace

Long WinProfiles::GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                           const std::string& defaultValue, std::string& out, Long size,
                                           const std::string& fileName) {
  out.clear();
  if (size <= 0) return 0;
  const std::string s = ToCodePage(codePage_, section), k = ToCodePage(codePage_, key), f = ToCodePage(codePage_, fileName);
  // The default loses its trailing blanks, all of them: Wine keeps one of an all-blank default, which
  // would make every missing key read as " ".
  std::string d = ToCodePage(codePage_, defaultValue);
  d.erase(d.find_last_not_of(' ') + 1);
  if (TooLarge(fileName)) {
    const auto n = static_cast<Long>(std::min<std::size_t>(d.size(), static_cast<std::size_t>(size) - 1));
    out = FromCodePage(codePage_, d.data(), n);
    return n;
  }
  std::string buffer(static_cast<size_t>(size), '\0');
  DWORD n =
      ::GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buffer.data(), static_cast<DWORD>(size), f.c_str());
  if (n > static_cast<DWORD>(size) - 1) n = static_cast<DWORD>(size) - 1;
  out = FromCodePage(codePage_, buffer.data(), static_cast<int>(n));
  return static_cast<Long>(n);
}

std::uint32_t WinProfiles::GetPrivateProfileIntA(const std::string& section, const std::string& key, Long defaultValue,
                                                 const std::string& fileName) {
  if (TooLarge(fileName)) return static_cast<std::uint32_t>(defaultValue);
  const std::string s = ToCodePage(codePage_, section), k = ToCodePage(codePage_, key), f = ToCodePage(codePage_, fileName);
  return ::GetPrivateProfileIntA(s.c_str(), k.c_str(), defaultValue, f.c_str());
}

}  // namespace ovrelt::win
