// The value conversions (CInt, CLng, CSng, CDbl, CBool, CStr, Str) and text functions (UCase, trims, InStr).
#include "src/platform/conversions.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "src/platform/runtime_error.h"

namespace ovrelt {
namespace {

// Converts Variants to numbers, Booleans and text, and trims, upper-cases and searches strings.
// CDbl is the hub: the other numeric conversions and CBool fall back on it for what they do not
// take directly, then round or check the range before narrowing. No state is kept between calls. A
// value that does not fit raises overflow and text that is no number raises a type mismatch, so
// callers need a scope that handles these errors.
bool ParseNumber(std::string_view text, double& out) {
  std::string t = Trim(text);
  while (!t.empty() && (t.front() == '\t')) t.erase(t.begin());
  while (!t.empty() && (t.back() == '\t')) t.pop_back();
  if (t.empty()) return false;
  // from_chars takes a leading minus but no plus, so the plus is skipped here.
  std::size_t start = (t[0] == '+') ? 1 : 0;
  const char* first = t.data() + start;
  const char* last = t.data() + t.size();
  auto [ptr, ec] = std::from_chars(first, last, out, std::chars_format::general);
  // The whole text must be used up: "12abc" and "1,5" stop early and are refused, as is "1e999",
  // which is out of range.
  if (ec != std::errc() || ptr != last) return false;
  // from_chars also accepts the words "inf" and "nan", which are not numbers here.
  return std::isfinite(out);
}

}  // namespace

double RoundHalfEven(double d) {
  double r = std::floor(d);
  double diff = d - r;
  if (diff > 0.5) return r + 1;
  if (diff < 0.5) return r;
  // Reached only on an exact half: 2.5 gives 2, 3.5 gives 4, and -2.5 (floor -3, odd) gives -2.
  return std::fmod(r, 2.0) == 0.0 ? r : r + 1;
}

double CDbl(const Variant& v) {
  struct Visitor {
    double operator()(Empty) const { return 0; }
    double operator()(Integer i) const { return i; }
    double operator()(Long l) const { return l; }
    double operator()(Single s) const { return s; }
    double operator()(double d) const { return d; }
    // A true value counts as -1, not 1.
    double operator()(bool b) const { return b ? -1 : 0; }
    double operator()(const std::string& s) const {
      double d = 0;
      if (!ParseNumber(s, d)) RaiseTypeMismatch();
      return d;
    }
  };
  return std::visit(Visitor{}, v);
}

namespace {
// Rounded half to even into T; what does not fit overflows.
template <class T>
T Rounded(double d) {
  // NaN would pass both range comparisons below and reach the cast, so it is stopped first.
  if (!std::isfinite(d)) RaiseOverflow();
  double r = RoundHalfEven(d);
  // The range is checked after rounding: for Integer, 32767.4 still fits, 32767.5 becomes 32768
  // and overflows, while -32768.5 rounds to -32768 and fits.
  if (r < std::numeric_limits<T>::min() || r > std::numeric_limits<T>::max()) RaiseOverflow();
  return static_cast<T>(r);
}
}  // namespace

Integer CInt(double d) { return Rounded<Integer>(d); }

// A variable server hands back Integers on every tick: those need no rounding.
Integer CInt(const Variant& v) {
  if (const auto* i = std::get_if<Integer>(&v)) return *i;
  return CInt(CDbl(v));
}

Long CLng(double d) { return Rounded<Long>(d); }

Long CLng(const Variant& v) {
  if (const auto* i = std::get_if<Integer>(&v)) return *i;
  if (const auto* l = std::get_if<Long>(&v)) return *l;
  return CLng(CDbl(v));
}

Single CSng(const Variant& v) {
  double d = CDbl(v);
  // Only what rounds past the largest Single overflows: the text of the largest Single itself
  // ("3.4028235e+38") lies a little above it and must read back as it.
  constexpr double kRoundsToInfinity = 0x1.ffffffp127;
  constexpr double kLargest = std::numeric_limits<Single>::max();
  if (std::fabs(d) >= kRoundsToInfinity) RaiseOverflow();
  // Converting a double beyond the Single range is undefined in C++, so the value is clamped and
  // keeps its sign.
  if (std::fabs(d) > kLargest) return static_cast<Single>(std::copysign(kLargest, d));
  return static_cast<Single>(d);
}

// Text other than the two words must be a number: "0" gives False, "2" gives True, "abc" raises a
// type mismatch.
Boolean CBool(const Variant& v) {
  if (const auto* s = std::get_if<std::string>(&v)) {
    std::string u = UCase(Trim(*s));
    if (u == "TRUE") return True;
    if (u == "FALSE") return False;
  }
  return ToBoolean(CDbl(v) != 0);
}

std::string Str(long long n) { return std::to_string(n); }

std::string Str(double d) {
  // Whole numbers skip to_chars because its shortest form may use an exponent: 100000 would become
  // "1e+05". The limit also keeps the cast within long long.
  if (d == std::floor(d) && std::fabs(d) < 1e15) return std::to_string(static_cast<long long>(d));
  char buf[64];
  // The shortest form of a double fits easily into 64 characters, so the error code needs no
  // check.
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, d);
  (void)ec;
  return std::string(buf, ptr);
}

