// Hostile definitions files and pictures through the Windows control's own readers: the profile port on
// GetPrivateProfileStringA / GetPrivateProfileIntA and the picture loader on OleLoadPicture, reached the way
// the control reaches them (LoadIniString, LoadIniInteger, LadeBild). Each file is read in a child process
// of this program, so that every row's time and peak memory start from the same base and a reader that
// ran away would end that child, not the test. The portable reader, the simulated world's, must read every
// definitions file as Windows does.
#include <windows.h>
#include <ole2.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "backends/portable/profile_reader.h"
#include "backends/win32/com_support.h"
#include "backends/win32/win_picture.h"
#include "tests/support/hostile_bytes.h"
#include "backends/win32/win_platform.h"
#include "src/external/profile_readers.h"
#include "src/platform/module.h"
#include "src/platform/picture_limits.h"
#include "src/platform/runtime_error.h"
#include "src/stepdisplay/picture_loader.h"

namespace ovrelt::win::test {
namespace {

using testsupport::Junk;
using testsupport::Utf16;

// The same relative names are used on both sides: the parent hands them to Folder::Write, and the
// child joins them to its folder through FolderPaths, so both arrive at one path.
constexpr const char* kDefinitions = "MaterialChange\\MaterialChange.dat";
constexpr const char* kPicture = "Standard\\Bild.gif";
// Counted by RunChild from just after the child's start. A child still running then is terminated,
// and its result keeps ended == false.
constexpr DWORD kChildTimeoutMs = 60000;
// Generous on purpose: the figures are printed, the bound only catches a reader that holds a whole
// decoded picture of the declared size or a copy per section.
constexpr std::uint64_t kMaxPeakGrowthBytes = 200ull << 20;

// ---- the child: one file through the control's reader, with what it cost ----

class FolderPaths : public PathResolver {
 public:
  explicit FolderPaths(std::string folder) : folder_(std::move(folder)) {}
  // A plain join, with no check that the file exists. The picture test compares the message with
  // the path from Folder::Write, so both must spell it alike, with one backslash between folder
  // and name.
  std::string ResolvePath(const std::string& relativeName) override { return folder_ + "\\" + relativeName; }
  void ChangePicture(const std::string&) override {}

 private:
  std::string folder_;
};

// Counts into a variable of the host instead of its own, so the count survives however many report
// objects the control creates and drops. The host must outlive them.
class CountingReports : public ErrorReportObject {
 public:
  explicit CountingReports(int& count) : count_(count) {}
  void ErrMessage(double&, std::string&, std::string&, const std::string&, Boolean) override { ++count_; }
  void CloseMe() override {}

 private:
  int& count_;
};

class FolderHost : public HostObjects {
 public:
  explicit FolderHost(std::string folder) : folder_(std::move(folder)) {}
  // Neither read should ask for variables. One that did would get a run-time error here instead of
  // an invented value.
  std::unique_ptr<VariableServer> CreateVariableServer() override {
    throw RuntimeError(err::kCannotCreate, "No variables in this test");
  }
  std::unique_ptr<PathResolver> CreatePathResolver() override { return std::make_unique<FolderPaths>(folder_); }
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override {
    return std::make_unique<CountingReports>(reports);
  }
  // The total over all report objects of this host, read by RunOne once the file has been handled.
  int reports = 0;

 private:
  std::string folder_;
};

// The picture message is recorded, not shown: no window, no operator.
class RecordedBoxes : public MessageBoxes {
 public:
  void MsgBox(const std::string& text) override { shown.push_back(text); }
  std::vector<std::string> shown;
};

// Both figures are high-water marks since the process started, so a later reading is never below
// an earlier one. Use that stays under a peak reached before the base shows as a growth of 0.
struct Cost {
  std::uint64_t peakWorkingSet = 0, peakCommit = 0;
};

// The structure is zeroed first, so a failed query gives zeros, not random figures.
Cost CostNow() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return {counters.PeakWorkingSetSize, counters.PeakPagefileUsage};
}

// Only the difference between two calls means anything. At 10,000,000 ticks a second, a difference
// of 5,000,000 ticks is 0.5 seconds.
double Seconds() {
  LARGE_INTEGER now{}, frequency{};
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Values travel to the parent in key=value lines, so a line break or a byte outside ASCII must not
// appear in them as it is. "M1" becomes "4D31".
std::string Hex(const std::string& s) {
  std::string out;
  char two[3];
  for (const char c : s) {
    // Without the cast a negative char would widen to eight digits: 0xFC would print as FFFFFFFC
    // and be cut to "FF" by the three-byte buffer.
    std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c));
    out += two;
  }
  return out;
}

