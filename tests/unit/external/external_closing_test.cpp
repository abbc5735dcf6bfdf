#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/external/line_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;
using sim::kWmClose;
using sim::SimProgram;

// The end keys land in the same section, so each needs its own line break. EndWhenExitWindow and
// EndTime are left to the cases, since a missing key is itself a case.
std::string Definition(const std::string& endKeys) {
  return "[M1_Function_3]\nProgram=editor.exe\nWindowName=Editor*\nPosMode=1\nPosLeft=0\nPosTop=0\n"
         "EndWindowName=*doc.txt\nEndMode=16\n" +
         endKeys;
}

// closeAfterMs counts from the posted message to the window's disappearance; with ignoresClose the
// window stays whatever the delay.
SimProgram Editor(std::int64_t closeAfterMs, bool ignoresClose = false) {
  SimProgram p;
  p.title = "Editor - doc.txt";
  p.appearsAfterMs = 300;
  p.closeAfterMs = closeAfterMs;
  p.ignoresClose = ignoresClose;
  return p;
}

TEST(ExternSchliessen, WaitsForTheWindowToGoByEndTime) {
  struct Case {
    const char* name;
    std::string endTime;  // the key line, "" = missing
    std::int64_t closeAfterMs;
    bool ignoresClose;
    Integer status;
    std::int64_t waitedMs;
    int hostTicks;  // of a host timer every second
    bool windowLeft;
  };
  const Case cases[] = {
      // Gone after 2 s, while the control sleeps in its 20th poll (messages, then 100 ms, then the test): that
      // poll sees it gone, and the host's tick due at 2 s waits for the host's loop.
      {"limited, window goes", "EndTime=5\n", 2000, false, 2, 2000, 1, false},
      {"limited, window stays", "EndTime=5\n", 0, true, 12, 5000, 4, true},
      {"missing: tested at once", "", 0, false, 12, 0, 0, false},
      {"missing, window ignores", "", 0, true, 12, 0, 0, true},
      {"no limit, slow window", "EndTime=0\n", 60000, false, 2, 60000, 59, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line(Definition("EndWhenExitWindow=TRUE\n" + c.endTime));
    line.world.processes.programs["editor.exe"] = Editor(c.closeAfterMs, c.ignoresClose);
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    ASSERT_EQ(line.statuses(), std::vector<Integer>{1});
    // The host keeps running its own work while the control waits.
    int hostTicks = 0;
    std::function<void()> tick = [&] {
      ++hostTicks;
      line.world.clock.ScheduleAfter(1000, tick);
    };
    line.world.clock.ScheduleAfter(1000, tick);

    const std::int64_t t0 = line.world.clock.Now();
    s.SchrittFunkKey_MouseUp();
    const std::int64_t waited = line.world.clock.Now() - t0;
    auto posts = line.Of("postMessage");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].fields["window"], "Editor - doc.txt");
    EXPECT_EQ(posts[0].fields["msg"], 16);
    EXPECT_EQ(waited, c.waitedMs);
    EXPECT_EQ(hostTicks, c.hostTicks);
    EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, c.status}));
    line.world.clock.RunUntilIdle();
    EXPECT_EQ(line.world.desktop.FindByTitle("Editor - doc.txt") != 0, c.windowLeft);
    EXPECT_EQ(line.Of("setWindowPos").size(), 1u) << "only the placement at opening";
    EXPECT_EQ(line.funk().state.unten, False);
    EXPECT_EQ(line.funk().state.bereit, True);
    line.ExpectNothingLeftToClose();
  }
}

// The control posts whatever EndMode names; the program acts only on the messages it knows.
TEST(ExternSchliessen, OnlyAMessageItsProgramActsOnClosesTheWindow) {
  struct Case {
    const char* name;
    const char* endMode;  // the key line
    std::vector<Long> closeMessages;
    Integer status;
    std::int64_t waitedMs;
  };
  const Case cases[] = {
      {"WM_CLOSE", "EndMode=16\n", {kWmClose}, 2, 200},
      {"WM_QUIT ends the program", "EndMode=18\n", {kWmClose}, 2, 100},
      {"an unknown message", "EndMode=1234\n", {kWmClose}, 12, 2000},
      {"message 0", "EndMode=0\n", {kWmClose}, 12, 2000},
      {"EndMode missing", "", {kWmClose}, 12, 2000},
      {"a program's own close message", "EndMode=1234\n", {1234}, 2, 200},
      {"WM_CLOSE to a program that closes only on its own", "EndMode=16\n", {1234}, 12, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line("[M1_Function_3]\nProgram=editor.exe\nWindowName=Editor*\nPosMode=1\nPosLeft=0\nPosTop=0\n"
              "EndWindowName=*doc.txt\nEndTime=2\nEndWhenExitWindow=TRUE\n" +
              std::string(c.endMode));
    SimProgram editor = Editor(150);
    editor.closeMessages = c.closeMessages;
    line.world.processes.programs["editor.exe"] = editor;
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    ASSERT_EQ(line.statuses(), std::vector<Integer>{1});
    const std::int64_t t0 = line.world.clock.Now();
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.world.clock.Now() - t0, c.waitedMs);
    EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, c.status}));
    EXPECT_EQ(line.world.desktop.FindByTitle("Editor - doc.txt") != 0, c.status == 12);
  }
}

