// Implements the Windows profile functions behind the ProfileReader port (src/platform/ports/os.h), portably.
//
// The reference is the Windows reader as Wine 8 reproduces it; each rule says where it comes from so the
// reader can be checked against the real one on the same files.
#include "backends/portable/profile_reader.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "src/platform/utf8.h"

namespace ovrelt::portable {
namespace {

using Text = std::u32string;
using TextView = std::u32string_view;

using utf8::kReplacement;

// Not a Windows limit: a definitions file is a few kilobytes, so anything past 16 MiB is taken for a broken
// file and read as unreadable (which, like a missing file, makes every section missing).
constexpr std::uintmax_t kMaxFileBytes = kMaxProfileFileBytes;

// Wine's GetPrivateProfileIntW reads the value into a 30-character buffer, so only its first 29 characters
// (quotes included, then dropped) are parsed (observed in Wine's reader).
constexpr std::size_t kIntBuffer = 30;

// Observed on Windows/Wine's reader: white space is ASCII 0x09-0x0D and blank, and ^Z (the DOS end-of-file
// mark) counts as white space too. Other Unicode spaces (such as the no-break space) are kept.
bool isBlank(char32_t c) { return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1A; }

TextView trimLeft(TextView s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

TextView trimRight(TextView s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

TextView trim(TextView s) { return trimRight(trimLeft(s)); }

// The Windows strings are NUL-terminated: whatever follows a NUL inside a name or value is never seen.
TextView cutAtNul(TextView s) { return s.substr(0, std::min(s.find(U'\0'), s.size())); }

// Windows compares profile names case-insensitively over Unicode (observed on Windows/Wine's reader). The
// names here are ASCII; folding covers Latin-1, Latin Extended-A, basic Greek and Cyrillic, which is every
// letter a Western code page can bring and then some.
char32_t foldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c < 0x80) return c;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F) {
    const bool evenUpper = (c <= 0x137) || (c >= 0x14A && c <= 0x177);
    const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (evenUpper && c % 2 == 0) return c + 1;
    if (oddUpper && c % 2 == 1) return c + 1;
    return c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

bool sameName(TextView a, TextView b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char32_t x, char32_t y) { return foldCase(x) == foldCase(y); });
}

// Ill-formed sequences become U+FFFD one byte at a time, as MultiByteToWideChar does for CP_UTF8.
Text decodeUtf8(std::string_view bytes) {
  Text out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const utf8::Decoded d = utf8::DecodeAt(bytes, i);
    out.push_back(d.length ? d.c : kReplacement);
    i += d.length ? d.length : 1;
  }
  return out;
}

// An odd last byte is dropped; an unpaired surrogate cannot be written as UTF-8 and becomes U+FFFD.
Text decodeUtf16(std::string_view bytes, bool bigEndian) {
  Text out;
  out.reserve(bytes.size() / 2);
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? (char32_t{a} << 8 | b) : (char32_t{b} << 8 | a);
  };
  const std::size_t units = bytes.size() / 2;
  for (std::size_t u = 0; u < units; ++u) {
    const char32_t c = unit(2 * u);
    if (c >= 0xD800 && c <= 0xDBFF && u + 1 < units) {
      const char32_t low = unit(2 * (u + 1));
      if (low >= 0xDC00 && low <= 0xDFFF) {
        out.push_back(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        ++u;
        continue;
      }
    }
    out.push_back(utf8::IsSurrogate(c) ? kReplacement : c);
  }
  return out;
}

// The ANSI code page is taken to be Windows-1252 (Western Europe). Its five undefined bytes 0x81, 0x8D, 0x8F,
// 0x90 and 0x9D map to the C1 controls of the same value, as MultiByteToWideChar does on Windows.
Text decodeWindows1252(std::string_view bytes) {
  static constexpr std::array<char16_t, 32> k80to9F = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                       0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
  Text out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    out.push_back(b >= 0x80 && b <= 0x9F ? char32_t{k80to9F[b - 0x80]} : char32_t{b});
  }
  return out;
}

// Observed on Windows/Wine's reader: only a byte-order mark makes a file Unicode (UTF-8, UTF-16LE or
// UTF-16BE); every other file is in the ANSI code page.
Text decodeFile(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) return decodeUtf8(bytes.substr(3));
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
  if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
  return decodeWindows1252(bytes);
}

