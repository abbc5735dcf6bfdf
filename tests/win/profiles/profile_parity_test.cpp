// The portable profile reader against the system's GetPrivateProfileStringA / GetPrivateProfileIntA on the
// same files: the hand-written corpus beside this file and files generated from a fixed seed.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/portable/profile_reader.h"
#include "backends/win32/com_support.h"
#include "backends/win32/win_text.h"
#include "corpus_generator.h"
#include "tests/win/os/os_fixture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

constexpr std::uint32_t kSeed = 20261222;
constexpr int kGeneratedFiles = 300;
// Every query of a hand-written file is asked; of a generated file a fixed sample, which keeps the run short.
constexpr std::size_t kQueriesPerGeneratedFile = 150;
const std::string kBlanks(255, ' ');

// ---- reading the files the way the queries are derived from them ----

std::wstring decode(const std::string& bytes) {
  auto wide = [](UINT codePage, const std::string& b) {
    std::wstring out(b.size(), L'\0');
    const int n = b.empty() ? 0
                            : MultiByteToWideChar(codePage, 0, b.data(), static_cast<int>(b.size()), out.data(),
                                                  static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
  };
  auto utf16 = [&](bool bigEndian) {
    std::wstring out;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      out += static_cast<wchar_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return out;
  };
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return wide(CP_UTF8, bytes.substr(3));
  if (bytes.rfind("\xFF\xFE", 0) == 0) return utf16(false);
  if (bytes.rfind("\xFE\xFF", 0) == 0) return utf16(true);
  return wide(CP_ACP, bytes);
}

std::wstring trimmed(const std::wstring& s) {
  const auto blank = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\x1a' || (c >= 0x0b && c <= 0x0d); };
  std::size_t a = 0, b = s.size();
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// Candidate names: every bracketed name and every text before "=" (or whole line without "="), as written.
void namesIn(const std::string& bytes, std::vector<std::string>& sections, std::vector<std::string>& keys) {
  const std::wstring text = decode(bytes);
  std::set<std::string> seenSections, seenKeys;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find_first_of(L"\r\n", pos);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = trimmed(text.substr(pos, end - pos));
    pos = end + 1;
    if (line.empty()) continue;
    std::wstring name;
    bool section = false;
    if (line[0] == L'[' && line.find(L']') != std::wstring::npos) {
      name = trimmed(line.substr(1, line.rfind(L']') - 1));
      section = true;
    } else {
      name = trimmed(line.substr(0, line.find(L'=')));
    }
    name = name.substr(0, name.find(L'\0'));
    const std::string utf8 = Narrow(name);
    auto& seen = section ? seenSections : seenKeys;
    auto& list = section ? sections : keys;
    if (!utf8.empty() && seen.insert(utf8).second) list.push_back(utf8);
  }
}

// ---- the three readers ----

struct Query {
  std::string section, key, defaultValue;
  Long size = 255;
  bool integer = false;
  Long intDefault = -1;
};

struct Answer {
  Long count = 0;
  std::string text;
  std::uint32_t number = 0;
  bool operator==(const Answer&) const = default;
};

std::string show(const std::string& s) {
  std::string out = "\"";
  for (const char c : s.substr(0, 60)) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || c == '"') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out += hex;
    } else {
      out += c;
    }
  }
  if (s.size() > 60) out += "...(" + std::to_string(s.size()) + " bytes)";
  return out + "\"";
}

std::string show(const Query& q) {
  std::string out = "[" + show(q.section) + "] " + show(q.key);
  if (q.integer) return out + " int default " + std::to_string(q.intDefault);
  return out + " default " + show(q.defaultValue) + " size " + std::to_string(q.size);
}

std::string show(const Answer& a, bool integer) {
  if (integer) return std::to_string(a.number);
  return std::to_string(a.count) + " " + show(a.text);
}

