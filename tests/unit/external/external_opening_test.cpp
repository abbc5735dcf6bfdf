#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/fault_ports.h"
#include "tests/unit/external/line_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;
using sim::SimProgram;

// The default of 500 ms lies well inside the 3000 ms the control polls; a case that wants a late
// window passes more.
SimProgram Editor(std::int64_t appearsAfterMs = 500) {
  SimProgram p;
  p.title = "Editor - doc.txt";
  p.appearsAfterMs = appearsAfterMs;
  return p;
}

// Program and Parameter must come out joined by one blank in the command line. PosMode is left to
// the cases because its absence has a meaning of its own.
std::string Definition(const std::string& keys) {
  return "[M1_Function_3]\nProgram=editor.exe\nParameter=-x doc.txt\nWindowName=Editor*\n" + keys;
}

struct Placement {
  Long x, y, cx, cy, flags;
};

// Opening puts the window among the topmost ones in all modes. Putting it back uses the host
// window as insertAfter instead, so those moves are checked by hand.
void ExpectPlaced(const sim::TraceEvent& e, const std::string& window, const Placement& p) {
  EXPECT_EQ(e.fields["window"], window);
  EXPECT_EQ(e.fields["insertAfter"], "HWND_TOPMOST");
  EXPECT_EQ(e.fields["x"], p.x);
  EXPECT_EQ(e.fields["y"], p.y);
  EXPECT_EQ(e.fields["cx"], p.cx);
  EXPECT_EQ(e.fields["cy"], p.cy);
  EXPECT_EQ(e.fields["flags"], p.flags);
}

TEST(ExternOeffnen, StartsTheProgramAndPlacesItsWindowByPosMode) {
  struct Case {
    std::string keys;
    int launchMode;
    Long launchX, launchY, launchW, launchH;
    Placement placed;
  };
  // PosMode steers both the launch and the later move. Mode 0 ignores PosLeft and PosTop and
  // centres: (1280 - 640) / 2 = 320 and (1024 - 480) / 2 = 272. Mode 1 takes the position but
  // ignores PosWidth=800, so the width stays 640. Mode 2 takes all four values and is the one with
  // flags 64.
  const Case cases[] = {
      // Centred on the 1280 x 1024 screen, size kept.
      {"PosMode=0\nPosLeft=10\nPosTop=20\n", 0, 0, 0, 0, 0, {320, 272, 640, 480, 16}},
      {"PosMode=1\nPosLeft=10\nPosTop=20\nPosWidth=800\n", 1, 10, 20, 0, 0, {10, 20, 640, 480, 16}},
      {"PosMode=2\nPosLeft=10\nPosTop=20\nPosWidth=800\nPosHeight=600\n", 2, 10, 20, 800, 600, {10, 20, 800, 600, 64}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Line line(Definition(c.keys));
    line.world.processes.programs["editor.exe"] = Editor();
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();

    auto launches = line.Of("launch");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].fields["cmdline"], "editor.exe -x doc.txt");
    EXPECT_EQ(launches[0].fields["posMode"], c.launchMode);
    EXPECT_EQ(launches[0].fields["x"], c.launchX);
    EXPECT_EQ(launches[0].fields["y"], c.launchY);
    EXPECT_EQ(launches[0].fields["width"], c.launchW);
    EXPECT_EQ(launches[0].fields["height"], c.launchH);

    auto moves = line.Of("setWindowPos");
    ASSERT_EQ(moves.size(), 1u);
    ExpectPlaced(moves[0], "Editor - doc.txt", c.placed);
    EXPECT_EQ(moves[0].t, 500) << "placed as soon as the window was seen";
    // Brought forward before it is placed.
    ASSERT_EQ(line.Of("setActiveWindow").size(), 1u);
    EXPECT_EQ(line.Of("setForegroundWindow")[0].fields["window"], "Editor - doc.txt");

    const Long w = line.world.desktop.FindByTitle("Editor - doc.txt");
    EXPECT_TRUE(line.world.desktop.Find(w)->topmost);
    EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
    EXPECT_EQ(line.funk().state.unten, True);
    EXPECT_EQ(line.funk().state.bereit, True);
    EXPECT_TRUE(line.world.host.reports().empty());
    // It is held as open: the control's end puts that window back behind the host window.
    const std::size_t mark = line.world.trace.Mark();
    s.UserControl_Terminate();
    auto back = line.Of("setWindowPos", mark);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].fields["window"], "Editor - doc.txt");
    EXPECT_EQ(back[0].fields["insertAfter"], "DCWINDOW");
    // The definition has no EndWhenExitWindow, so ending the control leaves the editor running.
    EXPECT_TRUE(line.world.desktop.IsWindow(w));
  }
}