std::string encodeUtf8(TextView s) {
  std::string out;
  out.reserve(s.size());
  for (const char32_t c : s) utf8::Append(out, c);
  return out;
}

// The file is opened on every call, so a change takes effect at the next read. Anything that is not a
// readable regular file of at most kMaxFileBytes gives no content (a FIFO or a device would block or never end).
std::optional<std::string> readFile(const std::string& fileName, ProfileFile::Status* status = nullptr) {
  auto fail = [&](ProfileFile::Status s) -> std::optional<std::string> {
    if (status) *status = s;
    return std::nullopt;
  };
  if (fileName.empty()) return fail(ProfileFile::Status::kMissing);
  std::error_code ec;
  const std::filesystem::path path(fileName);
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (!std::filesystem::exists(st)) return fail(ProfileFile::Status::kMissing);
  if (!std::filesystem::is_regular_file(st)) return fail(ProfileFile::Status::kNotRegular);
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec) return fail(ProfileFile::Status::kUnreadable);
  if (size > kMaxFileBytes) return fail(ProfileFile::Status::kTooLarge);
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(ProfileFile::Status::kUnreadable);
  // The file may grow between the size check and the read: read one byte past the limit to notice.
  std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return fail(ProfileFile::Status::kUnreadable);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > kMaxFileBytes) return fail(ProfileFile::Status::kTooLarge);
  if (status) *status = ProfileFile::Status::kRead;
  return bytes;
}

// What makes a file the same unchanged file.
struct FileIdentity {
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
};

// False where the platform does not tell, or for anything but a regular file (then nothing is kept).
bool identityOf(const std::string& fileName, FileIdentity& out) {
#ifdef _WIN32
  (void)fileName;
  (void)out;
  return false;
#else
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  out = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                     static_cast<std::uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
  return true;
#endif
}

// A definitions file is a few kilobytes; larger ones and more files are read afresh each time.
constexpr std::size_t kCachedFiles = 4;
constexpr std::uint64_t kCachedFileBytes = 4u << 20;

std::int64_t nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

struct ProfileFileCache::Impl {
  struct Entry {
    FileIdentity identity;
    std::shared_ptr<const Text> text;
  };
  std::map<std::string, Entry> files;
  // Changed at least this long before it was read: a later change moves its times past any clock's grain.
  std::int64_t settledNs = 0;
};

ProfileFileCache::ProfileFileCache(std::int64_t settledNs) : impl_(std::make_unique<Impl>()) {
  impl_->settledNs = settledNs;
}
ProfileFileCache::~ProfileFileCache() = default;

