// The classic-language conversions the control applies to what the host and the files hand it. One input
// is a kind byte, the value's bytes (a 16- or 32-bit integer, a float's or a double's bits, a Boolean, or
// text) and, for the text functions, the rest split at the first 0xFF byte. Properties: a conversion
// returns or raises Overflow or Type mismatch, nothing else; rounding is to the nearest, halves to even
// (checked against the floating-point unit's own rounding); a result is in its type's range exactly when
// the conversion succeeds; numbers survive the way to text and back; the 16-bit arithmetic overflows
// exactly outside 16 bits; the text functions trim, search and change case as they say.
#include <cfenv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "src/platform/conversions.h"
#include "src/platform/runtime_error.h"
#include "tests/fuzz/fuzz_target.h"

namespace ovrelt::fuzz {
namespace {

// The result of one conversion, or the classic error number it raised.
template <class T>
struct Outcome {
  std::optional<T> value;
  Long error = 0;
};

template <class F>
auto Try(F f) -> Outcome<decltype(f())> {
  Outcome<decltype(f())> o;
  try {
    o.value = f();
  } catch (const RuntimeError& e) {
    o.error = e.number;
    FUZZ_CHECK(e.number == err::kOverflow || e.number == err::kTypeMismatch, std::to_string(e.number));
  } catch (const std::exception& e) {
    Broken(__FILE__, __LINE__, "only the classic errors leave a conversion", e.what());
  }
  return o;
}

template <class T>
T Take(const std::uint8_t*& p, const std::uint8_t* end) {
  T v{};
  const std::size_t n = std::min<std::size_t>(sizeof v, static_cast<std::size_t>(end - p));
  std::memcpy(&v, p, n);
  p += n;
  return v;
}

bool ValidUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    const std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

std::string Shown(const Variant& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Empty>) {
          return "Empty";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return "\"" + x + "\"";
        } else {
          return std::to_string(x);
        }
      },
      v);
}

void CheckNumbers(const Variant& v) {
  const std::string shown = Shown(v);
  const Outcome<double> d = Try([&] { return CDbl(v); });
  if (std::holds_alternative<std::string>(v) && d.value) FUZZ_CHECK(std::isfinite(*d.value), shown);
  if (!std::holds_alternative<std::string>(v)) FUZZ_CHECK(d.value.has_value(), "a number that is no number: " + shown);

  // The floating-point unit rounds to nearest, ties to even, by default: an independent judge.
  const bool finite = d.value && std::isfinite(*d.value);
  const double rounded = finite ? std::nearbyint(*d.value) : 0;
  if (finite) FUZZ_CHECK(RoundHalfEven(*d.value) == rounded, shown);

  const Outcome<Integer> i = Try([&] { return CInt(v); });
  const bool intFits = finite && rounded >= -32768 && rounded <= 32767;
  FUZZ_CHECK(i.value.has_value() == intFits, shown);
  if (i.value) FUZZ_CHECK(*i.value == rounded, shown);
  if (!d.value) FUZZ_CHECK(i.error == d.error, shown);

  const Outcome<Long> l = Try([&] { return CLng(v); });
  const bool longFits = finite && rounded >= -2147483648.0 && rounded <= 2147483647.0;
  FUZZ_CHECK(l.value.has_value() == longFits, shown);
  if (l.value) FUZZ_CHECK(*l.value == rounded, shown);

  const Outcome<Single> f = Try([&] { return CSng(v); });
  if (d.value) {
    // Past the largest Single by less than half its last step still rounds to it.
    const double largest = std::numeric_limits<Single>::max();
    const bool floatFits = !(std::fabs(*d.value) >= largest + std::ldexp(1.0, 103));
    FUZZ_CHECK(f.value.has_value() == floatFits, shown);
    if (f.value && !std::isnan(*d.value)) {
      const double clamped = std::fmax(-largest, std::fmin(largest, *d.value));
      FUZZ_CHECK(*f.value == static_cast<Single>(clamped), shown);
      FUZZ_CHECK(std::fabs(*f.value - clamped) <= std::fabs(clamped) * 0x1p-24 + 0x1p-150, shown);
    }
  } else {
    FUZZ_CHECK(!f.value.has_value(), shown);
  }

  const Outcome<Boolean> b = Try([&] { return CBool(v); });
  if (const auto* s = std::get_if<std::string>(&v); s && (UCase(Trim(*s)) == "TRUE" || UCase(Trim(*s)) == "FALSE")) {
    FUZZ_CHECK(b.value == (UCase(Trim(*s)) == "TRUE" ? True : False), shown);
  } else if (d.value) {
    FUZZ_CHECK(b.value == ToBoolean(*d.value != 0), shown);
  } else {
    FUZZ_CHECK(!b.value.has_value(), shown);
  }

  // To text and back: what the control writes is read again as the same number.
  const Outcome<std::string> text = Try([&] { return CStr(v); });
  FUZZ_CHECK(text.value.has_value(), shown);
  const std::string& t = *text.value;
  if (!std::holds_alternative<std::string>(v)) FUZZ_CHECK(t.find(' ') == std::string::npos, t);
  std::visit(
      [&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, Integer>) {
          FUZZ_CHECK(CInt(Variant(t)) == x, t);
        } else if constexpr (std::is_same_v<T, Long>) {
          FUZZ_CHECK(CLng(Variant(t)) == x, t);
        } else if constexpr (std::is_same_v<T, Single>) {
          if (std::isfinite(x)) FUZZ_CHECK(CSng(Variant(t)) == x, t + " for " + shown);
        } else if constexpr (std::is_same_v<T, double>) {
          if (std::isfinite(x)) FUZZ_CHECK(CDbl(Variant(t)) == x, t + " for " + shown);
        } else if constexpr (std::is_same_v<T, bool>) {
          FUZZ_CHECK(t == (x ? "True" : "False") && CBool(Variant(t)) == ToBoolean(x), t);
        } else if constexpr (std::is_same_v<T, std::string>) {
          FUZZ_CHECK(t == x, t);
        } else {
          FUZZ_CHECK(t.empty(), t);
        }
      },
      v);
}