// The system's functions, called directly: names and default in the ANSI code page, the result back to UTF-8.
Answer system(const Query& q, const std::string& file) {
  const std::string s = ToAnsi(q.section), k = ToAnsi(q.key), f = ToAnsi(file);
  Answer a;
  if (q.integer) {
    a.number = ::GetPrivateProfileIntA(s.c_str(), k.c_str(), q.intDefault, f.c_str());
    return a;
  }
  const std::string d = ToAnsi(q.defaultValue);
  std::string buffer(static_cast<std::size_t>(q.size) + 1, '\x7f');
  const DWORD n = ::GetPrivateProfileStringA(s.c_str(), k.c_str(), d.c_str(), buffer.data(),
                                             static_cast<DWORD>(q.size), f.c_str());
  a.count = static_cast<Long>(n);
  a.text = FromAnsi(buffer.data(), static_cast<int>(std::min<DWORD>(n, static_cast<DWORD>(q.size))));
  return a;
}

Answer portableReader(const Query& q, const std::string& file) {
  Answer a;
  if (q.integer) {
    a.number = portable::GetPrivateProfileIntA(q.section, q.key, q.intDefault, file);
    return a;
  }
  a.count = static_cast<Long>(
      portable::GetPrivateProfileStringA(q.section, q.key, q.defaultValue, a.text, static_cast<std::uint32_t>(q.size), file));
  return a;
}

Answer port(ProfileReader& reader, const Query& q, const std::string& file) {
  Answer a;
  if (q.integer) {
    a.number = reader.GetPrivateProfileIntA(q.section, q.key, q.intDefault, file);
    return a;
  }
  a.count = reader.GetPrivateProfileStringA(q.section, q.key, q.defaultValue, a.text, q.size, file);
  return a;
}

bool allBlanks(const std::string& s) { return !s.empty() && s.find_first_not_of(' ') == std::string::npos; }

// Not a Wine difference: a character of a Unicode file that the ANSI code page lacks comes from the A function
// as "?" or a similar letter; the portable reader hands the character on for the caller's own conversion to
// its code page (the simulator's code page is the scenario's).
bool outsideCodePageOnly(const Answer& system, const Answer& ours) {
  const std::wstring a = Widen(system.text), b = Widen(ours.text);
  if (system.count != ours.count || a.size() != b.size() || a == b) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] == b[i]) continue;
    BOOL usedDefault = FALSE;
    char c;
    WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &b[i], 1, &c, 1, nullptr, &usedDefault);
    if (!usedDefault || a[i] > 0x7F) return false;
  }
  return true;
}

// Wine reads a half character past the end of a UTF-16 file of odd length: the byte beyond the file is
// whatever its buffer held, so the extra character varies between runs ("?", a letter, or none at all);
// the portable reader drops the half character. The port meets it too, as it calls the same function.
bool readPastOddEnd(const std::string& bytes, const Query& q, const Answer& wine, const Answer& ours) {
  const bool utf16 = bytes.rfind("\xFF\xFE", 0) == 0 || bytes.rfind("\xFE\xFF", 0) == 0;
  return !q.integer && utf16 && bytes.size() % 2 == 1 && wine.count == ours.count + 1 &&
         wine.text.size() == ours.text.size() + 1 && wine.text.compare(0, ours.text.size(), ours.text) == 0;
}

// The differences that are allowed, each with its reason; nothing when the difference is not one of them.
std::optional<std::string> allowedDifference(const std::string& bytes, const Query& q, const Answer& wine,
                                             const Answer& ours) {
  // The documentation of GetPrivateProfileString says the function strips the default's trailing blanks;
  // Wine 8 keeps one blank of a default that is nothing but blanks.
  if (!q.integer && allBlanks(q.defaultValue) && q.size > 1 && wine.count == 1 && wine.text == " " &&
      ours.count == 0) {
    return "all-blank default keeps one blank under Wine";
  }
  if (readPastOddEnd(bytes, q, wine, ours)) return "odd last byte of a UTF-16 file: Wine reads an undefined character";
  if (outsideCodePageOnly(wine, ours)) return "character outside the ANSI code page handed on, not converted";
  return std::nullopt;
}