TEST(ExternOeffnen, AWindowAlreadyOpenIsPlacedNotStartedAndLaterOnlyPutBack) {
  struct Case {
    WindowRect rect;
    Placement placed;  // centring rounds halves to the even neighbour
  };
  // Both rows are needed to pin the rounding: (1280 - 641) / 2 = 319.5 goes up to 320, while (1280
  // - 643) / 2 = 318.5 goes down to 318. Cutting off would give 319 in the first row, rounding
  // halves up 319 in the second.
  const Case cases[] = {
      {{5, 6, 5 + 641, 6 + 481}, {320, 272, 641, 481, 16}},  // 319.5, 271.5
      {{5, 6, 5 + 643, 6 + 483}, {318, 270, 643, 483, 16}},  // 318.5, 270.5
  };
  for (const auto& c : cases) {
    Line line(Definition("PosMode=0\nEndWhenExitWindow=TRUE\nEndWindowName=Editor*\nEndMode=16\nEndTime=5\n"));
    // Registered although it must not be started, so that a mistaken start would succeed and show
    // up in the trace.
    line.world.processes.programs["editor.exe"] = Editor();
    const Long w = line.Window("Editor - old.txt", c.rect);
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.Of("launch").size(), 0u);
    ASSERT_EQ(line.Of("setWindowPos").size(), 1u);
    ExpectPlaced(line.Of("setWindowPos")[0], "Editor - old.txt", c.placed);
    EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
    EXPECT_EQ(line.world.clock.Now(), 0);

    // The control did not start it: closing leaves it running, behind the host window.
    const std::size_t mark = line.world.trace.Mark();
    s.SchrittFunkKey_MouseUp();
    // EndWhenExitWindow is TRUE and the title matches EndWindowName, so the one thing that holds
    // back the close message is that the control did not start this program.
    EXPECT_EQ(line.Of("postMessage", mark).size(), 0u);
    auto back = line.Of("setWindowPos", mark);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].fields["insertAfter"], "DCWINDOW");
    // The window goes back with the rectangle it was given at opening, not the one it had before
    // the first click.
    EXPECT_EQ(back[0].fields["x"], c.placed.x);
    EXPECT_EQ(back[0].fields["y"], c.placed.y);
    EXPECT_EQ(back[0].fields["cx"], c.placed.cx);
    EXPECT_EQ(back[0].fields["cy"], c.placed.cy);
    EXPECT_EQ(back[0].fields["flags"], SWP_NOACTIVATE);
    EXPECT_TRUE(line.world.desktop.IsWindow(w));
    EXPECT_FALSE(line.world.desktop.Find(w)->topmost);
    // The order runs from front to back, so the entry after the host is the window right behind
    // it.
    const auto z = line.world.desktop.ZOrder();
    const auto hostAt = std::find(z.begin(), z.end(), line.host);
    ASSERT_NE(hostAt + 1, z.end());
    EXPECT_EQ(*(hostAt + 1), w) << "directly behind the host window";
    EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, 2}));
    line.ExpectNothingLeftToClose();
  }
}

