// The control's window search, program start, opening, closing and login on real windows of real
// processes: copies of the desktop helper, each told its behaviour through the helper's list.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/win32/com_support.h"
#include "backends/win32/win_panel.h"
#include "backends/win32/win_platform.h"
#include "src/control/schrittleiste.h"
#include "src/external/exec_cmd.h"
#include "src/external/window_list.h"
#include "src/platform/runtime_error.h"
#include "tests/win/os/os_fixture.h"

namespace ovrelt::win::test {
namespace {

// What each copy of the helper plays, keyed by its file name (the helper's list format).
struct Program {
  std::string title;
  int appearsAfterMs = 0;
  int closeAfterMs = 0;
  bool ignoresClose = false;
  // Left empty when the helper has a single window; EndPrograms then skips it.
  std::string secondTitle;
  int secondAfterMs = -1;
};

// Lets a test name only what differs from a plain window: Plays(t, 0, 300) sets closeAfterMs to
// 300 and keeps the other defaults.
Program Plays(std::string title, int appearsAfterMs = 0, int closeAfterMs = 0, bool ignoresClose = false,
              std::string secondTitle = "", int secondAfterMs = -1) {
  return {std::move(title), appearsAfterMs, closeAfterMs, ignoresClose, std::move(secondTitle), secondAfterMs};
}

// The process id keeps test programs running side by side apart. Tests in one process get the same
// name, and a folder that already exists is simply used again. GetTempPathW ends its result with a
// backslash, so none is added.
std::wstring TempFolder() {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  std::wstring folder = std::wstring(base) + L"ovrelt-desktop-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(folder.c_str(), nullptr);
  // Definitions writes into this subfolder; its parent has to exist first.
  CreateDirectoryW((folder + L"\\MaterialChange").c_str(), nullptr);
  return folder;
}

// Places every relative name under the test's folder by a plain join and ignores picture changes.
class FolderResolver : public PathResolver {
 public:
  explicit FolderResolver(std::string folder) : folder_(std::move(folder)) {}
  std::string ResolvePath(const std::string& relativeName) override { return folder_ + "\\" + relativeName; }
  void ChangePicture(const std::string&) override {}

 private:
  std::string folder_;
};

// Every read gives 0 and every write is dropped, so no test depends on a variable server.
class NoVariables : public VariableServer {
 public:
  Variant ReadVariable(const std::string&) override { return Integer{0}; }
  void WriteVariable(const std::string&, const Variant&, Integer&) override {}
};

// Keeps every report whole, so that a test can check that none carries the login.
class Reports : public ErrorReportObject {
 public:
  // Writes to a list owned by DesktopHosts, so the reports outlast this object and those of
  // several objects collect in one place.
  explicit Reports(std::vector<std::string>& out) : out_(out) {}
  void ErrMessage(double&, std::string& description, std::string& source, const std::string& text, Boolean) override {
    out_.push_back(source + ": " + description + " | " + text);
  }
  void CloseMe() override {}