// The inverse of Hex: "4D31" gives "M1". Empty input gives an empty string and an odd last digit
// is dropped, but characters that are not hex digits make std::stoi throw.
std::string Unhex(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i + 1 < s.size(); i += 2) out += static_cast<char>(std::stoi(s.substr(i, 2), nullptr, 16));
  return out;
}

// argv: --one profile <folder> <section> <key> | --one picture <folder>. Prints key=value lines.
int RunOne(int argc, char** argv) {
  // Exit code 2 means arguments that do not fit and 3 means that OLE did not start. The parent
  // accepts only 0, so neither can pass for a file that was read.
  if (argc < 4) return 2;
  const std::string kind = argv[2], folder = argv[3];
  // OLE has to be running on this thread before the picture loader calls OleLoadPicture.
  if (FAILED(OleInitialize(nullptr))) return 3;
  FolderHost host(folder);
  WinPictureLoader pictures;
  WinPlatform win(GetModuleHandleW(nullptr), host, pictures);
  RecordedBoxes boxes;
  const Platform& real = win.platform();
  // Filled by position: everything comes from the real platform except the sixth place, which
  // takes the recording boxes. A change to the order of Platform's members has to be followed
  // here.
  const Platform platform{real.host,  real.windows, real.processes, real.keyboard, real.profiles, boxes,
                          real.pump, real.screen,  real.module,    real.pictures, real.text};
  Module module(platform);
  // Everything the reader needs besides the file is in place before the base is taken.
  module.Paths();

  // The memory base comes first and the clock starts after it, so the memory query is not part of
  // the measured time.
  const Cost before = CostNow();
  const double start = Seconds();
  std::string result;
  // With fewer than six arguments a profile request falls through to the last branch and ends with
  // code 2.
  if (kind == "profile" && argc >= 6) {
    const std::string program = LoadIniString(module, argv[4], argv[5], kDefinitions, True, False);
    // The key is fixed, while section and first key come from the command line. Time and memory in
    // the output therefore cover two reads of the same file.
    const Integer left = LoadIniInteger(module, argv[4], "PosLeft", kDefinitions, True, False);
    result = "program=" + Hex(program) + "\nposLeft=" + std::to_string(left) + "\n";
  } else if (kind == "picture") {
    // A null picture is an expected outcome, printed as loaded=0 without a size. The picture
    // leaves scope at the end of this branch, before OleUninitialize, and the peak figures still
    // include what it took.
    const PicturePtr picture = LadeBild(module, kPicture);
    result = "loaded=" + std::to_string(picture != nullptr) + "\n";
    if (picture)
      result += "size=" + std::to_string(picture->WidthPixels()) + "x" + std::to_string(picture->HeightPixels()) + "\n";
  } else {
    return 2;
  }
  // The clock is stopped before the second memory query, for the same reason as at the start.
  const double seconds = Seconds() - start;
  const Cost after = CostNow();
  result += "ms=" + std::to_string(seconds * 1000) + "\n";
  result += "peakGrowth=" + std::to_string(after.peakWorkingSet - before.peakWorkingSet) + "\n";
  result += "commitGrowth=" + std::to_string(after.peakCommit - before.peakCommit) + "\n";
  result += "reports=" + std::to_string(host.reports) + "\n";
  result += "messages=" + std::to_string(boxes.shown.size()) + "\n";
  // Only the first message is passed on; the count in the line before shows whether there were
  // more. It is in hex because it holds a file path.
  if (!boxes.shown.empty()) result += "message=" + Hex(boxes.shown.front()) + "\n";
  // Everything is printed in one go at the end, so a child that dies while reading leaves none of
  // these lines, rather than half of them.
  std::fputs(result.c_str(), stdout);
  std::fflush(stdout);
  OleUninitialize();
  return 0;
}

// ---- the parent: files written to a folder of their own, each read by a child ----