TEST(ExternOeffnen, BringsTheWindowForwardAndRestoresItBeforeItIsMeasuredAndPlaced) {
  for (bool minimised : {false, true}) {
    SCOPED_TRACE(minimised ? "minimised" : "shown");
    Line line(Definition("PosMode=0\n"));
    const Long w = line.Window("Editor - old.txt", {5, 6, 5 + 641, 6 + 481});
    line.world.desktop.Find(w)->minimized = minimised;
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    std::vector<std::string> calls;
    // Keeps the four window calls in the order they were made and skips all other events, so the
    // comparison below fixes both their order and their number.
    for (const auto& e : line.world.trace.events()) {
      if (e.ev != "setActiveWindow" && e.ev != "setForegroundWindow" && e.ev != "openIcon" && e.ev != "setWindowPos")
        continue;
      calls.push_back(e.ev);
      EXPECT_EQ(e.fields["window"], "Editor - old.txt") << e.ev;
    }
    // openIcon is called even for a window that is no icon; the sequence is the same in both runs
    // and just its result differs. It has to come before the measuring, or the centring would use
    // the icon's size.
    EXPECT_EQ(calls, (std::vector<std::string>{"setActiveWindow", "setForegroundWindow", "openIcon", "setWindowPos"}));
    // What the system answers: another program's window is not the host's to activate, it comes to the
    // foreground, and only an icon is restored.
    EXPECT_TRUE(line.Of("setActiveWindow")[0].fields["previous"].is_null());
    EXPECT_EQ(line.Of("setForegroundWindow")[0].fields["ok"], true);
    EXPECT_EQ(line.Of("openIcon")[0].fields["ok"], minimised);
    // Centred with the size it has when shown, not that of its icon.
    ExpectPlaced(line.Of("setWindowPos")[0], "Editor - old.txt", {320, 272, 641, 481, 16});
    EXPECT_FALSE(line.world.desktop.Find(w)->minimized);
    EXPECT_EQ(line.world.desktop.foreground(), w);
    EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
  }
}

TEST(ExternOeffnen, AProgramThatStartsMinimisedIsFoundAsAnIconAndRestored) {
  Line line(Definition("PosMode=1\nPosLeft=10\nPosTop=20\n"));
  SimProgram editor = Editor();
  // Here the window is an icon from its first moment, so the search after a launch has to accept
  // minimised windows too.
  editor.minimized = true;
  line.world.processes.programs["editor.exe"] = editor;
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();
  const Long w = line.world.desktop.FindByTitle("Editor - doc.txt");
  ASSERT_NE(w, 0);
  EXPECT_EQ(line.Of("openIcon").at(0).fields["ok"], true);
  EXPECT_FALSE(line.world.desktop.Find(w)->minimized);
  // Placed with its size as shown, where the start-up position put it, not the icon's.
  ExpectPlaced(line.Of("setWindowPos").at(0), "Editor - doc.txt", {10, 20, 640, 480, 16});
  EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
}

// Tests the simulated desktop itself, because the opening tests rely on its answers. The active
// window and the foreground window are kept apart: after the other program's window has come to
// the foreground, activating the host's own window still returns that same window as the previous
// one.
TEST(SimDesktop, TheHostActivatesOnlyItsOwnWindows) {
  Line line("");
  const Long own = line.world.OpenHostWindow();
  const Long other = line.Window("Editor");
  auto& desktop = line.world.desktop;
  EXPECT_EQ(desktop.SetActiveWindow(other), 0) << "another program's window";
  EXPECT_EQ(desktop.GetActiveWindow(), own);
  EXPECT_TRUE(desktop.SetForegroundWindow(other));
  EXPECT_EQ(desktop.foreground(), other);
  EXPECT_FALSE(desktop.OpenIcon(other)) << "a window that is no icon is not restored";
  EXPECT_EQ(desktop.SetActiveWindow(own), own);
  const auto traced = line.Of("setActiveWindow");
  ASSERT_EQ(traced.size(), 2u);
  EXPECT_TRUE(traced[0].fields["previous"].is_null());
  EXPECT_EQ(traced[1].fields["previous"], "DCWINDOW");
}

TEST(ExternOeffnen, TheWindowTitledDcwindowBecomesTheHostWindow) {
  Line line(Definition("PosMode=1\nPosLeft=0\nPosTop=0\n"));
  line.world.processes.programs["editor.exe"] = Editor();
  line.host = line.world.OpenHostWindow();
  // The host's toolbar is active when the control is created.
  sim::SimWindow toolbar;
  toolbar.title = "Toolbar";
  toolbar.hostThread = true;
  const Long own = line.world.desktop.Open(toolbar);
  line.world.desktop.Activate(own);
  Schrittleiste& s = line.Create();
  ASSERT_EQ(s.HostFenster, own);
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(s.HostFenster, line.host);
  EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
}

TEST(ExternOeffnen, AnotherProgramsActiveWindowIsNoneOfTheHosts) {
  // Another program is in front when the host creates the control: the host's thread has no active window,
  // so there is no host window, no list to search, and the program started never shows as found.
  Line line(Definition("PosMode=1\nPosLeft=0\nPosTop=0\n"));
  line.world.processes.programs["editor.exe"] = Editor();
  line.host = line.world.OpenHostWindow();
  line.world.desktop.Activate(line.Window("Report - Viewer"));
  Schrittleiste& s = line.Create();
  EXPECT_EQ(s.HostFenster, 0);
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(s.HostFenster, 0);
  EXPECT_EQ(line.statuses(), std::vector<Integer>{11});
}

