#pragma once
// Implements TextConversion (platform case mapping, UTF-8 to the ANSI and OEM code pages) and the
// conversions every ANSI Win32 call of the backend uses at its boundary. Every conversion holds for any
// code page the system may use, UTF-8 (65001) included; each port takes its code page, so that a test can
// run it with another one than this system's.
#include <windows.h>

#include <string>

#include "src/platform/ports/os.h"

namespace ovrelt::win {

// The code pages the ANSI and OEM functions take their text in: the system's unless a test names others.
struct CodePages {
  UINT ansi = CP_ACP;
  UINT oem = CP_OEMCP;
};

class WinTextConversion : public TextConversion {
 public:
  explicit WinTextConversion(CodePages pages = {}) : pages_(pages) {}
  std::string UpperCase(const std::string& utf8) override;
  std::string ToAnsi(const std::string& utf8) override;
  std::string ToOem(const std::string& utf8) override;

 private:
  CodePages pages_;
};

// The system's conversion functions, as every conversion here calls them. A test may put stricter ones in
// their place: Wine takes arguments for UTF-8 that Windows refuses.
struct ConversionFunctions {
  decltype(&::WideCharToMultiByte) wideToMultiByte = ::WideCharToMultiByte;
  decltype(&::MultiByteToWideChar) multiByteToWide = ::MultiByteToWideChar;
};
ConversionFunctions& SystemConversions();

// UTF-8 to `codePage`, exactly or not at all (RuntimeError that names no character; `which` names the
// code page's role in it, "ANSI" or "OEM").
std::string ToCodePage(UINT codePage, const std::string& utf8, const char* which = "ANSI");
// UTF-8 to `codePage` where showing something beats failing: characters without a form become '?'.
std::string ToCodePageLossy(UINT codePage, const std::string& utf8);
// Text in `codePage` (as the A functions return it) to UTF-8.
std::string FromCodePage(UINT codePage, const char* text, int length);

// UTF-8 to the ANSI code page, exactly or not at all (RuntimeError that names no character).
std::string ToAnsi(const std::string& utf8);
// UTF-8 to the ANSI code page where showing something beats failing: characters without a form become '?'.
std::string ToAnsiLossy(const std::string& utf8);
// ANSI code page text (as the A functions return it) to UTF-8.
std::string FromAnsi(const char* ansi, int length);
inline std::string FromAnsi(const std::string& ansi) { return FromAnsi(ansi.data(), static_cast<int>(ansi.size())); }

}  // namespace ovrelt::win