 private:
  std::vector<std::string>& out_;
};

// The resolver copies the folder when it is created, so `folder` must be set before one is asked
// for; the fixture does that in its constructor body.
class DesktopHosts : public HostObjects {
 public:
  std::unique_ptr<VariableServer> CreateVariableServer() override { return std::make_unique<NoVariables>(); }
  std::unique_ptr<PathResolver> CreatePathResolver() override { return std::make_unique<FolderResolver>(folder); }
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override { return std::make_unique<Reports>(reports); }
  std::string folder;
  std::vector<std::string> reports;
};

// Keeps the codes in the order they arrive. Tests that run several cases clear the list between
// them.
class Statuses : public StatusListener {
 public:
  void FunktionAusgefuehrt(Integer code) override { codes.push_back(code); }
  std::vector<Integer> codes;
};

class EchoLanguages : public LanguageSelector {
 public:
  // The key stands for its own text, so no language table is needed.
  std::string LookupText(const std::string& key) override { return key; }
};

// Changes only the listener, and only in the copy. The pointer is kept as it is, so the listener
// must outlive whatever uses the result.
Platform WithStatuses(const Platform& p, StatusListener* listener) {
  Platform out = p;
  out.statusListener = listener;
  return out;
}

class DesktopTest : public ::testing::Test {
 protected:
  DesktopTest()
      : folder_(TempFolder()),
        win_(GetModuleHandleW(nullptr), hosts_, pictures_),
        module_(WithStatuses(win_.platform(), &statuses_)),
        host_(L"DCWINDOW", 0, 0, 400, 150) {
    hosts_.folder = Narrow(folder_);
    SetForegroundWindow(host_.hwnd);
  }
  // The order matters: the control refers to the panel and goes first, the programs end before
  // their files are deleted because a running program's file cannot be, and the folders come last
  // because RemoveDirectoryW takes only empty ones.
  ~DesktopTest() override {
    control_.reset();
    panel_.reset();
    EndPrograms();
    for (const auto& [name, p] : programs_) DeleteFileW((folder_ + L"\\" + Widen(name)).c_str());
    DeleteFileW((folder_ + L"\\programs.txt").c_str());
    DeleteFileW((folder_ + L"\\MaterialChange\\MaterialChange.dat").c_str());
    RemoveDirectoryW((folder_ + L"\\MaterialChange").c_str());
    RemoveDirectoryW(folder_.c_str());
  }

  // Places a copy of the helper named `name` that plays `p`; returns its full name (UTF-8).
  std::string Helper(const std::string& name, const Program& p) {
    // A second call with the same name replaces the earlier entry.
    programs_[name] = p;
    const std::wstring target = folder_ + L"\\" + Widen(name);
    // FALSE lets the copy overwrite a file of the same name.
    EXPECT_TRUE(CopyFileW(Widen(ProgramFolder() + "ovrelt-desktop-helper.exe").c_str(), target.c_str(), FALSE));
    // Rebuilt from all helpers placed so far, one line each with seven fields parted by tabs. For
    // a window "T" that closes after 300 ms the fields after the name are T, 0, 300, 0, an empty
    // second title and -1.
    std::string list;
    for (const auto& [n, q] : programs_)
      list += n + "\t" + q.title + "\t" + std::to_string(q.appearsAfterMs) + "\t" + std::to_string(q.closeAfterMs) +
              "\t" + (q.ignoresClose ? "1" : "0") + "\t" + q.secondTitle + "\t" + std::to_string(q.secondAfterMs) +
              "\n";
    // The stream is a temporary, so the file is written and closed at the end of this statement,
    // before any helper can start. Binary mode keeps the line ends as plain "\n".
    std::ofstream(std::filesystem::path(folder_ + L"\\programs.txt"), std::ios::binary) << list;
    // A started program inherits the environment as it is at that moment, so this must be set
    // before the helper is launched.
    SetEnvironmentVariableW(L"OVRELT_DESKTOP_PROGRAMS", (folder_ + L"\\programs.txt").c_str());
    return Narrow(target);
  }

  // Replaces the whole file, so a test with several functions passes all their sections in one
  // text.
  void Definitions(const std::string& text) {
    std::ofstream(std::filesystem::path(folder_ + L"\\MaterialChange\\MaterialChange.dat"), std::ios::binary) << text;
  }

  // The control as the step display leaves it when machine M1 offers function `number`.
  Schrittleiste& Control(Integer number) {
    // The old control refers to the old panel, so it must go before the panel is replaced.
    control_.reset();
    panel_ = std::make_unique<WinPanel>(GetModuleHandleW(nullptr), languages_);
    control_ = std::make_unique<Schrittleiste>(module_, *panel_, Schrittleiste::InitializeLater{});
    control_->StartAktiv = True;
    // Machine name and function number together pick the section: number 2 belongs to
    // [M1_Function_2].
    control_->MaschinenBez(1) = "M1";
    control_->SchrittAm = 1002;
    control_->FunktionNr = number;
    control_->HostFenster = FromHwnd(host_.hwnd);
    return *control_;
  }

  // Looks for the whole title, in any case, while messages keep being pumped. Returns null if the
  // window has not appeared by the timeout.
  HWND WaitFor(const std::string& title, DWORD timeoutMs = 10000) {
    HWND found = nullptr;
    PumpUntil(
        module_.platform().pump, [&] { return (found = FindWindowW(nullptr, Widen(title).c_str())) != nullptr; },
        timeoutMs);
    return found;
  }

