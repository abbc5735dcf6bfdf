// The function key as the operator sees it while an application opens and closes: its drawn face,
// not only the properties written to it.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/external/line_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;

// Looks at the key in the middle of each wait, when the click handler has not yet returned, and
// again after it. Opening and closing take 1000 ms each, so a look after 500 ms falls inside.
TEST(SchrittFunkKey, IsDrawnDownAndBusyWhileOpeningAndUpAndBusyWhileClosing) {
  Line line(
      "[M1_Function_3]\nProgram=editor.exe\nWindowName=Editor*\nPosMode=1\nPosLeft=0\nPosTop=0\n"
      "EndWhenExitWindow=TRUE\nEndWindowName=Editor*\nEndMode=16\nEndTime=5\n");
  sim::SimProgram editor;
  editor.title = "Editor - doc.txt";
  editor.appearsAfterMs = 1000;
  editor.closeAfterMs = 1000;
  line.world.processes.programs["editor.exe"] = editor;
  Schrittleiste& s = line.Create();
  ASSERT_EQ(line.funk().drawn.unten, False);

  sim::KeyFace opening;
  // Scheduled before the click, which blocks until the window is there. The face is copied, since
  // the handler changes it again before it returns.
  line.world.clock.ScheduleAfter(500, [&] { opening = line.funk().drawn; });
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(opening.unten, True);
  EXPECT_EQ(opening.bereit, False);
  EXPECT_EQ(line.funk().drawn.unten, True) << "open: down";
  EXPECT_EQ(line.funk().drawn.bereit, True) << "open: ready";

  sim::KeyFace closing;
  // EndTime=5 keeps the control polling past this moment; without it the close would be over at
  // once.
  line.world.clock.ScheduleAfter(500, [&] { closing = line.funk().drawn; });
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(closing.unten, False);
  EXPECT_EQ(closing.bereit, False);
  EXPECT_EQ(line.funk().drawn.unten, False) << "closed: up";
  EXPECT_EQ(line.funk().drawn.bereit, True) << "closed: ready";
  EXPECT_EQ(line.statuses(), (std::vector<Integer>{1, 2}));
}

}  // namespace
}  // namespace ovrelt