// ---- the comparison ----

struct Tally {
  int files = 0;
  long queries = 0;
  long skippedNoAnsi = 0;
  std::map<std::string, long> skipped;
  std::vector<std::string> disagreements;
  std::vector<std::string> portDisagreements;
};

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return s;
}

std::vector<Query> queriesFor(const std::string& bytes, std::size_t limit, std::uint32_t seed) {
  std::vector<std::string> sections, keys;
  namesIn(bytes, sections, keys);
  if (sections.size() > 8) sections.resize(8);
  if (keys.size() > 16) keys.resize(16);
  std::vector<std::string> allSections = sections, allKeys = keys;
  allSections.insert(allSections.end(), {"NoSuchSection", ""});
  allKeys.insert(allKeys.end(), {"NoSuchKey", ""});

  std::vector<Query> out;
  auto both = [&](const std::string& s, const std::string& k) {
    out.push_back({s, k, kBlanks, 255});
    out.push_back({s, k, "", 0, true, -1});
  };
  for (const std::string& s : allSections)
    for (const std::string& k : allKeys) both(s, k);
  // Names in other case and with blanks around them.
  for (const std::string& s : sections) {
    for (const std::string& v : {upper(s), lower(s), " " + s + "\t"}) {
      for (std::size_t i = 0; i < keys.size(); i += 3) both(v, keys[i]);
    }
    for (const std::string& k : keys) {
      for (const std::string& v : {upper(k), lower(k), "\t" + k + " "}) both(s, v);
    }
  }
  // Buffer sizes, and the integer reader with other defaults.
  for (const std::string& s : sections) {
    for (const std::string& k : keys) {
      for (const Long size : {0, 1, 2, 3, 5, 30, 254, 256}) out.push_back({s, k, "dflt", size});
      out.push_back({s, k, "", 0, true, 77});
      out.push_back({s, k, "", 0, true, 0});
    }
  }
  // Defaults, with trailing blanks and without, where nothing is found and cut by small buffers.
  for (const std::string& s : {sections.empty() ? std::string("NoSuchSection") : sections[0], std::string("X")}) {
    for (const std::string& d : {std::string(""), std::string("dflt"), std::string("dflt  "), std::string(" "),
                                 std::string("   "), kBlanks, std::string(" a b \t "), std::string("d\tx  "),
                                 std::string("  lead")}) {
      for (const Long size : {0, 1, 2, 3, 255}) out.push_back({s, "NoSuchKey", d, size});
    }
    for (const Long d : {-1, 0, 77, 65536 + 100}) out.push_back({s, "NoSuchKey", "", 0, true, d});
  }
  // A fixed sample: a Fisher-Yates shuffle on our own generator, cut to the limit.
  for (std::size_t i = out.size(); i > 1 && out.size() > limit; --i) {
    seed = seed * 1664525u + 1013904223u;
    std::swap(out[i - 1], out[(seed >> 8) % i]);
  }
  if (out.size() > limit) out.resize(limit);
  return out;
}