// A missing PosMode does not fail the click outright. A window already open is still brought
// forward and reported as 1, just not moved. Without one, no program is started, yet the control
// polls its full 3000 ms before it reports 11.
TEST(ExternOeffnen, WithoutAUsablePosModeNothingIsStartedOrMoved) {
  for (bool alreadyOpen : {true, false}) {
    SCOPED_TRACE(alreadyOpen);
    Line line(Definition(""));  // PosMode missing reads as -1
    line.world.processes.programs["editor.exe"] = Editor();
    if (alreadyOpen) line.Window("Editor - old.txt");
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.Of("launch").size(), 0u);
    EXPECT_EQ(line.Of("setWindowPos").size(), 0u);
    EXPECT_EQ(line.Of("setActiveWindow").size(), alreadyOpen ? 1u : 0u);
    EXPECT_EQ(line.statuses(), std::vector<Integer>{Integer(alreadyOpen ? 1 : 11)});
    EXPECT_EQ(line.world.clock.Now(), alreadyOpen ? 0 : 3000);
  }
}

TEST(ExternOeffnen, NoMatchingWindowWithinThirtyPollsIsStatusEleven) {
  struct Case {
    const char* name;
    std::string keys;
    SimProgram program;
    bool hostKnown;
  };
  // A missing WindowName matches no window rather than all of them, so the editor that appears
  // after 500 ms goes unnoticed. Editor(3100) comes 100 ms, one poll, after the last look. Without
  // a host window the search fails as well, although the title would match.
  const Case cases[] = {
      {"no title pattern", "[M1_Function_3]\nProgram=editor.exe\nPosMode=0\n", Editor(), true},
      {"program never opens a window", Definition("PosMode=0\n"), SimProgram{}, true},
      {"window comes too late", Definition("PosMode=0\n"), Editor(3100), true},
      {"no host window", Definition("PosMode=0\n"), Editor(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line(c.keys);
    line.world.processes.programs["editor.exe"] = c.program;
    Schrittleiste& s = line.Create();
    // Cleared after Create, which may have set it; the press must cope with 0 and leave it at 0.
    if (!c.hostKnown) s.HostFenster = 0;
    // Polls are counted as a difference, so message handling during Create does not matter: 30
    // polls of 100 ms make the 3000 ms.
    const auto pollsBefore = line.world.clock.DoEventsCalls();
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.Of("launch").size(), 1u);
    EXPECT_EQ(line.world.clock.Now(), 3000);
    EXPECT_EQ(line.world.clock.DoEventsCalls() - pollsBefore, 30u);
    EXPECT_EQ(line.statuses(), std::vector<Integer>{11});
    EXPECT_EQ(line.Of("setWindowPos").size(), 0u);
    EXPECT_EQ(line.funk().state.unten, False);
    EXPECT_EQ(line.funk().state.bereit, True);
    if (!c.hostKnown) {
      EXPECT_EQ(s.HostFenster, 0);
    }
    line.ExpectNothingLeftToClose();
  }
}

TEST(ExternOeffnen, NoDefinitionShowsTheSectionAndReportsEleven) {
  struct Case {
    Integer schrittAm, funktion;
    std::string message;
    std::size_t reports;
  };
  // The machine number is the thousands of SchrittAm: 2003 gives M2, 1003 gives M1, and 999 gives
  // none, which leaves the prefix empty. M2_Function_7 does exist, but with a SymbolName alone it
  // names nothing to open and counts as not found. A negative function number goes into the
  // section name as it is.
  const Case cases[] = {
      {2003, 7, "No item found: M2_Function_7", 0},
      {1003, -2, "No item found: M1_Function_-2", 0},
      {999, 7, "No item found: _Function_7", 1},  // no machine: the designation cannot be looked up
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Line line("[M2_Function_7]\nSymbolName=Prog\n[M1_Function_3]\nProgram=editor.exe\n");
    Schrittleiste& s = line.Create();
    // Both numbers replace what Create set and have to be in place before the press, which builds
    // the section name from them.
    s.SchrittAm = c.schrittAm;
    s.FunktionNr = c.funktion;
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.world.messageBoxes.shown(), std::vector<std::string>{c.message});
    EXPECT_EQ(line.statuses(), std::vector<Integer>{11});
    EXPECT_EQ(line.Of("launch").size(), 0u);
    ASSERT_EQ(line.world.host.reports().size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(line.world.host.reports()[0].number, 9);
    }
  }
}

