// The simulated desktop answers as the system does: what a posted message does to a program, which program a
// command line starts, where windows stand, and whose active window a thread sees.
#include "backends/sim/sim_desktop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sim/sim_processes.h"
#include "backends/sim/trace.h"

namespace ovrelt::sim {
namespace {

// The members are built in this order and destroyed in reverse. Trace stamps its entries through
// clock.Now(), and desktop and processes are handed the members above them, so moving a
// declaration up would pass on an object not yet constructed.
struct Desktop {
  SimClock clock;
  Trace trace{[this] { return clock.Now(); }};
  SimDesktop desktop{clock, trace};
  SimProcesses processes{clock, trace, desktop};

  // Returns only whether the start succeeded; the process information is dropped, so tests find
  // the windows by title.
  bool Start(const std::string& commandLine, StartupInfo startup = {}) {
    ProcessInformation info;
    return processes.CreateProcessA(commandLine, true, NORMAL_PRIORITY_CLASS, startup, info);
  }
};

SimProgram TwoWindows() {
  SimProgram p;
  p.title = "Editor";
  p.secondTitle = "Editor - Help";
  // With no delay, the second window is already open after the 10 ms the tests advance the clock.
  p.secondAfterMs = 0;
  return p;
}

TEST(SimDesktop, APostedMessageDoesWhatItsProgramMakesOfIt) {
  struct Case {
    const char* name;
    Long message;
    std::vector<Long> closeMessages;
    bool ignoresClose;
    int windowsLeft;  // of the program's two
  };
  // What closes a window depends on the program's own list: 1234 leaves both windows when the list
  // holds kWmClose, and closes one when it holds 1234. kWmQuit is in no list here, yet ends the
  // program.
  const Case cases[] = {
      {"WM_CLOSE closes the one window", kWmClose, {kWmClose}, false, 1},
      {"WM_QUIT ends the program with both windows", kWmQuit, {kWmClose}, false, 0},
      {"an unknown message changes nothing", 1234, {kWmClose}, false, 2},
      {"message 0 changes nothing", 0, {kWmClose}, false, 2},
      {"a program's own close message", 1234, {1234}, false, 1},
      {"WM_CLOSE where the program closes only on its own", kWmClose, {1234}, false, 2},
      {"a program that ignores every close", kWmClose, {kWmClose}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Desktop d;
    SimProgram p = TwoWindows();
    p.closeMessages = c.closeMessages;
    p.ignoresClose = c.ignoresClose;
    d.processes.programs["editor.exe"] = p;
    ASSERT_TRUE(d.Start("editor.exe "));
    d.clock.FastForwardBy(10);
    const Long editor = d.desktop.FindByTitle("Editor");
    ASSERT_NE(editor, 0);
    // The result is the same in every row, even for message 0 or an ignored close, so only the
    // window count after the clock has moved on shows the effect.
    EXPECT_TRUE(d.desktop.PostMessageA(editor, c.message, 0, 0)) << "the post itself succeeds";
    d.clock.FastForwardBy(10);
    // ZOrder covers the whole desktop, which is why each case starts with a fresh one holding just
    // this program.
    EXPECT_EQ(d.desktop.ZOrder().size(), static_cast<std::size_t>(c.windowsLeft));
  }
}

TEST(SimDesktop, ACommandLineStartsTheProgramTheSystemWouldFind) {
  struct Case {
    const char* commandLine;
    const char* started;  // the program's key, "" for none
  };
  // In the unquoted Viewer row, "C:\Program" matches no key, and the next attempts reach
  // "C:\Program Files\Viewer\view.exe", which does. With quotes around the whole line, the file
  // name belongs to the program's name and nothing matches.
  const Case cases[] = {
      {"editor.exe doc.txt", "editor.exe"},
      {"EDITOR.EXE doc.txt", "editor.exe"},
      {"editor doc.txt", "editor.exe"},
      {"Editor ", "editor.exe"},
      {"\"editor\" doc.txt", "editor.exe"},
      {"editor.com doc.txt", ""},
      {"edit doc.txt", ""},
      {"mstsc /v:m2-terminal", "mstsc"},
      {"MSTSC.exe", "mstsc"},
      {"C:\\Tools\\editor.exe", ""},  // a path is not the search path's program
      {"c:\\line\\gluecontrol\\GLUE.exe -start", "C:\\Line\\GlueControl\\glue.exe"},
      {"c:\\line\\gluecontrol\\glue -start", "C:\\Line\\GlueControl\\glue.exe"},
      {"glue.exe", ""},
      // Unquoted blanks: tried at each blank from the left.
      {"C:\\Program Files\\Viewer\\view.exe report.pdf", "C:\\Program Files\\Viewer\\view.exe"},
      {"\"C:\\Program Files\\Viewer\\view.exe\" report.pdf", "C:\\Program Files\\Viewer\\view.exe"},
      {"\"C:\\Program Files\\Viewer\\view.exe report.pdf\"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.commandLine);
    Desktop d;
    for (const char* key : {"editor.exe", "mstsc", "C:\\Line\\GlueControl\\glue.exe", "C:\\Program Files\\Viewer\\view.exe"})
      d.processes.programs[key] = SimProgram{};
    // The result is the key as the map spells it, not as typed: "EDITOR.EXE doc.txt" gives
    // "editor.exe".
    EXPECT_EQ(FindProgram(d.processes.programs, c.commandLine), c.started);
    EXPECT_EQ(d.Start(c.commandLine), *c.started != '\0');
  }
}

TEST(SimDesktop, TheStartUpPlaceAndSizeAreTheFirstWindowsAndNoWindowIsSmallerThanTheSystemAllows) {
  Desktop d;
  d.processes.programs["editor.exe"] = TwoWindows();
  StartupInfo startup;
  // As in Win32, the flags say which of the fields below count.
  startup.dwFlags = STARTF_USEPOSITION | STARTF_USESIZE;
  startup.dwX = 10;
  startup.dwY = 20;
  startup.dwXSize = -1;  // a width the definition does not give
  startup.dwYSize = 300;
  ASSERT_TRUE(d.Start("editor.exe ", startup));
  d.clock.FastForwardBy(10);
  WindowRect first, second;
  ASSERT_TRUE(d.desktop.GetWindowRect(d.desktop.FindByTitle("Editor"), first));
  ASSERT_TRUE(d.desktop.GetWindowRect(d.desktop.FindByTitle("Editor - Help"), second));
  EXPECT_EQ(first.left, 10);
  EXPECT_EQ(first.top, 20);
  // The width of -1 is raised to the minimum, while the height of 300 is kept as given.
  EXPECT_EQ(first.right - first.left, kMinTrackWidth);
  EXPECT_EQ(first.bottom - first.top, 300);
  // The start-up values are not applied to the second window, which opens at the default place and
  // width.
  EXPECT_EQ(second.left, kDefaultWindowRect.left);
  EXPECT_EQ(second.right - second.left, kDefaultWindowRect.right - kDefaultWindowRect.left);

  // A placement asks for less than the least: the window keeps the least, and its program sees that.
  const Long editor = d.desktop.FindByTitle("Editor");
  EXPECT_TRUE(d.desktop.SetWindowPos(editor, HWND_TOPMOST, 5, 6, 0, -1, SWP_NOACTIVATE));
  ASSERT_TRUE(d.desktop.GetWindowRect(editor, first));
  EXPECT_EQ(first.right - first.left, kMinTrackWidth);
  EXPECT_EQ(first.bottom - first.top, kMinTrackHeight);
  // The trace holds the sizes after raising, not the 0 and -1 asked for. A single entry also shows
  // that the start-up placement is not recorded as a setWindowPos.
  const auto moves = d.trace.Of("setWindowPos");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].fields["cx"], kMinTrackWidth);
  EXPECT_EQ(moves[0].fields["cy"], kMinTrackHeight);
}

TEST(SimDesktop, TheActiveWindowIsOnlyEverTheCallingThreadsOwn) {
  Desktop d;
  SimWindow host;
  host.title = "DCWINDOW";
  // Marks the window as belonging to the calling thread; the viewer below leaves this unset.
  host.hostThread = true;
  const Long own = d.desktop.Open(host);
  d.desktop.Activate(own);
  EXPECT_EQ(d.desktop.GetActiveWindow(), own);
  SimWindow other;
  other.title = "Viewer";
  const Long viewer = d.desktop.Open(other);
  d.desktop.Activate(viewer);  // its own program activates it
  EXPECT_EQ(d.desktop.GetActiveWindow(), 0);
  // The return value is the previously active window as this thread sees it, so the viewer, though
  // active, is reported as 0.
  EXPECT_EQ(d.desktop.SetActiveWindow(own), 0) << "the thread had no active window";
  EXPECT_EQ(d.desktop.GetActiveWindow(), own);
}

}  // namespace
}  // namespace ovrelt::sim