void CheckArithmetic(std::int32_t a, std::int32_t b) {
  const long long sum = static_cast<long long>(a) + b, product = static_cast<long long>(a) * b;
  auto fits = [](long long n) { return n >= -32768 && n <= 32767; };
  const Outcome<Integer> s = Try([&] { return AddInteger(a, b); });
  FUZZ_CHECK(s.value.has_value() == fits(sum) && (!s.value || *s.value == sum), std::to_string(a) + "+" + std::to_string(b));
  const Outcome<Integer> p = Try([&] { return MulInteger(a, b); });
  FUZZ_CHECK(p.value.has_value() == fits(product) && (!p.value || *p.value == product),
             std::to_string(a) + "*" + std::to_string(b));
  if (!s.value) FUZZ_CHECK(s.error == err::kOverflow, "not an overflow");
  if (!p.value) FUZZ_CHECK(p.error == err::kOverflow, "not an overflow");
}

void CheckText(std::string_view s, std::string_view needle) {
  const std::string shown(s);
  const std::string l = LTrim(s), r = RTrim(s), t = Trim(s);
  FUZZ_CHECK(l.empty() || (l.front() != ' ' && s.ends_with(l)), shown);
  FUZZ_CHECK(r.empty() || (r.back() != ' ' && s.starts_with(r)), shown);
  FUZZ_CHECK(t == LTrim(r) && t == RTrim(l), shown);
  FUZZ_CHECK(t.empty() == (s.find_first_not_of(' ') == std::string_view::npos), shown);

  const std::string u = UCase(s);
  FUZZ_CHECK(u.size() == s.size() && UCase(u) == u, shown);
  FUZZ_CHECK(u.find_first_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos, shown);
  if (ValidUtf8(s)) FUZZ_CHECK(ValidUtf8(u), shown);

  // Searched the slow way: every earlier place must not match.
  const std::size_t at = InStr(s, needle);
  FUZZ_CHECK(at <= s.size() + (needle.empty() ? 1 : 0), shown);
  const std::size_t before = at == 0 ? s.size() + 1 : at - 1;
  for (std::size_t k = 0; k < before && k + needle.size() <= s.size(); ++k)
    FUZZ_CHECK(s.substr(k, needle.size()) != needle, "not the first place: " + shown);
  if (at != 0) FUZZ_CHECK(s.substr(at - 1, needle.size()) == needle, shown);
}

}  // namespace

int FuzzConversions(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t* p = data + 1;
  const std::uint8_t* end = data + size;
  Variant v;
  switch (data[0] % 7) {
    case 0: v = Empty{}; break;
    case 1: v = Take<Integer>(p, end); break;
    case 2: v = Take<Long>(p, end); break;
    case 3: v = Take<Single>(p, end); break;
    case 4: v = Take<double>(p, end); break;
    case 5: v = (Take<std::uint8_t>(p, end) & 1) != 0; break;
    default: v = std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(end - p)); break;
  }
  CheckNumbers(v);

  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\xFF');
  CheckText(rest.substr(0, split), split == std::string_view::npos ? std::string_view() : rest.substr(split + 1));

  const std::uint8_t* q = data + 1;
  const auto a = Take<std::int32_t>(q, end);
  const auto b = Take<std::int32_t>(q, end);
  CheckArithmetic(a, b);
  // The control's own operands are 16-bit: their sums and products around the edges of the type.
  CheckArithmetic(static_cast<Integer>(a), static_cast<Integer>(b));
  return 0;
}

}  // namespace ovrelt::fuzz

OVRELT_FUZZ_TARGET(FuzzConversions)
