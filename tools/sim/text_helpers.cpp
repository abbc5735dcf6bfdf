// Text made safe for a terminal, and file-area names with forward slashes and folded case.
#include "tools/sim/text_helpers.h"

#include <algorithm>
#include <cctype>

#include "src/platform/utf8.h"

namespace ovrelt::simtool {

std::string Printable(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  auto hex = [&](unsigned v, int digits) {
    static const char* const kDigits = "0123456789abcdef";
    out += digits == 2 ? "\\x" : "\\u";
    for (int d = digits - 1; d >= 0; --d) out += kDigits[(v >> (4 * d)) & 0xF];
  };
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x20 || b == 0x7F) {
      hex(b, 2);
      ++i;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // Well-formed UTF-8 passes, but for the C1 controls (0x9B starts a terminal sequence like ESC [).
    const utf8::Decoded d = utf8::DecodeAt(text, i);
    if (d.length == 0) {
      hex(b, 2);
      ++i;
      continue;
    }
    if (d.c >= 0x80 && d.c <= 0x9F)
      hex(d.c, 4);
    else
      out.append(text, i, d.length);
    i += d.length;
  }
  return out;
}

std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::string Folded(std::string name) {
  for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace ovrelt::simtool
