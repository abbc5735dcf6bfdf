#pragma once
// UTF-8, the core's text encoding: one character decoded at a time, code points encoded, and the bit
// patterns of lead and continuation bytes.
#include <cstddef>
#include <string>
#include <string_view>

namespace ovrelt::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kLargest = 0x10FFFF;

constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
constexpr bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The length a lead byte announces by its bit pattern alone (1 to 4); 0 for a continuation byte or a
// byte that starts no sequence.
constexpr std::size_t LeadLength(unsigned char b) {
  return b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
}

struct Decoded {
  char32_t c = 0;
  std::size_t length = 0;  // 0: no well-formed character starts here
};

// The well-formed character at `at`: no overlong form, no surrogate, nothing beyond U+10FFFF.
constexpr Decoded DecodeAt(std::string_view s, std::size_t at) {
  const auto b0 = static_cast<unsigned char>(s[at]);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t c = 0;
  char32_t minimum = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  }
  if (length == 0 || at + length > s.size()) return {};
  for (std::size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(s[at + k]);
    if (!IsContinuation(b)) return {};
    c = (c << 6) | (b & 0x3F);
  }
  if (c < minimum || c > kLargest || IsSurrogate(c)) return {};
  return {c, length};
}

// A surrogate or a value beyond U+10FFFF is written as U+FFFD.
inline void Append(std::string& out, char32_t c) {
  if (c > kLargest || IsSurrogate(c)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace ovrelt::utf8