namespace {

// The file's decoded text, or null when it gives no content.
std::shared_ptr<const Text> fileText(const std::string& fileName, ProfileFileCache* cache) {
  FileIdentity before, after;
  const bool known = cache && identityOf(fileName, before);
  if (known) {
    auto& files = cache->impl().files;
    auto it = files.find(fileName);
    if (it != files.end() && it->second.identity == before) return it->second.text;
  }
  const std::optional<std::string> bytes = readFile(fileName);
  if (!bytes) return nullptr;
  auto text = std::make_shared<const Text>(decodeFile(*bytes));
  if (known && before.size <= kCachedFileBytes &&
      nowNs() - std::max(before.modified, before.changed) >= cache->impl().settledNs && identityOf(fileName, after) &&
      after == before) {
    auto& files = cache->impl().files;
    if (files.size() >= kCachedFiles && !files.count(fileName)) files.clear();
    files[fileName] = {before, text};
  }
  return text;
}

// The value of `key` in the first section named `section`, untrimmed of quotes; nullopt when the file, the
// section or the key is missing.
std::optional<Text> findValue(TextView file, TextView section, TextView key) {
  // Observed on Wine's reader: the lines before the first header form a section of the empty name, and it
  // is the first of that name, so a later "[]" is never searched.
  bool inSection = section.empty();
  std::size_t pos = 0;
  while (pos < file.size()) {
    // Observed on Windows/Wine's reader: CR-only line ends parse like LF and CR LF. Any CR or LF ends a line
    // here; the empty line that CR LF leaves is skipped like any blank line.
    std::size_t end = file.find_first_of(U"\r\n", pos);
    if (end == TextView::npos) end = file.size();
    const TextView line = trim(file.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;

    // Observed on Windows/Wine's reader: a line opening with "[" and holding a "]" heads a section whose
    // name lies between "[" and the last "]", trimmed (`[ section1 ]` is "section1"). A "[" line without
    // "]" is an ordinary line.
    if (line.front() == U'[') {
      const std::size_t close = line.rfind(U']');
      if (close != TextView::npos) {
        // Observed on Windows/Wine's reader: only the first section of a name is searched, so reaching the
        // next header after it ends the search, even if a later block has the same name.
        if (inSection) return std::nullopt;
        inSection = sameName(cutAtNul(trim(line.substr(1, close - 1))), section);
        continue;
      }
    }
    if (!inSection) continue;

    // Observed on Wine's reader: a line without "=" is a key without a value. It reads as missing (the
    // default) and, like any first duplicate, hides a later line of the same name that has a value. A ";"
    // comment needs no rule of its own: ";k=v" is the key ";k", which is what Wine finds when asked for ";k".
    const std::size_t equals = line.find(U'=');
    if (equals == TextView::npos) {
      if (sameName(cutAtNul(line), key)) return std::nullopt;
      continue;
    }
    // Observed on Windows/Wine's reader: names and values are trimmed around "="; the first duplicate key wins.
    if (sameName(cutAtNul(trimRight(line.substr(0, equals))), key)) {
      return Text(cutAtNul(trimLeft(line.substr(equals + 1))));
    }
  }
  return std::nullopt;
}

// Documented for GetPrivateProfileString and observed on Wine's reader: a value enclosed in matching double
// or single quotes loses them; an inline "; comment" stays part of the value. Observed on Wine's reader: what
// follows the opening quote is cut to size - 1 characters, and the last character is dropped only when the
// buffer held everything up to the closing quote, so the cut can end on the last character inside the quotes
// or keep the closing one's place ("\"12\"" with size 3 reads "1", with size 2 also "1").
Text copyValue(TextView value, std::size_t size) {
  const bool quoted =
      value.size() >= 2 && (value.front() == U'"' || value.front() == U'\'') && value.back() == value.front();
  if (quoted) value.remove_prefix(1);
  TextView cut = value.substr(0, std::min(value.size(), size - 1));
  if (quoted && size >= value.size() && !cut.empty()) cut.remove_suffix(1);
  return Text(cut);
}

// The file's value for section/key, or nullopt for a missing file, section or key. An empty key name finds
// a line "=value" (observed on Wine's reader).
std::optional<Text> lookUp(std::string_view section, std::string_view key, const std::string& fileName,
                           ProfileFileCache* cache) {
  // Observed in Wine's reader: the names asked for are trimmed like the names in the file.
  const Text sectionText = decodeUtf8(section);
  const Text keyText = decodeUtf8(key);
  const TextView sectionName = trim(cutAtNul(sectionText));
  const TextView keyName = trim(cutAtNul(keyText));
  const std::shared_ptr<const Text> file = fileText(fileName, cache);
  if (!file) return std::nullopt;
  return findValue(*file, sectionName, keyName);
}

// Observed in Wine's reader, which parses the text like RtlUnicodeStringToInteger in base 0 (the prefixes are
// the documented ones of RtlCharToInteger): characters up to blank are skipped, one "+" or "-" is accepted, a
// lower-case "0x", "0o" or "0b" selects base 16, 8 or 2 (a plain leading zero stays decimal: "010" is 10), and
// digits are taken until the first that is not a digit of the base ("42A9" is 42). The sum wraps at 32 bits
// and "-" negates it modulo 2^32 ("-1" is 4294967295, although the documentation of GetPrivateProfileInt says
// negative values give 0); no digit at all gives 0.
std::uint32_t parseProfileInteger(TextView text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] <= U' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == U'+' || text[i] == U'-')) {
    negative = text[i] == U'-';
    ++i;
  }
  std::uint32_t base = 10;
  if (i + 1 < text.size() && text[i] == U'0') {
    if (text[i + 1] == U'x') base = 16;
    if (text[i + 1] == U'o') base = 8;
    if (text[i + 1] == U'b') base = 2;
    if (base != 10) i += 2;
  }
  std::uint32_t total = 0;
  for (; i < text.size(); ++i) {
    const char32_t c = text[i];
    std::uint32_t digit = 36;
    if (c >= U'0' && c <= U'9') digit = c - U'0';
    if (c >= U'A' && c <= U'Z') digit = c - U'A' + 10;
    if (c >= U'a' && c <= U'z') digit = c - U'a' + 10;
    if (digit >= base) break;
    total = total * base + digit;
  }
  return negative ? 0u - total : total;
}

}  // namespace

