// Implements TextConversion with the system's case tables and the ANSI code page.
#include "backends/win32/win_text.h"

#include <cstdio>

#include "backends/win32/com_support.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

std::string WideToAnsi(const std::wstring& wide, DWORD flags, BOOL* usedDefault) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  int n = WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, usedDefault);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, flags, wide.data(), length, out.data(), n, nullptr, usedDefault);
  return out;
}

std::wstring AnsiToWide(const char* ansi, int length) {
  if (!ansi || length <= 0) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, ansi, length, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi, length, out.data(), n);
  return out;
}

// Exact when no default character was needed and the text comes back unchanged (best-fit mappings
// that slip through the flag are caught by the round trip).
bool ConvertsExactly(const std::wstring& wide, std::string& ansi) {
  BOOL usedDefault = FALSE;
  ansi = WideToAnsi(wide, WC_NO_BEST_FIT_CHARS, &usedDefault);
  return !usedDefault && AnsiToWide(ansi.data(), static_cast<int>(ansi.size())) == wide;
}

[[noreturn]] void RaiseNoAnsiForm(const std::wstring& wide) {
  // Find the first code point without a form; the message names it by number only, since the
  // message itself travels through ANSI functions.
  std::size_t position = 0;
  for (std::size_t i = 0; i < wide.size(); ++position) {
    std::size_t units = (IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1])) ? 2 : 1;
    std::wstring one = wide.substr(i, units);
    std::string ignored;
    if (!ConvertsExactly(one, ignored)) {
      unsigned long cp = units == 2 ? 0x10000ul + ((static_cast<unsigned long>(one[0]) - 0xD800ul) << 10) +
                                          (static_cast<unsigned long>(one[1]) - 0xDC00ul)
                                    : static_cast<unsigned long>(one[0]);
      char text[160];
      std::snprintf(text, sizeof text, "Character U+%04lX at position %zu has no form in the ANSI code page %u", cp,
                    position + 1, static_cast<unsigned>(GetACP()));
      throw RuntimeError(err::kIllegalCall, text, "ToAnsi");
    }
    i += units;
  }
  throw RuntimeError(err::kIllegalCall, "Text has no form in the ANSI code page", "ToAnsi");
}

}  // namespace

std::string ToAnsi(const std::string& utf8) {
  std::wstring wide = Widen(utf8);
  std::string ansi;
  if (!ConvertsExactly(wide, ansi)) RaiseNoAnsiForm(wide);
  return ansi;
}

std::string ToAnsiLossy(const std::string& utf8) { return WideToAnsi(Widen(utf8), WC_NO_BEST_FIT_CHARS, nullptr); }

std::string FromAnsi(const char* ansi, int length) { return Narrow(AnsiToWide(ansi, length)); }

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

}  // namespace ovrelt::win
