/*
 * Builds INI files in memory, as bytes, from random pieces that include repeated names, stray
 * blanks, odd numbers and overlong text. GenerateCorpus settles the encoding and the line ends for
 * a file first, gathers its lines as wide text, and encodes the whole text last. The helpers that
 * choose something share one Random by reference, so adding, removing or reordering a draw changes
 * what is generated after it.
 */
#include "corpus_generator.h"

#include <windows.h>

#include <array>

namespace ovrelt::win::test {
namespace {

// Our own generator, not a library distribution: the same seed gives the same files with any runtime.
class Random {
 public:
  // A zero state would stay zero through the shifts and xors, so seed 0 is replaced and gives the
  // same sequence as seed 1.
  explicit Random(std::uint32_t seed) : state_(seed ? seed : 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // The result lies in 0 to n - 1, so n must not be 0. Even below(1) advances the state.
  std::uint32_t below(std::uint32_t n) { return next() % n; }
  bool chance(std::uint32_t percent) { return below(100) < percent; }
  // An entry repeated in a table gets more weight: blanks() lists the empty string twice among
  // six, so about a third of its picks are empty.
  template <typename T, std::size_t N>
  const T& pick(const std::array<T, N>& items) {
    return items[below(N)];
  }

 private:
  std::uint32_t state_;
};

std::wstring repeat(wchar_t c, std::size_t n) { return std::wstring(n, c); }

std::wstring changeCase(Random& r, std::wstring name) {
  // 0 keeps the name, 1 raises it, 2 lowers it, and 3 tosses a coin per character. Only 3 draws
  // again, so the number of draws depends on the choice and the name's length.
  const std::uint32_t how = r.below(4);
  for (wchar_t& c : name) {
    if (how == 1 || (how == 3 && r.chance(50))) c = static_cast<wchar_t>(towupper(c));
    if (how == 2) c = static_cast<wchar_t>(towlower(c));
  }
  return name;
}

std::wstring blanks(Random& r) {
  static const std::array<std::wstring, 6> kinds = {L"", L"", L" ", L"  ", L"\t", L" \t "};
  return r.pick(kinds);
}

// The small table makes sections recur within a file, often in another case. Omega has no code in
// code page 1252, so it is used only when `unicode` is set.
std::wstring sectionName(Random& r, bool unicode) {
  static const std::array<std::wstring, 10> names = {L"S",         L"T",  L"M1_Function_3", L"Machine 2", L"",
                                                     L"sec.tion",  L" ", L"Gr\u00f6\u00dfe", L"a]b",     L"S"};
  if (r.chance(4)) return repeat(L'N', 200 + r.below(120));
  if (unicode && r.chance(5)) return L"\u03a9mega";
  return changeCase(r, r.pick(names));
}

std::wstring keyName(Random& r, bool unicode) {
  // At the start of a line ";k" looks like a comment and "[k]" like a section header, even when
  // "=" follows.
  static const std::array<std::wstring, 12> names = {L"k",  L"Program", L"PosMode", L"a b", L"x",   L"\u00dcnit",
                                                     L";k", L"#k",      L"k",       L"v1",  L"[k]", L"EndTime"};
  if (r.chance(3)) return repeat(L'K', 200 + r.below(120));
  if (unicode && r.chance(4)) return L"\u0151k";
  return changeCase(r, r.pick(names));
}

std::wstring digits(Random& r, const wchar_t* alphabet, std::size_t n) {
  std::wstring out;
  const std::size_t size = wcslen(alphabet);
  for (std::size_t i = 0; i < n; ++i) out += alphabet[r.below(static_cast<std::uint32_t>(size))];
  return out;
}

std::wstring number(Random& r) {
  static const std::array<std::wstring, 6> signs = {L"", L"", L"-", L"+", L"+-", L"--"};
  static const std::array<std::wstring, 10> prefixes = {L"", L"", L"", L"0x", L"0X", L"0o", L"0O", L"0b", L"0B", L"0"};
  static const std::array<std::wstring, 9> junk = {L"", L"", L"", L"A9", L" 34", L".5", L"x", L"e3", L";c"};
  const std::wstring prefix = r.pick(prefixes);
  const wchar_t* alphabet = L"0123456789";
  if (prefix == L"0x" || prefix == L"0X") alphabet = L"0123456789abcdefABCDEF";
  // 2 and 3 are not binary digits, nor is 9 below an octal one, so a body can turn invalid midway:
  // in "0b0121" only "01" is valid before the 2.
  if (prefix == L"0b" || prefix == L"0B") alphabet = L"0123";
  if (prefix == L"0o" || prefix == L"0O") alphabet = L"012345679";
  std::size_t length = 1 + r.below(6);
  if (r.chance(20)) length = 9 + r.below(4);  // around the 32-bit limit
  if (r.chance(12)) length = 25 + r.below(15);  // longer than the text the integer reader looks at
  std::wstring body = digits(r, alphabet, length);
  // Without a prefix this spans 4294967000 to 4294967999, on both sides of the largest unsigned
  // 32-bit value, 4294967295. It replaces the body under any prefix, so after "0x" the same ten
  // digits are read as hex.
  if (r.chance(15)) body = L"4294967" + digits(r, L"0123456789", 3);
  return blanks(r) + r.pick(signs) + prefix + body + r.pick(junk);
}

std::wstring value(Random& r, bool unicode) {
  switch (r.below(12)) {
    case 0:
      return L"";
    case 1:
      return L"\"" + blanks(r) + L"quoted v" + blanks(r) + L"\"";
    case 2: {
      static const std::array<std::wstring, 8> odd = {L"'v'", L"' v '", L"\"v'", L"'v\"", L"\"",
                                                      L"\"\"",  L"\"a\"b\"", L"\"x\" ; c"};
      return r.pick(odd);
    }
    case 3:
    case 4:
      return number(r);
    case 5:
      // 200 to 1099 characters, so some values fit the 255-byte buffer of the parity queries and
      // others are cut.
      return repeat(L'y', 200 + r.below(900));
    case 6:
      return L"v1 ; c";
    case 7:
      return unicode && r.chance(50) ? L"\u03a9 \u0151 \u20ac" : L"\u00e4\u00f6\u00fc \u20ac \u00a0";
    case 8:
      return L"a=b";
    case 9:
      return r.chance(50) ? L"true" : L"TRUE";
    case 10:
      return L"v\x1a";
    default:
      return L"value " + digits(r, L"abcdefgh", 1 + r.below(8)) + blanks(r);
  }
}

std::wstring lineEnd(Random& r, std::uint32_t mode) {
  static const std::array<std::wstring, 6> mixed = {L"\n", L"\r\n", L"\r", L"\n\r", L"\r\r\n", L"\r\n"};
  switch (mode) {
    case 0:
      return L"\r\n";
    case 1:
      return L"\n";
    case 2:
      return L"\r";
    default:
      // Drawn anew at each call, so one file can mix several line ends.
      return r.pick(mixed);
  }
}

std::wstring line(Random& r, bool unicode) {
  const std::uint32_t kind = r.below(100);
  if (kind < 18) {
    std::wstring head = blanks(r) + L"[" + blanks(r) + sectionName(r, unicode) + blanks(r) + L"]";
    if (r.chance(10)) head += L" ; note";
    if (r.chance(5)) head += L"x";
    return head;
  }
  if (kind < 24) return L";" + keyName(r, unicode) + L"=old";
  if (kind < 28) return blanks(r) + keyName(r, unicode) + blanks(r);  // no "="
  if (kind < 32) return blanks(r);
  if (kind < 33) return L"\x1a";
  // The NUL is added as a character because a literal passed as a pointer would end there and lose
  // the "b".
  if (kind < 34) return std::wstring(L"k=a") + L'\0' + L"b";
  return blanks(r) + keyName(r, unicode) + blanks(r) + L"=" + blanks(r) + value(r, unicode);
}

std::string ansi(const std::wstring& text) {
  if (text.empty()) return {};
  // The length is passed explicitly, so an embedded NUL is converted like any other character and
  // no terminator is added. The first call only measures; the second fills the buffer.
  const int n = WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(1252, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

// Each unit gives two bytes, so with its two-byte mark a generated UTF-16 file has an even length.
std::string utf16(const std::wstring& text, bool bigEndian) {
  std::string out;
  for (const wchar_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    out += bigEndian ? std::string{high, low} : std::string{low, high};
  }
  return out;
}

}  // namespace

std::vector<CorpusFile> GenerateCorpus(std::uint32_t seed, int count) {
  Random r(seed);
  std::vector<CorpusFile> files;
  for (int i = 0; i < count; ++i) {
    // 0 ANSI, 1 UTF-8 with mark, 2 UTF-16LE with mark, 3 UTF-16BE with mark.
    const std::uint32_t encoding = r.chance(55) ? 0 : 1 + r.below(3);
    // Must agree with the encoding: ansi() cannot represent the characters this flag lets in.
    const bool unicode = encoding != 0;
    const std::uint32_t ends = r.below(4);
    std::wstring text;
    // Without this header, lines before the first section header belong to no section.
    if (r.chance(85)) text += L"[" + sectionName(r, unicode) + L"]" + lineEnd(r, ends);
    const std::uint32_t lines = 4 + r.below(30);
    for (std::uint32_t l = 0; l < lines; ++l) text += line(r, unicode) + lineEnd(r, ends);
    if (r.chance(20)) text += line(r, unicode);  // a last line without an end
    CorpusFile file;
    file.name = "gen-" + std::to_string(i) + ".ini";
    switch (encoding) {
      case 0:
        file.bytes = ansi(text);
        break;
      case 1:
        file.bytes = "\xEF\xBB\xBF" + utf8(text);
        break;
      case 2:
        file.bytes = "\xFF\xFE" + utf16(text, false);
        break;
      default:
        file.bytes = "\xFE\xFF" + utf16(text, true);
        break;
    }
    files.push_back(std::move(file));
  }
  return files;
}

}  // namespace ovrelt::win::test
