// Implements TextConversion with the system's case tables and the ANSI code page.
#include "backends/win32/win_text.h"

#include <cstdio>

#include "backends/win32/com_support.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

std::string WideToCodePage(UINT codePage, const std::wstring& wide, DWORD flags, BOOL* usedDefault) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, out.data(), n, nullptr, usedDefault);
  return out;
}

std::wstring CodePageToWide(UINT codePage, const char* text, int length) {
  if (!text || length <= 0) return {};
  int n = MultiByteToWideChar(codePage, 0, text, length, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, text, length, out.data(), n);
  return out;
}

// Exact when no default character was needed and the text comes back unchanged (best-fit mappings
// that slip through the flag are caught by the round trip). The text may be a typed login: the error
// says neither which character failed nor where.
std::string ToCodePageExactly(UINT codePage, const char* name, const std::string& utf8) {
  const std::wstring wide = Widen(utf8);
  BOOL usedDefault = FALSE;
  std::string out = WideToCodePage(codePage, wide, WC_NO_BEST_FIT_CHARS, &usedDefault);
  if (usedDefault || CodePageToWide(codePage, out.data(), static_cast<int>(out.size())) != wide) {
    char text[120];
    std::snprintf(text, sizeof text, "Text has a character with no form in the %s code page %u", name,
                  static_cast<unsigned>(codePage == CP_OEMCP ? GetOEMCP() : GetACP()));
    throw RuntimeError(err::kIllegalCall, text, "ToAnsi");
  }
  return out;
}

}  // namespace

std::string ToAnsi(const std::string& utf8) { return ToCodePageExactly(CP_ACP, "ANSI", utf8); }

std::string ToAnsiLossy(const std::string& utf8) {
  return WideToCodePage(CP_ACP, Widen(utf8), WC_NO_BEST_FIT_CHARS, nullptr);
}

std::string FromAnsi(const char* ansi, int length) { return Narrow(CodePageToWide(CP_ACP, ansi, length)); }

// Linguistic casing maps every letter that has an upper-case form (dotless i, final sigma); the default
// file-system casing leaves some alone.
constexpr DWORD kUpper = LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING;

std::string WinTextConversion::UpperCase(const std::string& utf8) {
  std::wstring wide = Widen(utf8);
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  int n = LCMapStringW(LOCALE_USER_DEFAULT, kUpper, wide.data(), length, nullptr, 0);
  if (n <= 0) throw RuntimeError(err::kIllegalCall, "Text cannot be converted to upper case", "UCase");
  std::wstring upper(static_cast<size_t>(n), L'\0');
  LCMapStringW(LOCALE_USER_DEFAULT, kUpper, wide.data(), length, upper.data(), n);
  return Narrow(upper);
}

std::string WinTextConversion::ToAnsi(const std::string& utf8) { return win::ToAnsi(utf8); }

std::string WinTextConversion::ToOem(const std::string& utf8) { return ToCodePageExactly(CP_OEMCP, "OEM", utf8); }

}  // namespace ovrelt::win