struct ChildResult {
  // Also false when the pipe or the process could not be created, not just when the deadline
  // passed.
  bool ended = false;
  // Starts as 0, which looks like success, so ended has to be checked first. After a timeout it is
  // normally the 99 given to TerminateProcess.
  DWORD exitCode = 0;
  std::map<std::string, std::string> values;
  // A missing key and an empty value look the same here. The number getters below ask values.count
  // first, because std::stod and std::stoull throw on an empty string.
  std::string get(const std::string& key) const {
    const auto it = values.find(key);
    return it == values.end() ? std::string() : it->second;
  }
  double ms() const { return values.count("ms") ? std::stod(get("ms")) : -1; }
  std::uint64_t peakGrowth() const { return values.count("peakGrowth") ? std::stoull(get("peakGrowth")) : 0; }
  std::uint64_t commitGrowth() const { return values.count("commitGrowth") ? std::stoull(get("commitGrowth")) : 0; }
};

// Starts this program again with --one, gathers its standard output through a pipe until it exits
// or the deadline passes, and splits the text into values. Arguments are put in quotes as they
// stand, so they must hold no quotes and must not end in a backslash.
ChildResult RunChild(const std::vector<std::string>& args) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --one";
  for (const std::string& a : args) commandLine += L" \"" + Widen(a) + L"\"";

  // The pipe is created inheritable for the sake of the write end. The read end is taken out of
  // inheritance again below, so the child gets no copy of it.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ChildResult result;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 1 << 16)) return result;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  // The child shares the test's own error stream, so what it writes there appears in the test's
  // output and does not mix with the values.
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // The parent must give up its copy of the write end. While it stayed open, the last read loop
  // would never see the end of the pipe and would wait forever.
  CloseHandle(writeEnd);
  if (!started) {
    CloseHandle(readEnd);
    return result;
  }
  // Read while it runs, so that a full pipe cannot hold it; stop at the deadline.
  std::string output;
  const ULONGLONG deadline = GetTickCount64() + kChildTimeoutMs;
  for (;;) {
    DWORD available = 0;
    // ReadFile blocks on an empty pipe, which would put the deadline out of reach, so it is called
    // only when the peek has found bytes.
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
      char buffer[4096];
      DWORD n = 0;
      if (!ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
      output.append(buffer, n);
    }
    // The 20 ms wait also paces the loop: the pipe is drained, then the child gets a moment to
    // write more or to end.
    if (WaitForSingleObject(process.hProcess, 20) == WAIT_OBJECT_0) {
      result.ended = true;
      break;
    }
    if (GetTickCount64() > deadline) {
      TerminateProcess(process.hProcess, 99);
      // TerminateProcess returns before the process is gone, so its end is awaited, but for no
      // more than 5 seconds.
      WaitForSingleObject(process.hProcess, 5000);
      break;
    }
  }
  // Picks up what the child wrote between the last peek and its end. With every write end closed,
  // ReadFile fails once the pipe is empty, and that ends the loop.
  for (;;) {
    char buffer[4096];
    DWORD n = 0;
    if (!ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) || n == 0) break;
    output.append(buffer, n);
  }
  GetExitCodeProcess(process.hProcess, &result.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(readEnd);
  // Splits at line ends and then at the first '=', so a value may itself contain '='. Lines
  // without one are skipped, a repeated key keeps its last value, and a last line without a line
  // end still counts.
  std::size_t pos = 0;
  while (pos < output.size()) {
    std::size_t end = output.find('\n', pos);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // the child's stdout is in text mode
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) result.values[line.substr(0, equals)] = line.substr(equals + 1);
    pos = end + 1;
  }
  return result;
}