TEST(ExternOeffnen, APictureDefinitionWritesTheLevelEndsTheControlAndChangesThePicture) {
  struct Case {
    std::string level;
    Integer written;
  };
  // A level of 3 is written as it is; a negative or missing one becomes 0, so a value is written
  // in all three cases.
  const Case cases[] = {{"PasswordLevel=3\n", 3}, {"PasswordLevel=-5\n", 0}, {"", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    Line line("[M1_Function_3]\nPicture=Overview\nChangePic=TRUE\n" + c.level);
    Schrittleiste& s = line.Create();
    // Taken after Create, so that writes made while the control starts are not counted.
    const std::size_t mark = line.world.trace.Mark();
    s.SchrittFunkKey_MouseUp();
    auto writes = line.Of("write", mark);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].fields["name"], "Ch-1.intern<.passwort>");
    EXPECT_EQ(writes[0].fields["value"], c.written);
    EXPECT_EQ(line.world.host.pictureChanges(), std::vector<std::string>{"Overview"});
    EXPECT_EQ(s.Beenden, True);
    EXPECT_EQ(line.panel->timer().Enabled(), False);
    EXPECT_EQ(s.Extern.ChangePic, True);
    // A picture alone reports no status to the key: nothing was opened that could later be closed.
    EXPECT_TRUE(line.statuses().empty());
    EXPECT_EQ(line.Of("launch").size(), 0u);
    // The level is written before the host is asked for the picture.
    std::size_t writeAt = 0, changeAt = 0;
    const auto& ev = line.world.trace.events();
    for (std::size_t i = mark; i < ev.size(); ++i) {
      if (ev[i].ev == "write") writeAt = i;
      if (ev[i].ev == "changePicture") changeAt = i;
    }
    EXPECT_LT(writeAt, changeAt);
  }
}

TEST(ExternOeffnen, ProgramAndPictureOpenThenCloseAgainOnTheWayToThePicture) {
  Line line(Definition(
      "PosMode=1\nPosLeft=0\nPosTop=0\nEndWhenExitWindow=TRUE\nEndWindowName=Editor*\nEndMode=16\nEndTime=5\n"
      "Picture=Overview\nPasswordLevel=2\n"));
  SimProgram editor = Editor();
  // The end of the control has to wait out these 300 ms before it asks for the picture; EndTime=5
  // gives it the time, as without that key it would look just once.
  editor.closeAfterMs = 300;
  line.world.processes.programs["editor.exe"] = editor;
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();
  // Opened and reported; the close that the control's end runs reports nothing.
  EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
  ASSERT_EQ(line.Of("postMessage").size(), 1u);
  EXPECT_EQ(line.Of("postMessage")[0].fields["msg"], 16);
  EXPECT_EQ(line.world.desktop.FindByTitle("Editor - doc.txt"), 0);
  EXPECT_EQ(s.Extern.ExternOffen, False);
  EXPECT_EQ(line.world.host.pictureChanges(), std::vector<std::string>{"Overview"});
  // The picture is requested after the editor has gone, not merely after it was told to close.
  EXPECT_GE(line.Of("changePicture")[0].t, line.Of("postMessage")[0].t + 300);
}