std::string CStr(const Variant& v) {
  struct Visitor {
    std::string operator()(Empty) const { return {}; }
    std::string operator()(Integer i) const { return Str(static_cast<long long>(i)); }
    std::string operator()(Long l) const { return Str(static_cast<long long>(l)); }
    // Whole values below 1e7 are written as plain digits; 1e7 itself becomes "1e+07".
    std::string operator()(Single s) const {
      // Single precision shows its own shortest digits, not those of the widened double.
      if (s == std::floor(s) && std::fabs(s) < 1e7f) return Str(static_cast<long long>(s));
      char buf[64];
      auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, s);
      (void)ec;
      return std::string(buf, ptr);
    }
    std::string operator()(double d) const { return Str(d); }
    std::string operator()(bool b) const { return b ? "True" : "False"; }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, v);
}

Integer ToInteger(long long n) {
  if (n < std::numeric_limits<Integer>::min() || n > std::numeric_limits<Integer>::max()) RaiseOverflow();
  return static_cast<Integer>(n);
}

Integer AddInteger(long a, long b) { return ToInteger(static_cast<long long>(a) + b); }
// The operands are widened before multiplying, so 200 * 200 reaches the range check as 40000 and
// overflows there.
Integer MulInteger(long a, long b) { return ToInteger(static_cast<long long>(a) * b); }

std::string UCase(std::string_view s) {
  std::string out(s);
  // Not std::toupper: the host may set a C library locale, whose rules would reach UTF-8's bytes.
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // Latin-1 letters in UTF-8 (U+00E0..U+00FE but U+00F7): second byte loses 0x20.
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    auto b0 = static_cast<unsigned char>(out[i]);
    auto b1 = static_cast<unsigned char>(out[i + 1]);
    if (b0 == 0xC3 && b1 >= 0xA0 && b1 <= 0xBE && b1 != 0xB7) out[i + 1] = static_cast<char>(b1 - 0x20);
  }
  return out;
}

std::string LTrim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string RTrim(std::string_view s) {
  std::size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

// LTrim copies out of RTrim's temporary before that ends, so no view dangles.
std::string Trim(std::string_view s) { return LTrim(RTrim(s)); }

// Positions count bytes, and an empty needle is found at 1. Callers subtract 1 before using the
// result as a string index.
std::size_t InStr(std::string_view haystack, std::string_view needle) {
  std::size_t p = haystack.find(needle);
  return p == std::string_view::npos ? 0 : p + 1;
}

}  // namespace ovrelt