class ProfileParity : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"ovrelt-profile-parity-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  static void TearDownTestSuite() {
    // The files of a failed run stay, to be looked at.
    if (::testing::UnitTest::GetInstance()->failed_test_count() > 0) {
      std::printf("corpus files kept in %s\n", Narrow(folder_).c_str());
      return;
    }
    for (const std::wstring& f : written_) DeleteFileW(f.c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  std::string write(const CorpusFile& file) {
    const std::wstring path = folder_ + L"\\" + Widen(file.name);
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << file.name;
    DWORD written = 0;
    WriteFile(h, file.bytes.data(), static_cast<DWORD>(file.bytes.size()), &written, nullptr);
    CloseHandle(h);
    written_.push_back(path);
    return Narrow(path);
  }

  void compare(const std::vector<CorpusFile>& files, std::size_t limit, Tally& tally) {
    for (const CorpusFile& file : files) {
      const std::string path = write(file);
      ++tally.files;
      for (const Query& q : queriesFor(file.bytes, limit, static_cast<std::uint32_t>(tally.files))) {
        Answer wine;
        try {
          wine = system(q, path);
        } catch (const RuntimeError&) {
          ++tally.skippedNoAnsi;  // a name from a Unicode file that the ANSI functions cannot be asked for
          continue;
        }
        ++tally.queries;
        const Answer ours = portableReader(q, path);
        const std::string where = file.name + ": " + show(q) + ": ";
        // The port differs from the bare call only in how it passes a default with trailing blanks.
        if (!q.integer && !q.defaultValue.empty() && q.defaultValue.back() == ' ') {
          const Answer viaPort = port(profiles, q, path);
          if (!(viaPort == ours) && !outsideCodePageOnly(viaPort, ours) &&
              !readPastOddEnd(file.bytes, q, viaPort, ours)) {
            tally.portDisagreements.push_back(where + "port " + show(viaPort, q.integer) + ", portable " +
                                              show(ours, q.integer));
          }
        }
        if (wine == ours) continue;
        if (const auto reason = allowedDifference(file.bytes, q, wine, ours)) {
          ++tally.skipped[*reason];
          continue;
        }
        tally.disagreements.push_back(where + "system " + show(wine, q.integer) + ", portable " +
                                      show(ours, q.integer));
      }
    }
  }

  static void report(const char* what, const Tally& tally) {
    std::printf("%s: %d files, %ld queries compared (%ld skipped: names without ANSI form)\n", what, tally.files,
                tally.queries, tally.skippedNoAnsi);
    for (const auto& [reason, n] : tally.skipped) std::printf("  skipped, documented difference, %ld x: %s\n", n, reason.c_str());
    std::fflush(stdout);
  }

  static void expectNone(const std::vector<std::string>& list, const char* what) {
    EXPECT_TRUE(list.empty()) << list.size() << " " << what;
    for (std::size_t i = 0; i < list.size() && i < 60; ++i) ADD_FAILURE() << list[i];
  }

  TestPlatform platform;
  ProfileReader& profiles = platform.ports().profiles;
  static std::wstring folder_;
  static std::vector<std::wstring> written_;
};
std::wstring ProfileParity::folder_;
std::vector<std::wstring> ProfileParity::written_;

std::vector<CorpusFile> handWritten() {
  std::vector<CorpusFile> files;
  WIN32_FIND_DATAW found;
  const std::wstring folder = L"tests\\win\\profiles\\corpus\\";
  HANDLE h = FindFirstFileW((folder + L"*.ini").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return files;
  do {
    HANDLE f = CreateFileW((folder + found.cFileName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    if (f == INVALID_HANDLE_VALUE) continue;
    std::string bytes(found.nFileSizeLow, '\0');
    DWORD read = 0;
    if (!bytes.empty()) ReadFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
    CloseHandle(f);
    bytes.resize(read);
    files.push_back({Narrow(found.cFileName), bytes});
  } while (FindNextFileW(h, &found));
  FindClose(h);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return files;
}

TEST_F(ProfileParity, HandWrittenCorpus) {
  const std::vector<CorpusFile> files = handWritten();
  ASSERT_FALSE(files.empty()) << "the corpus is read from the source folder: run from there";
  Tally tally;
  compare(files, SIZE_MAX, tally);
  report("hand-written", tally);
  expectNone(tally.disagreements, "disagreements between the system's reader and the portable one");
  expectNone(tally.portDisagreements, "disagreements between the profile port and the portable reader");
}

TEST_F(ProfileParity, GeneratedCorpus) {
  Tally tally;
  compare(GenerateCorpus(kSeed, kGeneratedFiles), kQueriesPerGeneratedFile, tally);
  report("generated", tally);
  expectNone(tally.disagreements, "disagreements between the system's reader and the portable one");
  expectNone(tally.portDisagreements, "disagreements between the profile port and the portable reader");
}

}  // namespace
}  // namespace ovrelt::win::test