// A folder of its own under the temporary folder, removed with what was written into it.
class Folder {
 public:
  // The process id keeps simultaneous runs apart and the counter keeps the folders of one run
  // apart, as in ovrelt-hostile-4321-2. GetTempPathW ends its result with a backslash, so none is
  // added.
  Folder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + L"ovrelt-hostile-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
            std::to_wstring(++count_);
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~Folder() {
    // Goes backwards because a subfolder is listed before the files in it and can be removed only
    // when empty. DeleteFileW fails on a folder, and RemoveDirectoryW then takes it.
    for (auto it = written_.rbegin(); it != written_.rend(); ++it) {
      if (!DeleteFileW(it->c_str())) RemoveDirectoryW(it->c_str());
    }
    RemoveDirectoryW(path_.c_str());
  }
  // A copy would delete the same files when destroyed, while the first object still needed them.
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::string path() const { return Narrow(path_); }
  // `relative` has one folder and a file name, backslash-separated.
  // `length` past the bytes is zeros, without writing them (the file system keeps them sparse).
  std::string Write(const std::string& relative, const std::string& bytes, std::uint64_t length = 0) {
    const std::wstring full = path_ + L"\\" + Widen(relative);
    const std::wstring sub = full.substr(0, full.rfind(L'\\'));
    // The subfolder is listed only when this call created it, so a second file in it does not list
    // it twice.
    if (CreateDirectoryW(sub.c_str(), nullptr)) written_.push_back(sub);
    HANDLE h = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << relative;
    DWORD written = 0;
    if (!bytes.empty()) WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (length > bytes.size()) {
      LARGE_INTEGER end{};
      end.QuadPart = static_cast<LONGLONG>(length);
      EXPECT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN) && SetEndOfFile(h)) << relative;
    }
    // The file was opened without sharing, so the child could not open it before this close.
    CloseHandle(h);
    EXPECT_EQ(written, bytes.size());
    written_.push_back(full);
    return Narrow(full);
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> written_;
  static inline int count_ = 0;
};

// Prints only and judges nothing. Sizes are whole kB of 1024 bytes, and a result without a time
// shows -1.00 ms.
void Row(const std::string& file, std::size_t bytes, const ChildResult& r, const std::string& result) {
  std::printf("hostile file under Wine | %s | %zu bytes | %.2f ms | +%llu kB peak working set | +%llu kB peak commit | %s\n",
              file.c_str(), bytes, r.ms(), static_cast<unsigned long long>(r.peakGrowth() / 1024),
              static_cast<unsigned long long>(r.commitGrowth() / 1024), result.c_str());
  std::fflush(stdout);
}

// ---- the files ----

const std::string kGood = "[M1_Function_1]\r\nProgram=notepad.exe\r\nPosLeft=100\r\n";

// Low byte first, as GIF and stored deflate blocks need it: 30000 is 0x7530 and is written as 30
// 75. Bits above the sixteenth are dropped.
void Put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}

// A frame of w x h at the origin whose code stream draws 64 pixels (or fewer, as far as it goes) with a
// clear code before every pair, so every code stays 3 bits wide.
std::string Frame(unsigned w, unsigned h, bool control, bool localColours = false) {
  std::string f;
  // The length is given because the literal contains zero bytes, and a string built without it
  // would stop at the first.
  if (control) f += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);
  f += '\x2C';
  Put16(f, 0), Put16(f, 0), Put16(f, w), Put16(f, h);
  // The local table is one flag byte and four colours of three bytes, 13 in all. The other branch
  // builds its single zero byte by count, since "\x00" as a plain literal would be an empty
  // string.
  f += localColours ? std::string("\x81\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0", 13) : std::string(1, '\x00');
  f += '\x02';  // minimum code size: four colours
  std::vector<unsigned> codes;
  // 32 groups of three codes plus the end code make 97 codes, or 291 bits. That is 37 bytes, well
  // within the 255 that one length byte can announce.
  for (int pair = 0; pair < 32; ++pair) codes.insert(codes.end(), {4u, static_cast<unsigned>(pair % 4), 1u});
  codes.push_back(5);
  std::string data;
  unsigned bits = 0, held = 0;
  // Codes are packed from the lowest bit up. The first three, 4, 0 and 1, give 4 + 64 = 0x44 as
  // the first byte, with one bit carried into the next.
  for (const unsigned code : codes) {
    held |= code << bits;
    bits += 3;
    while (bits >= 8) data += static_cast<char>(held & 0xFF), held >>= 8, bits -= 8;
  }
  if (bits) data += static_cast<char>(held & 0xFF);
  f += static_cast<char>(data.size());
  f += data;
  f += '\x00';
  return f;
}

// The screen size is independent of the sizes inside the frames, so a caller can make the two
// disagree.
std::string Gif(unsigned screenW, unsigned screenH, const std::string& frames, bool loop = false) {
  std::string g = "GIF89a";
  Put16(g, screenW), Put16(g, screenH);
  g += std::string("\x81\x00\x00", 3);  // a colour table of four entries
  g += std::string("\x00\x00\x00\xFF\xFF\xFF\xFF\x00\x00\x00\x00\xFF", 12);
  if (loop) g += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  return g + frames + ";";
}

