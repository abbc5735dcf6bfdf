// Text made safe for a terminal and shortened where it quotes long input, file-area names with forward slashes and
// folded case, step text keys, and the name a slip of the keyboard most likely meant.
#include "tools/sim/text_helpers.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

#include "src/platform/utf8.h"

namespace ovrelt::simtool {

namespace {

constexpr std::size_t kLongestLine = 400;
constexpr std::size_t kLongestRun = 80, kRunHead = 50, kRunTail = 20;
constexpr std::size_t kLineHead = 300, kLineTail = 80;
constexpr const char* kEllipsis = "\xE2\x80\xA6";

// Where each character of `text` starts, and its end last; a byte that starts no character is one.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    i += std::max<std::size_t>(1, utf8::DecodeAt(text, i).length);
  }
  starts.push_back(text.size());
  return starts;
}

}  // namespace

std::string Shortened(const std::string& text) {
  if (text.size() <= kLongestLine) return text;
  std::vector<std::size_t> at = CharacterStarts(text);
  std::size_t n = at.size() - 1;
  if (n <= kLongestLine) return text;
  auto part = [&](const std::string& of, std::size_t from, std::size_t to) {
    return of.substr(at[from], at[to] - at[from]);
  };
  std::string runs;
  for (std::size_t a = 0; a < n;) {
    std::size_t b = a;
    while (b < n && text[at[b]] != ' ') ++b;
    if (b - a > kLongestRun)
      runs += part(text, a, a + kRunHead) + kEllipsis + part(text, b - kRunTail, b);
    else
      runs += part(text, a, b);
    if (b < n) runs += ' ';
    a = b + 1;
  }
  at = CharacterStarts(runs);
  n = at.size() - 1;
  if (n <= kLongestLine) return runs;
  return part(runs, 0, kLineHead) + " " + kEllipsis + " " + part(runs, n - kLineTail, n);
}

std::string Printable(const std::string& input) {
  const std::string text = Shortened(input);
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

bool ParseStepTextKey(const std::string& key, std::string* designation, int* step) {
  static constexpr std::string_view kPrefix = "@MaterialChange.";
  constexpr int kLastStep = 999;
  if (key.rfind(kPrefix, 0) != 0) return false;
  const std::size_t dot = key.rfind('.');
  if (dot < kPrefix.size()) return false;
  const std::string number = key.substr(dot + 1);
  if (number.empty() || number.size() > 3 || (number.size() > 1 && number[0] == '0')) return false;
  if (!std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
  *designation = key.substr(kPrefix.size(), dot - kPrefix.size());
  *step = std::stoi(number);
  return *step <= kLastStep;
}

namespace {

// Edits from one text to the other: a letter changed, left out, added, or two neighbours swapped.
std::size_t Edits(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string LikelyMeant(const std::string& typed, const std::vector<std::string>& names) {
  // A slip is one edit in four letters at most, and never more than two.
  constexpr std::size_t kLettersPerEdit = 4, kMostEdits = 2;
  std::string best;
  std::size_t fewest = std::numeric_limits<std::size_t>::max();
  for (const auto& name : names) {
    const std::size_t edits = Edits(Folded(typed), Folded(name));
    const std::size_t allowed = std::min(kMostEdits, std::max<std::size_t>(1, name.size() / kLettersPerEdit));
    if (edits > 0 && edits <= allowed && edits < fewest) {
      fewest = edits;
      best = name;
    }
  }
  return best;
}

}  // namespace ovrelt::simtool