// An opening in which every call the control makes to the world (the host objects, the operating system
// and the panel's parts) crosses a fault-injecting layer; the call counted when the status reaches the key
// is noted.
struct FaultyOpening {
  // The hook is set before the host window and the control exist, so that the control gets the
  // wrapped ports from the start. It captures this, which ties the object to its place in memory.
  // The step 1003 and function 3 select the section M1_Function_3.
  FaultyOpening(const std::string& definitions, faults::FaultPlan p) : plan(std::move(p)), line(definitions) {
    line.world.processes.programs["editor.exe"] = Editor();
    line.world.interposePorts = [this](const Platform& inner) {
      ports = std::make_unique<faults::FaultyPlatform>(plan, inner);
      listener = std::make_unique<Listener>(plan, *inner.statusListener);
      Platform out = ports->ports();
      // The status goes through Listener straight to the inner listener, so being told the status
      // is not a call that the plan can make fail.
      out.statusListener = listener.get();
      return out;
    };
    line.host = line.world.OpenHostWindow();
    panel = line.world.NewPanel();
    parts = std::make_unique<faults::FaultyPanel>(plan, *panel);
    control = std::make_unique<Schrittleiste>(line.world.module(), *parts);
    control->StartAktiv = True;
    control->SchrittAm = 1003;
    control->FunktionNr = 3;
  }
  // The control goes first, while the panel parts and ports it was given still exist.
  ~FaultyOpening() { control.reset(); }
  // The press; a failure that reaches the boundary is contained there.
  void Press() {
    // Just ReportFailure is caught; another exception type would leave Press and fail the test.
    try {
      panel->ReleaseMouseOn("SchrittFunkKey");
    } catch (const ReportFailure&) {
    }
  }

  struct Listener : StatusListener {
    Listener(faults::FaultPlan& plan, StatusListener& inner) : plan(plan), inner(inner) {}
    void FunktionAusgefuehrt(Integer code) override {
      // Notes the first opening alone. The call numbered one higher is the first that the control
      // makes after the key was told.
      if (code == kGeoeffnet && callsWhenOpened == 0) callsWhenOpened = plan.calls();
      inner.FunktionAusgefuehrt(code);
    }
    faults::FaultPlan& plan;
    StatusListener& inner;
    std::uint64_t callsWhenOpened = 0;
  };

  // Declared first so that it is destroyed last: the wrappers below are built on this plan, and
  // Listener keeps a reference to it.
  faults::FaultPlan plan;
  std::unique_ptr<faults::FaultyPlatform> ports;
  std::unique_ptr<Listener> listener;
  Line line;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<faults::FaultyPanel> parts;
  std::unique_ptr<Schrittleiste> control;
};

// After the opening was reported (status 1), each call that follows fails in turn, and its report fails
// too: the opening ends there, but what the key was told stands. Nothing more is sent, and the key stays
// down.
TEST(ExternOeffnen, AReportFailingAfterTheOpeningWasReportedSendsNothingMore) {
  const std::string closes =
      "PosMode=1\nPosLeft=0\nPosTop=0\nEndWhenExitWindow=TRUE\nEndWindowName=Editor*\nEndMode=16\n";
  struct Variant {
    const char* what;
    std::string definitions;
  };
  const Variant variants[] = {
      {"a program", Definition(closes)},
      {"a program, then a picture", Definition(closes + "Picture=Overview\nPasswordLevel=2\n")},
  };
  for (const auto& v : variants) {
    // A run without faults measures the range: calls up to opened come before the status, those up
    // to last after it. With 40 and 46, for example, calls 41 to 46 would each fail once in a
    // world of their own, for both report settings.
    FaultyOpening dry(v.definitions, faults::FaultPlan());
    dry.Press();
    ASSERT_EQ(dry.line.statuses(), std::vector<Integer>{kGeoeffnet}) << v.what;
    const std::uint64_t opened = dry.listener->callsWhenOpened, last = dry.plan.calls();
    ASSERT_GT(opened, 0u);
    ASSERT_GT(last, opened) << "the key is told in calls of its own";
    for (const int reportFailures : {1, 1000000}) {
      for (std::uint64_t call = opened + 1; call <= last; ++call) {
        FaultyOpening t(v.definitions, faults::FaultPlan(call));
        // With 1 the first report fails and a later one can succeed; with 1000000 none gets
        // through and the failure can reach Press.
        t.line.world.failures.Add({"ErrMessage", "", 429, "ActiveX component can't create object", reportFailures});
        t.Press();
        SCOPED_TRACE(::testing::Message() << v.what << ": " << t.plan.failedCall() << " (call " << call
                                          << "), reports failing " << reportFailures);
        // Proves that the run reached the chosen call. The numbering carries over from the dry run
        // because both runs take the same path until the fault.
        ASSERT_TRUE(t.plan.fired());
        // Exactly one status: neither an 11 for a failed opening nor a 2 for a close may follow
        // the 1.
        EXPECT_EQ(t.line.statuses(), std::vector<Integer>{kGeoeffnet});
        EXPECT_EQ(t.panel->key("SchrittFunkKey").drawn.unten, True);
      }
    }
  }
}

}  // namespace
}  // namespace ovrelt
