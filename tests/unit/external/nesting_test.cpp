#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/external/line_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;
using sim::SimProgram;

const std::string kEditor =
    "[M1_Function_3]\nProgram=editor.exe\nWindowName=Editor*\nPosMode=1\nPosLeft=0\nPosTop=0\n"
    "EndWhenExitWindow=TRUE\nEndWindowName=Editor*\nEndMode=16\nEndTime=5\n";
const std::string kViewer =
    "[M1_Function_5]\nProgram=viewer.exe\nWindowName=Viewer*\nPosMode=1\nPosLeft=50\nPosTop=50\n"
    "EndWhenExitWindow=TRUE\nEndWindowName=Viewer*\nEndMode=16\nEndTime=5\n";

SimProgram Program(const std::string& title, std::int64_t appearsAfterMs) {
  SimProgram p;
  p.title = title;
  p.appearsAfterMs = appearsAfterMs;
  p.closeAfterMs = 300;
  return p;
}

void SetLine(Line& line, Integer schrittAm, Integer funktion) {
  auto& v = line.world.variables;
  v.Set("Ch1.T_zyk_linie<.mw_schritt_am>", schrittAm);
  v.Set("Ch1.T_zyk_linie<.mw_handein>", Integer{0x100});
  v.Set("Ch1.T_zyk_linie<.mw_schritt_customer>", Integer{0});
  v.Set("Ch1.T_zyk_linie<.mw_funktion>", funktion);
  v.Set("Ch1.T_zyk_linie<.mw_handein2>", Integer{0x200});
  v.Set("Ch1.M1_T_zyk_allge<.mM1_mw_visubits>", Integer{0});
}

TEST(Nesting, ATimerTickInsideAnOpeningWaitClosesTheApplicationOfTheStepBefore) {
  Line line(kEditor + kViewer);
  line.world.processes.programs["editor.exe"] = Program("Editor - doc.txt", 300);
  line.world.processes.programs["viewer.exe"] = Program("Viewer - plan.pdf", 2000);
  Schrittleiste& s = line.Create();
  SetLine(line, 1003, 3);
  s.start(True);
  s.SchrittFunkKey_MouseUp();
  ASSERT_EQ(line.statuses(), std::vector<Integer>{1});
  const Long editor = line.world.desktop.FindByTitle("Editor - doc.txt");
  ASSERT_NE(editor, 0);

  // The controller offers another function at the same step; the display gives the key back.
  SetLine(line, 1003, 5);
  line.world.clock.FastForwardBy(600);
  ASSERT_EQ(s.FunktionNr, 5);
  ASSERT_EQ(line.funk().state.unten, False);
  ASSERT_EQ(s.ExternGeoeffnet.ExternOffen, True) << "the editor is still open";

  // The step moves on just as the operator starts the viewer: a tick during the viewer's wait
  // closes the editor of the step before.
  SetLine(line, 1004, 5);
  const std::int64_t pressed = line.world.clock.Now();
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, 2, 1}));
  auto posts = line.Of("postMessage");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].fields["window"], "Editor - doc.txt");
  EXPECT_GT(posts[0].t, pressed);
  EXPECT_LT(posts[0].t, pressed + 2000);
  EXPECT_FALSE(line.world.desktop.IsWindow(editor));
  const Long viewer = line.world.desktop.FindByTitle("Viewer - plan.pdf");
  ASSERT_NE(viewer, 0);
  EXPECT_TRUE(line.world.desktop.Find(viewer)->topmost);
  EXPECT_EQ(s.Extern.Fenster, viewer);
  EXPECT_EQ(s.Extern.ExternOffen, True);
  EXPECT_EQ(s.SchrittAm, 1004);
  EXPECT_TRUE(line.world.host.reports().empty());
}

TEST(Nesting, ASecondPressDuringTheWaitClosesNothingAndTheWindowIsStillTakenOver) {
  Line line(kEditor);
  line.world.processes.programs["editor.exe"] = Program("Editor - doc.txt", 2000);
  Schrittleiste& s = line.Create();
  line.world.clock.ScheduleAfter(1000, [&] { s.SchrittFunkKey_MouseUp(); });
  s.SchrittFunkKey_MouseUp();
  // Nothing was open yet when the second press asked for the close: no end window, 12. The first
  // press's wait goes on and takes the window over.
  EXPECT_EQ(line.statuses(), (std::vector<Integer>{12, 1}));
  EXPECT_EQ(line.Of("postMessage").size(), 0u);
  const Long editor = line.world.desktop.FindByTitle("Editor - doc.txt");
  EXPECT_EQ(s.Extern.Fenster, editor);
  EXPECT_EQ(s.Extern.ExternOffen, True);

  // A third press, with the key up, opens again: the window is there, so nothing is started twice.
  ASSERT_EQ(line.funk().state.unten, False);
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(line.Of("launch").size(), 1u);
  EXPECT_EQ(s.Extern.FensterVorher, "Editor*");
  EXPECT_EQ(line.statuses(), (std::vector<Integer>{12, 1, 1}));
}

TEST(Nesting, StoppingTheControlEndsAnOpeningWaitWithoutAReport) {
  Line line(kEditor + "Picture=Overview\n");
  line.world.processes.programs["editor.exe"] = Program("Editor - doc.txt", 2000);
  Schrittleiste& s = line.Create();
  line.world.clock.ScheduleAfter(1000, [&] { s.start(False); });
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(line.world.clock.Now(), 1000) << "the wait ended at its next check";
  EXPECT_TRUE(line.statuses().empty());
  EXPECT_EQ(s.Beenden, True);
  EXPECT_EQ(s.Extern.ExternOffen, False);
  line.world.clock.FastForwardBy(5000);
  EXPECT_NE(line.world.desktop.FindByTitle("Editor - doc.txt"), 0);
  EXPECT_EQ(line.Of("setWindowPos").size(), 0u);
  EXPECT_TRUE(line.world.host.pictureChanges().empty()) << "no picture change once stopped";
}

TEST(Nesting, StoppingTheControlSilencesAClosingWaitButDoesNotShortenIt) {
  Line line(kEditor);
  SimProgram editor = Program("Editor - doc.txt", 300);
  editor.closeAfterMs = 2000;
  line.world.processes.programs["editor.exe"] = editor;
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();
  ASSERT_EQ(line.statuses(), std::vector<Integer>{1});
  const std::int64_t t0 = line.world.clock.Now();
  line.world.clock.ScheduleAfter(500, [&] { s.start(False); });
  s.SchrittFunkKey_MouseUp();
  // The control's end finds the application still open and closes it once more, nested; both waits
  // run until the window is gone, 2 s after the first request (the outer one finishes the sleep it was in
  // when the nested one began), and neither reports.
  auto posts = line.Of("postMessage");
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[1].t, t0 + 500);
  EXPECT_EQ(line.world.clock.Now() - t0, 2100);
  EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
  EXPECT_EQ(line.world.desktop.FindByTitle("Editor - doc.txt"), 0);
  EXPECT_EQ(s.Extern.ExternOffen, False);
}

}  // namespace
}  // namespace ovrelt
