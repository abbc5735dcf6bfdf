// Implements TextConversion with the system's case tables and the ANSI and OEM code pages.
#include "backends/win32/win_text.h"

#include <algorithm>

#include "backends/portable/code_pages.h"
#include "backends/win32/com_support.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {

ConversionFunctions& SystemConversions() {
  static ConversionFunctions functions;
  return functions;
}

namespace {

UINT Resolved(UINT codePage) {
  if (codePage == CP_ACP) return GetACP();
  if (codePage == CP_OEMCP) return GetOEMCP();
  return codePage;
}

// UTF-8 and UTF-7 refuse the best-fit flag and the default-character arguments: for them the conversion
// would fail whatever the text. Every character has a form there, so nothing is ever lost.
bool IsUtf(UINT codePage) { return codePage == CP_UTF8 || codePage == CP_UTF7; }

// `lost` (when given) tells whether a character had no form and became the default character; a failed
// conversion counts as lost and gives nothing.
std::string WideToCodePage(UINT codePage, const std::wstring& wide, bool* lost) {
  if (lost) *lost = false;
  if (wide.empty()) return {};
  const UINT cp = Resolved(codePage);
  const int length = static_cast<int>(wide.size());
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* used = lost ? &usedDefault : nullptr;
  if (IsUtf(cp)) {
    // An exact conversion fails on a lone surrogate instead of writing U+FFFD (UTF-7 takes no flag).
    flags = lost && cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : 0;
    used = nullptr;
  }
  const auto convert = SystemConversions().wideToMultiByte;
  const int n = convert(cp, flags, wide.data(), length, nullptr, 0, nullptr, used);
  std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
  if (n <= 0 || convert(cp, flags, wide.data(), length, out.data(), n, nullptr, used) != n) {
    if (lost) *lost = true;
    return {};
  }
  if (lost) *lost = usedDefault != FALSE;
  return out;
}

std::wstring CodePageToWide(UINT codePage, const char* text, int length) {
  if (!text || length <= 0) return {};
  // No flags: the only ones UTF-8 takes besides MB_ERR_INVALID_CHARS, and the A functions' text is
  // shown as it is.
  const UINT cp = Resolved(codePage);
  const auto convert = SystemConversions().multiByteToWide;
  int n = convert(cp, 0, text, length, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<size_t>(n), L'\0');
  convert(cp, 0, text, length, out.data(), n);
  return out;
}

}  // namespace

// Exact when no default character was needed and the text comes back unchanged (best-fit mappings
// that slip through the flag are caught by the round trip). The text may be a typed login: the error
// says neither which character failed nor where.
std::string ToCodePage(UINT codePage, const std::string& utf8, const char* which) {
  const std::wstring wide = Widen(utf8);
  bool lost = false;
  std::string out = WideToCodePage(codePage, wide, &lost);
  if (lost || CodePageToWide(codePage, out.data(), static_cast<int>(out.size())) != wide)
    throw portable::NoFormInCodePage(which, static_cast<int>(Resolved(codePage)));
  return out;
}

std::string ToCodePageLossy(UINT codePage, const std::string& utf8) {
  return WideToCodePage(codePage, Widen(utf8), nullptr);
}

std::string FromCodePage(UINT codePage, const char* text, int length) {
  return Narrow(CodePageToWide(codePage, text, length));
}

std::string ToAnsi(const std::string& utf8) { return ToCodePage(CP_ACP, utf8); }

std::string ToAnsiLossy(const std::string& utf8) { return ToCodePageLossy(CP_ACP, utf8); }

std::string FromAnsi(const char* ansi, int length) { return FromCodePage(CP_ACP, ansi, length); }

// Linguistic casing maps every letter that has an upper-case form (dotless i, final sigma); the default
// file-system casing leaves some alone. The invariant locale's rules, not the user's: under a Turkish or
// Azeri user locale "i" would become a dotted capital, and "Editor" would no longer match "EDITOR".
constexpr DWORD kUpper = LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING;

std::string WinTextConversion::UpperCase(const std::string& utf8) {
  std::wstring wide = Widen(utf8);
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  int n = LCMapStringW(LOCALE_INVARIANT, kUpper, wide.data(), length, nullptr, 0);
  if (n <= 0) throw RuntimeError(err::kIllegalCall, "Text cannot be converted to upper case", "UCase");
  std::wstring upper(static_cast<size_t>(n), L'\0');
  LCMapStringW(LOCALE_INVARIANT, kUpper, wide.data(), length, upper.data(), n);
  return Narrow(upper);
}

std::string WinTextConversion::ToAnsi(const std::string& utf8) { return ToCodePage(pages_.ansi, utf8, "ANSI"); }

std::string WinTextConversion::ToOem(const std::string& utf8) { return ToCodePage(pages_.oem, utf8, "OEM"); }

}  // namespace ovrelt::win