  // Ends whatever copies of the helper are still running.
  void EndPrograms() {
    // Programs are found through their windows, by either title, since no process handle is kept
    // from the start.
    for (const auto& [name, p] : programs_)
      for (const std::string& title : {p.title, p.secondTitle}) {
        if (title.empty()) continue;
        HWND w = FindWindowW(nullptr, Widen(title).c_str());
        DWORD pid = 0;
        if (!w || !GetWindowThreadProcessId(w, &pid)) continue;
        // SYNCHRONIZE is needed for the wait below, besides the right to terminate.
        if (HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
          TerminateProcess(h, 0);
          // TerminateProcess returns before the process is gone; without the wait its file could
          // still be in use when the destructor deletes it.
          WaitForSingleObject(h, 5000);
          CloseHandle(h);
        }
      }
  }

  // Members are built in this order, and the constructor relies on it: hosts_ and pictures_ exist
  // before win_ takes them, and win_ and statuses_ before module_ does. Moving a declaration
  // changes that.
  std::wstring folder_;
  DesktopHosts hosts_;
  NoPictures pictures_;
  Statuses statuses_;
  WinPlatform win_;
  Module module_;
  EchoLanguages languages_;
  TestWindow host_;
  std::map<std::string, Program> programs_;
  std::unique_ptr<WinPanel> panel_;
  std::unique_ptr<Schrittleiste> control_;
};

// Screen coordinates of the whole window, frame included; all zero if the call fails.
RECT RectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

bool Topmost(HWND w) { return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

// Each edge is compared on its own, so a failure shows which one is off.
void ExpectRect(HWND w, const RECT& expected) {
  const RECT r = RectOf(w);
  EXPECT_EQ(r.left, expected.left);
  EXPECT_EQ(r.top, expected.top);
  EXPECT_EQ(r.right, expected.right);
  EXPECT_EQ(r.bottom, expected.bottom);
}

// A pattern and the window it should find; nullptr: nothing fits.
struct Search {
  std::string pattern;
  HWND expected;
};

void ExpectSearches(Module& module, const std::vector<Search>& cases) {
  for (const Search& c : cases) {
    SCOPED_TRACE(c.pattern);
    // Starts at a value no case expects, so the search has to write its result even when nothing
    // fits.
    Long found = -1;
    EXPECT_EQ(SucheWindow(module, c.pattern, found), c.expected != nullptr);
    EXPECT_EQ(found, FromHwnd(c.expected));
  }
}

TEST_F(DesktopTest, WindowSearchFindsTheHelpersWindowsByEachPatternKind) {
  // One process with two windows whose titles share words, so that a pattern must tell them apart
  // by where its text stands.
  const std::string exe = Helper("ovrelt-search.exe", Plays("Ovrelt Report - Editor", 0, 0, false, "OVRELT EDITOR", 0));
  ExecCmd(module_, exe + " ", False, 0, 0, 0, 0, 0);
  HWND report = WaitFor("Ovrelt Report - Editor"), editor = WaitFor("OVRELT EDITOR");
  ASSERT_TRUE(report && editor);

  // A walk of the z-order while windows are still being raised can miss one: search a settled desktop,
  // one whose snapshot came out the same twice in a row.
  auto snapshot = [&] {
    // Reads the list anew and keeps title and handle in z-order. Only the first FensterAnzahl
    // entries belong to the current reading.
    FensterEinlesen(module_, FromHwnd(host_.hwnd));
    std::vector<std::pair<std::string, Long>> list;
    for (int i = 0; i < module_.FensterAnzahl; ++i)
      list.emplace_back(module_.FensterListe[i].Titel, module_.FensterListe[i].Handle);
    return list;
  };
  auto last = snapshot();
  ASSERT_TRUE(PumpUntil(module_.platform().pump, [&] {
    auto now = snapshot();
    const bool settled = now == last;
    last = now;
    // Two equal readings are not enough: both could predate the helper's windows being shown, so
    // these must be visible as well.
    return settled && IsWindowVisible(report) && IsWindowVisible(editor);
  }));
  // Also guards the reading of entry 0 further down.
  ASSERT_GE(module_.FensterAnzahl, 2);
  ExpectSearches(module_, {
                              {"Ovrelt editor", editor},       // equal, in any case
                              {"Ovrelt Editor - x", nullptr},  // equal means the whole title
                              {"*report - EDIT", report},      // contains
                              {"*Zzz-not-there", nullptr},     // contains, nowhere
                              {"ovrelt rep*", report},         // starts with
                              {"Ovrelt E*ditor", editor},      // starts with the text around the star
                              {"Editor*", nullptr},            // starts with, not at the start
                              {"", nullptr},                   // no listed window has an empty title
                          });
  // "*" fits the first listed window, whichever it is.
  Long first = 0;
  EXPECT_TRUE(SucheWindow(module_, "*", first));
  EXPECT_EQ(first, module_.FensterListe[0].Handle);
  // The list holds the titles in upper case, the host window itself not.
  bool sawReport = false;
  for (int i = 0; i < module_.FensterAnzahl; ++i) {
    EXPECT_NE(module_.FensterListe[i].Handle, FromHwnd(host_.hwnd));
    sawReport |= module_.FensterListe[i].Titel == "OVRELT REPORT - EDITOR";
  }
  EXPECT_TRUE(sawReport);
}

// Titles are read with a buffer of 255 and the count 254, which takes in 253 characters and the
// terminator: a longer title is listed and compared as those 253 characters.
TEST_F(DesktopTest, ALongTitleFitsAsTheTitleCallReturnsIt) {
  // 7 + 246 + 1 characters: the final Z is the 254th and is cut off, so what is listed ends in X.
  const std::string exact = "LONG A " + std::string(246, 'X') + "Z";   // 254 characters
  const std::string longer = "LONG B " + std::string(292, 'Y') + "Q";  // 300
  // Both windows live until the end of the test, so their handles stay valid for the searches.
  TestWindow a(Widen(exact)), b(Widen(longer));
  FensterEinlesen(module_, FromHwnd(host_.hwnd));
  std::vector<std::string> listed;
  for (int i = 0; i < module_.FensterAnzahl; ++i) listed.push_back(module_.FensterListe[i].Titel);
  // The titles are already in upper case, so the list's upper-casing leaves them comparable as
  // they are.
  EXPECT_NE(std::find(listed.begin(), listed.end(), exact.substr(0, 253)), listed.end());
  EXPECT_NE(std::find(listed.begin(), listed.end(), longer.substr(0, 253)), listed.end());
  ExpectSearches(module_, {
                              {exact, nullptr},  // the whole title is more than the call returns
                              {exact.substr(0, 253), a.hwnd},
                              {"*XZ", nullptr},  // its last character was never read
                              {exact.substr(0, 200) + "*", a.hwnd},
                              {longer.substr(0, 253), b.hwnd},
                              {longer.substr(0, 254), nullptr},
                          });
}

TEST_F(DesktopTest, ExecCmdStartsTheProgramAtThePlaceAndSizeGiven) {
  struct Case {
    const char* name;
    // 2 applies place and size, 1 the place only, 0 neither.
    Integer mode;
    RECT expected;
  } cases[] = {
      {"ovrelt-sized.exe", 2, {120, 90, 120 + 500, 90 + 300}},
      {"ovrelt-placed.exe", 1, {210, 140, 210 + 640, 140 + 480}},    // the helper's own size
      {"ovrelt-anywhere.exe", 0, {100, 100, 100 + 640, 100 + 480}},  // the helper's own place and size
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string title = std::string("Ovrelt start ") + c.name;
    // Windows of earlier cases stay open until the fixture ends, so each case needs its own
    // program and title.
    const std::string exe = Helper(c.name, Plays(title));
    // Every case passes 500 by 300, though only mode 2 may use it: mode 1 at 210, 140 keeps 640 by
    // 480 and so ends at 850, 620.
    ExecCmd(module_, exe + " ", False, c.mode, static_cast<Integer>(c.expected.left),
            static_cast<Integer>(c.expected.top), 500, 300);
    HWND w = WaitFor(title);
    ASSERT_NE(w, nullptr);
    ExpectRect(w, c.expected);
  }
}

TEST_F(DesktopTest, OpeningPlacesTheWindowTopmostPerPosModeAndReportsOpened) {
  // The windows appear 200 ms after the start, so opening has to wait for them rather than find
  // them at once.
  const std::string sized = Helper("ovrelt-open-2.exe", Plays("Ovrelt Open Sized", 200));
  const std::string placed = Helper("ovrelt-open-1.exe", Plays("Ovrelt Open Placed", 200));
  const std::string centred = Helper("ovrelt-open-0.exe", Plays("Ovrelt Open Centred", 200));
  // The three window names use the three pattern kinds, contains, starts with and equal, two of
  // them in a different case from the title.
  Definitions("[M1_Function_1]\nProgram=" + sized +
              "\nWindowName=*open sized\nPosMode=2\nPosLeft=150\nPosTop=60\n"
              "PosWidth=700\nPosHeight=420\n"
              "[M1_Function_2]\nProgram=" +
              placed +
              "\nWindowName=Ovrelt Open P*\nPosMode=1\nPosLeft=30\nPosTop=40\n"
              "[M1_Function_3]\nProgram=" +
              centred + "\nWindowName=OVRELT OPEN CENTRED\nPosMode=0\n");
  // The centred case depends on the screen: at 1024 by 768 the 640 by 480 window starts at 192,
  // 144 and ends at 832, 624.
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  struct Case {
    Integer function;
    const char* title;
    RECT expected;
  } cases[] = {
      {1, "Ovrelt Open Sized", {150, 60, 150 + 700, 60 + 420}},
      {2, "Ovrelt Open Placed", {30, 40, 30 + 640, 40 + 480}},
      {3,
       "Ovrelt Open Centred",
       {(screenW - 640) / 2, (screenH - 480) / 2, (screenW - 640) / 2 + 640, (screenH - 480) / 2 + 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The fixture's list spans all cases, so codes of the previous one must go first.
    statuses_.codes.clear();
    Schrittleiste& s = Control(c.function);
    s.ExternÖffnen();
    // Checked straight after the call: by the time it returns, the window has been found and
    // exactly one status, 1, reported.
    EXPECT_EQ(statuses_.codes, std::vector<Integer>{1});
    HWND w = FindWindowW(nullptr, Widen(c.title).c_str());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(s.Extern.Fenster, FromHwnd(w));
    EXPECT_EQ(s.Extern.ExternOffen, True);
    EXPECT_TRUE(Topmost(w));
    ExpectRect(w, c.expected);
  }
  // The streamed text is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(hosts_.reports.empty()) << hosts_.reports.front();
}

// Closing posts the close message and waits for the window to go; a program that refuses is reported not
// closed after the end time, ten poll steps of 100 ms a second, not less.
TEST_F(DesktopTest, ClosingPostsTheCloseMessageAndWaitsUpToTheEndTime) {
  struct Case {
    const char* exe;
    const char* title;
    Program plays;
    const char* endWindowName;
    // In seconds: an end time of 1 gives ten polls of 100 ms, hence the 1000 ms the refusing
    // program must at least take.
    int endTime;
    std::vector<Integer> statuses;
    bool windowStays;
    ULONGLONG waitsAtLeastMs;
    // False means the reports are not checked, not that one is required.
    bool reportsNothing;
  } cases[] = {
      {"ovrelt-closes.exe", "Ovrelt Closes", Plays("Ovrelt Closes", 0, 300), "*closes", 5, {1, 2}, false, 0, true},
      {"ovrelt-refuses.exe",
       "Ovrelt Refuses",
       Plays("Ovrelt Refuses", 0, 0, true),
       "Ovrelt Refuses",
       1,
       {1, 12},
       true,
       1000,
       false},
  };
  std::string definitions;
  // All sections are gathered first because the definitions file is written in one go. Case i
  // becomes function i + 1, the number passed to Control below.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    definitions += "[M1_Function_" + std::to_string(i + 1) + "]\nProgram=" + Helper(c.exe, c.plays) +
                   "\nWindowName=" + c.title + "\nPosMode=1\nPosLeft=50\nPosTop=50\nEndWindowName=" + c.endWindowName +
                   "\nEndMode=16\nEndTime=" + std::to_string(c.endTime) + "\nEndWhenExitWindow=TRUE\n";
  }
  Definitions(definitions);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.title);
    statuses_.codes.clear();
    hosts_.reports.clear();
    Schrittleiste& s = Control(static_cast<Integer>(i + 1));
    s.ExternÖffnen();
    // Taken before closing, so that IsWindow can later ask about this very window.
    HWND w = FindWindowW(nullptr, Widen(c.title).c_str());
    ASSERT_NE(w, nullptr);
    const ULONGLONG start = GetTickCount64();
    s.ExternSchliessen();
    const ULONGLONG waited = GetTickCount64() - start;
    EXPECT_EQ(statuses_.codes, c.statuses);
    EXPECT_EQ(IsWindow(w) != FALSE, c.windowStays);
    EXPECT_GE(waited, c.waitsAtLeastMs);
    // Holds for the refusing program too: the control counts it as no longer open although its
    // window stays.
    EXPECT_EQ(s.Extern.ExternOffen, False);
    if (c.reportsNothing) {
      EXPECT_TRUE(hosts_.reports.empty()) << hosts_.reports.front();
    }
  }
}

TEST_F(DesktopTest, ARemoteDesktopDefinitionTypesItsLoginIntoTheConnectionsWindow) {
  // The keypad minus, a shifted letter outside a group and "S-" inside one.
  const std::string login = "Op3rator-x{S-k}";
  // The group {S-k} arrives as a capital K, so the 15 characters of the definition become 11 typed
  // ones.
  const std::string typed = "Op3rator-xK";
  // The first window comes after 200 ms and the connection's own after 700, so opening must go on
  // from WindowName to WindowName2.
  const std::string exe =
      Helper("ovrelt-remote.exe", Plays("Ovrelt Remote Connection", 200, 0, false, "cell9 - Ovrelt Remote", 700));
  Definitions("[M1_Function_1]\nProgram=" + exe +
              "\nRemoteDeskTop=TRUE\nWindowName=Ovrelt Remote Connection\n"
              "WindowName2=*cell9 - \nPosMode=1\nPosLeft=60\nPosTop=70\nWaitBeforeLogin=100\nLoginKey=" +
              login + "\n");
  Schrittleiste& s = Control(1);
  s.ExternÖffnen();
  EXPECT_EQ(statuses_.codes, std::vector<Integer>{1});
  HWND connection = FindWindowW(nullptr, L"cell9 - Ovrelt Remote");
  ASSERT_NE(connection, nullptr);
  // The control must hold the second window, not the one found first.
  EXPECT_EQ(s.Extern.Fenster, FromHwnd(connection));

  HWND edit = GetDlgItem(connection, 100);
  ASSERT_NE(edit, nullptr);
  std::wstring text;
  // The keys may still be on their way when opening returns, so the text is polled for up to 5
  // seconds. A text that is too long ends the wait as well and then fails the comparison.
  PumpUntil(
      module_.platform().pump,
      [&] {
        wchar_t buffer[128] = {};
        // The edit box belongs to another process; a sent WM_GETTEXT is carried across, while
        // GetWindowTextW does not read a control there.
        SendMessageW(edit, WM_GETTEXT, 128, reinterpret_cast<LPARAM>(buffer));
        text = buffer;
        return text.size() >= typed.size();
      },
      5000);
  // Compared, never printed: a login is a secret wherever it appears.
  EXPECT_TRUE(text == Widen(typed)) << "the connection's edit box holds " << text.size()
                                    << " characters, not the login typed";
  for (const auto& r : hosts_.reports) {
    // This part is the same in the written and the typed login, so one search covers both forms.
    const bool namesLogin = r.find("Op3rator") != std::string::npos;
    EXPECT_FALSE(namesLogin) << "a report names the login";
    // Any report fails the test, but its text is printed only when it does not contain the login.
    if (!namesLogin) ADD_FAILURE() << "reported: " << r;
  }
}

}  // namespace
}  // namespace ovrelt::win::test