// Works bit by bit without a table. The subtraction turns the lowest bit into a mask of all ones
// or all zeros, so the polynomial is applied only when that bit is set.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put32Be(std::string& s, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts the data alone, while the checksum covers type and data. An empty IEND is thus
// 12 bytes: four zeros, the type, and AE 42 60 82.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string c;
  Put32Be(c, static_cast<std::uint32_t>(data.size()));
  c += type + data;
  Put32Be(c, Crc32(type + data));
  return c;
}

// A valid 8 x 8 grey PNG: a loader that takes PNG files would show it.
std::string Png() {
  std::string header;
  Put32Be(header, 8), Put32Be(header, 8);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8 bits, grey, deflate, no filter, no interlace
  std::string raw;
  // Each row is a zero filter byte and eight equal pixels, so the eight rows come to 72 bytes.
  for (int row = 0; row < 8; ++row) raw += '\0' + std::string(8, static_cast<char>(row * 32));
  std::string z = "\x78\x01\x01";  // one stored deflate block
  // A stored block gives its length and then the complement of it: 72 is 0x0048, written 48 00 B7
  // FF.
  Put16(z, static_cast<unsigned>(raw.size())), Put16(z, static_cast<unsigned>(~raw.size() & 0xFFFF));
  z += raw;
  std::uint32_t a = 1, b = 0;
  // The Adler-32 sum of the uncompressed rows. The order matters, as b adds the a just updated.
  // Unlike the block length, it is stored high byte first.
  for (const char c : raw) a = (a + static_cast<unsigned char>(c)) % 65521, b = (b + a) % 65521;
  Put32Be(z, b << 16 | a);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", z) + Chunk("IEND", "");
}

// For each row the file is written and read by a child, whose values are checked against the
// table. Then the portable reader takes the same file in this process and has to agree with the
// child.
TEST(HostileFilesUnderWine, DefinitionsFilesGiveEmptyValuesOrWhatWindowsReads) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string section;
    std::string program;  // what LoadIniString gives; empty as for a missing file
    Integer posLeft;      // -1 as for a missing file
  };
  std::string tenMb = kGood;
  while (tenMb.size() < 10u << 20)
    tenMb += "[Filler_" + std::to_string(tenMb.size()) + "]\r\nKey=" + std::string(200, 'x') + "\r\n";
  // Grows by slices of up to 1 MiB taken from behind kGood, so the wanted section still stands
  // intact at the front. The empty result then comes from the size of the file, not from a missing
  // section.
  std::string overCap = tenMb;
  while (overCap.size() <= portable::kMaxProfileFileBytes) overCap += overCap.substr(kGood.size(), 1u << 20);
  std::string manySections;
  for (int i = 0; i < 10000; ++i) manySections += "[S" + std::to_string(i) + "]\r\nProgram=p" + std::to_string(i) + "\r\n";
  const std::string longName(300, 'N');
  const Case cases[] = {
      {"10 MB", tenMb, "M1_Function_1", "notepad.exe", 100},
      {"just past 16 MiB, the readers' cap", overCap, "M1_Function_1", "", -1},
      {"binary junk", Junk(1 << 20), "M1_Function_1", "", -1},
      {"UTF-16 with byte-order mark", Utf16(kGood, true), "M1_Function_1", "notepad.exe", 100},
      {"UTF-16 without byte-order mark", Utf16(kGood, false), "M1_Function_1", "", -1},
      {"300-character section name", "[" + longName + "]\r\nProgram=long\r\n", longName, "long", -1},
      {"10,000 sections, the last one asked for", manySections, "S9999", "p9999", -1},
      {"100,000-character value", "[M1_Function_1]\r\nProgram=" + std::string(100000, 'v') + "\r\n", "M1_Function_1",
       std::string(254, 'v'), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const std::string file = folder.Write(kDefinitions, c.bytes);
    const ChildResult r = RunChild({"profile", folder.path(), c.section, "Program"});
    // These two checks stop the test, because the conversion of posLeft below would throw on the
    // empty string left by a child that printed nothing.
    ASSERT_TRUE(r.ended) << "the reader did not end within " << kChildTimeoutMs << " ms";
    ASSERT_EQ(r.exitCode, 0u);
    const std::string program = Unhex(r.get("program"));
    const Integer left = static_cast<Integer>(std::stoi(r.get("posLeft")));
    EXPECT_EQ(program, c.program);
    EXPECT_EQ(left, c.posLeft);
    EXPECT_EQ(r.get("reports"), "0");
    EXPECT_EQ(r.get("messages"), "0");
    EXPECT_LT(r.peakGrowth(), kMaxPeakGrowthBytes);

    // The simulated world reads the same file by the same rules.
    std::string portable;
    // The size of 255 includes the terminator, so the 100,000-character value comes back as 254
    // characters. Where nothing is found, the default of 255 blanks has to come back as an empty
    // string.
    portable::GetPrivateProfileStringA(c.section, "Program", std::string(255, ' '), portable, 255, file);
    // Keeps the low 16 bits, as Integer holds them: the default -1 becomes 0xFFFF and, as an
    // Integer, is -1 again, while 100 stays 100.
    EXPECT_EQ(portable, program) << "the portable reader differs from Windows";
    EXPECT_EQ(static_cast<Integer>(portable::GetPrivateProfileIntA(c.section, "PosLeft", -1, file) & 0xFFFF), left)
        << "the portable reader differs from Windows";

    Row(c.name, c.bytes.size(), r,
        "Program '" + program.substr(0, 20) + (program.size() > 20 ? "...' (" + std::to_string(program.size()) + ")" : "'") +
            ", PosLeft " + std::to_string(left));
  }
}