TEST(ExternSchliessen, WithoutEndWhenExitWindowTheWindowIsOnlyPutBack) {
  // A missing EndWhenExitWindow counts as FALSE. EndTime then has no effect, and the click still
  // reports 2 although the editor keeps running.
  for (const char* key : {"EndWhenExitWindow=FALSE\nEndTime=5\n", "EndTime=5\n"}) {
    SCOPED_TRACE(key);
    Line line(Definition(key));
    line.world.processes.programs["editor.exe"] = Editor(0);
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    const std::size_t mark = line.world.trace.Mark();
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.Of("postMessage").size(), 0u);
    auto back = line.Of("setWindowPos", mark);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].fields["window"], "Editor - doc.txt");
    EXPECT_EQ(back[0].fields["insertAfter"], "DCWINDOW");
    EXPECT_EQ(back[0].fields["x"], 0);
    EXPECT_EQ(back[0].fields["y"], 0);
    EXPECT_EQ(back[0].fields["cx"], 640);
    EXPECT_EQ(back[0].fields["cy"], 480);
    EXPECT_EQ(back[0].fields["flags"], SWP_NOACTIVATE);
    EXPECT_NE(line.world.desktop.FindByTitle("Editor - doc.txt"), 0);
    EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, 2}));
  }
}

// No title matches Other*, so there is nothing to post to and nothing to wait for: the clock
// stands still despite EndTime=5.
TEST(ExternSchliessen, AnEndWindowThatIsNotFoundIsTwelveAndTheRecordIsStillReset) {
  Line line("[M1_Function_3]\nProgram=editor.exe\nWindowName=Editor*\nPosMode=1\nPosLeft=0\nPosTop=0\n"
            "EndWindowName=Other*\nEndMode=16\nEndTime=5\nEndWhenExitWindow=TRUE\n");
  line.world.processes.programs["editor.exe"] = Editor(0);
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();
  const std::int64_t t0 = line.world.clock.Now();
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(line.world.clock.Now(), t0);
  EXPECT_EQ(line.Of("postMessage").size(), 0u);
  EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, 12}));
  line.ExpectNothingLeftToClose();
}

}  // namespace
}  // namespace ovrelt

namespace ovrelt {
namespace {

// A desktop with more windows than the list holds makes every snapshot report (and leaves the topmost
// editor out of the list, so it is not found). When that report and the next fail, closing ends early and
// still releases the key.
TEST(ExternSchliessen, ACloseCutShortByFailingReportsStillReleasesTheKey) {
  for (const int failingReports : {1, 1000000}) {
    SCOPED_TRACE(failingReports);
    Line line(Definition("EndWhenExitWindow=TRUE\nEndTime=5\n"));
    line.world.processes.programs["editor.exe"] = Editor(200);
    Schrittleiste& s = line.Create();
    s.SchrittFunkKey_MouseUp();
    ASSERT_EQ(line.statuses(), std::vector<Integer>{1});
    // The desktop is filled after the opening, because the same full list would keep the first
    // click from finding the editor.
    for (int i = 0; i < kFensterListeGroesse; ++i) line.Window("Other " + std::to_string(i));
    line.world.failures.Add({"ErrMessage", "", 5, "report failed", failingReports});
    if (failingReports > 1) {
      EXPECT_THROW(s.SchrittFunkKey_MouseUp(), ReportFailure);
      EXPECT_TRUE(line.world.host.reports().empty());
    } else {
      // With one failure the snapshot's report is lost, but the next one, made under
      // ExternSchliessen, gets through and ends the error there. When all reports fail,
      // ReportFailure leaves the click handler. The key gets 12 either way.
      EXPECT_NO_THROW(s.SchrittFunkKey_MouseUp());
      ASSERT_EQ(line.world.host.reports().size(), 1u);
      EXPECT_EQ(line.world.host.reports()[0].text, "###U:### ###B:false### ###F:0###ExternSchliessen");
    }
    EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, 12}));
    EXPECT_EQ(line.funk().drawn.unten, False);
    EXPECT_EQ(line.funk().drawn.bereit, True);
  }
}

}  // namespace
}  // namespace ovrelt