ProfileFile ReadProfileFile(const std::string& fileName) {
  ProfileFile out;
  const std::optional<std::string> bytes = readFile(fileName, &out.status);
  if (!bytes) return out;
  const Text text = decodeFile(*bytes);
  const TextView file(text);
  int number = 1;
  std::size_t pos = 0;
  // The same line rules as findValue, with line numbers.
  while (pos < file.size()) {
    std::size_t end = file.find_first_of(U"\r\n", pos);
    if (end == TextView::npos) end = file.size();
    const TextView line = trim(file.substr(pos, end - pos));
    const int lineNumber = number;
    if (end < file.size() && file[end] == U'\n') ++number;
    pos = end + 1;
    if (line.empty()) continue;
    if (line.front() == U'[') {
      const std::size_t close = line.rfind(U']');
      if (close != TextView::npos) {
        out.sections.push_back({lineNumber, encodeUtf8(cutAtNul(trim(line.substr(1, close - 1)))), {}});
        continue;
      }
    }
    // A ";" line is a key only to a look-up that asks for ";key"; to a person it is a comment.
    if (line.front() == U';') continue;
    const std::size_t equals = line.find(U'=');
    if (equals == TextView::npos) {
      out.malformed.push_back({lineNumber, encodeUtf8(cutAtNul(line)), {}, {}});
      continue;
    }
    const TextView raw = cutAtNul(trimLeft(line.substr(equals + 1)));
    ProfileEntry entry{lineNumber, encodeUtf8(cutAtNul(trimRight(line.substr(0, equals)))),
                       encodeUtf8(copyValue(raw, raw.size() + 1)), encodeUtf8(raw)};
    if (out.sections.empty())
      out.beforeSections.push_back(std::move(entry));
    else
      out.sections.back().entries.push_back(std::move(entry));
  }
  return out;
}

std::uint32_t ParseProfileInteger(std::string_view rawValueUtf8) {
  const Text raw = decodeUtf8(rawValueUtf8);
  return parseProfileInteger(copyValue(raw, kIntBuffer));
}

std::uint32_t GetPrivateProfileStringA(std::string_view section, std::string_view key, std::string_view defaultValue,
                                       std::string& out, std::uint32_t size, const std::string& fileName,
                                       ProfileFileCache* cache) {
  out.clear();
  // Documented and observed on Windows/Wine's reader: a buffer of size 0 receives nothing and gives 0.
  if (size == 0) return 0;
  std::optional<Text> value = lookUp(section, key, fileName, cache);
  Text text;
  if (value) {
    text = copyValue(*value, size);
  } else {
    // Documented and observed on Wine's reader: the default loses its trailing blanks (spaces only), so a
    // default of blanks reads as "" with count 0; it is cut like a value.
    text = Text(cutAtNul(decodeUtf8(defaultValue)));
    while (!text.empty() && text.back() == U' ') text.pop_back();
    text.resize(std::min<std::size_t>(text.size(), size - 1));
  }
  // A character of a Unicode file that the ANSI code page lacks is handed on as it is (the A function gives
  // "?" or a similar letter): the caller's text conversion decides, in the code page it works in. Characters
  // are counted, not UTF-8 bytes, as in the code page.
  out = encodeUtf8(text);
  return static_cast<std::uint32_t>(text.size());
}

std::uint32_t GetPrivateProfileIntA(std::string_view section, std::string_view key, std::int32_t defaultValue,
                                    const std::string& fileName, ProfileFileCache* cache) {
  const std::uint32_t fallback = static_cast<std::uint32_t>(defaultValue);
  const std::optional<Text> value = lookUp(section, key, fileName, cache);
  // Observed on Windows/Wine's reader: a missing or empty value gives the default; anything else is parsed,
  // and text with no leading digit gives 0, not the default.
  if (!value || value->empty()) return fallback;
  const Text text = copyValue(*value, kIntBuffer);
  if (text.empty()) return fallback;
  return parseProfileInteger(text);
}

}  // namespace ovrelt::portable