TEST(HostileFilesUnderWine, PicturesThatCannotBeLoadedGiveThePictureMessage) {
  const std::string small = Gif(8, 8, Frame(8, 8, false));
  std::string frames;
  for (int i = 0; i < 10000; ++i) frames += Frame(8, 8, true);
  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    std::uint64_t length = 0;
  };
  // The three rows of 30000 x 30000 put the size in the screen, in both, and in the frame alone.
  // At even one byte a pixel such a picture would take 900,000,000 bytes, far above the growth
  // allowed. The rows that load show that the small GIF itself is acceptable.
  const Case cases[] = {
      {"PNG renamed .gif", Png(), false},
      {"truncated GIF", small.substr(0, small.size() / 2), false},
      {"0-byte GIF", "", false},
      {"GIF declaring a 30000 x 30000 screen", Gif(30000, 30000, Frame(8, 8, false)), false},
      {"GIF declaring a 30000 x 30000 screen and frame", Gif(30000, 30000, Frame(30000, 30000, false)), false},
      {"GIF declaring a 30000 x 30000 frame on an 8 x 8 screen", Gif(8, 8, Frame(30000, 30000, false)), false},
      {"GIF of 10,000 frames", Gif(8, 8, frames, true), true},
      {"the same GIF of one frame", small, true},
      {"the same frame with colours of its own", Gif(8, 8, Frame(8, 8, true, true)), true},
      {"the same GIF, zeros after it up to 64 MiB + 1", small, false, kMaxPictureFileBytes + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Folder folder;
    const std::string file = folder.Write(kPicture, c.bytes, c.length);
    const ChildResult r = RunChild({"picture", folder.path()});
    ASSERT_TRUE(r.ended) << "the loader did not end within " << kChildTimeoutMs << " ms";
    ASSERT_EQ(r.exitCode, 0u);
    EXPECT_EQ(r.get("loaded"), c.loads ? "1" : "0");
    EXPECT_EQ(r.get("reports"), "0");
    if (c.loads) {
      EXPECT_EQ(r.get("size"), "8x8");
      EXPECT_EQ(r.get("messages"), "0");
    } else {
      EXPECT_EQ(r.get("messages"), "1");
      // The message must hold the full resolved path, not the relative name the control asked for.
      EXPECT_EQ(Unhex(r.get("message")), "Picture '" + file + "' can not be loaded !");
    }
    EXPECT_LT(r.peakGrowth(), kMaxPeakGrowthBytes);
    // For the row extended with zeros the size of the file is printed, not that of the bytes
    // written.
    Row(c.name, c.length ? c.length : c.bytes.size(), r,
        r.get("loaded") == "1" ? "loaded, " + r.get("size") : "picture message");
  }
}

}  // namespace
}  // namespace ovrelt::win::test

int main(int argc, char** argv) {
  // Checked before GoogleTest sees the arguments: a child handles its one file and returns
  // RunOne's code without running a test.
  if (argc > 1 && std::strcmp(argv[1], "--one") == 0) return ovrelt::win::test::RunOne(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
