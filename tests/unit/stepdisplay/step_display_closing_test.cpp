/*
 * Checks when a pass closes an application that was opened at some step, and that this happens
 * before the pass reads a variable or loads a picture. Each case may draw one step first, then
 * marks an application as open, runs another pass and searches the trace for the order of events.
 */
#include <gtest/gtest.h>

#include "tests/unit/stepdisplay/display_fixture.h"

namespace ovrelt {
namespace {

using fixture::AckWord;
using fixture::Line;

// An application the operator already had open: closing only puts its window back.
void OpenedAt(Schrittleiste& s, Integer schrittAm) {
  s.Extern.ExternOffen = True;
  s.Extern.SchrittAmOffen = schrittAm;
  s.Extern.FensterVorher = "EDITOR";
  // Copies the fields set above, so it has to stay the last statement.
  s.ExternGeoeffnet = s.Extern;
}

TEST(SchritteAnzeigen, ClosesAnApplicationOfAnotherStepBeforeDrawing) {
  struct Case {
    const char* what;
    Integer drawnFor, openedAt;
    bool open;
    Integer now;
    bool closes;
  };
  // Closing takes both a step that differs from the last one drawn and one that differs from the
  // step of opening. Drawn for 2004, opened at 2003 and now 2004 again closes nothing, because the
  // step did not change.
  const Case cases[] = {
      {"the step it was opened at", 2003, 2003, true, 2003, false},
      {"first pass at the step it was opened at", 0, 2003, true, 2003, false},
      {"next step", 2003, 2003, true, 2004, true},
      {"no step any more", 2003, 2003, true, 0, true},
      {"step unchanged though opened elsewhere", 2004, 2003, true, 2004, false},
      {"nothing open", 2003, 2003, false, 2004, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    line.s->StartAktiv = True;
    if (c.drawnFor) line.Pass(c.drawnFor, 0x200, 0, 1);
    OpenedAt(*line.s, c.openedAt);
    // Changes the flag in ExternGeoeffnet alone; Extern still says open, so the last case shows
    // which of the two decides.
    line.s->ExternGeoeffnet.ExternOffen = ToBoolean(c.open);
    const std::size_t mark = line.world.trace.Mark();
    line.Pass(c.now, 0x200, 0, 1);

    const auto& events = line.world.trace.events();
    // The event count stands for "not found", so a close still compares as earlier when the pass
    // draws nothing.
    std::size_t closed = 0, firstDrawing = events.size(), status = events.size();
    for (std::size_t i = mark; i < events.size(); ++i) {
      if (events[i].ev == "status" && status == events.size()) status = i, ++closed;
      if ((events[i].ev == "read" || events[i].ev == "picture") && firstDrawing == events.size()) firstDrawing = i;
    }
    EXPECT_EQ(closed, c.closes ? 1u : 0u);
    if (c.closes) {
      EXPECT_LT(status, firstDrawing) << "closed before anything else";
      EXPECT_EQ(line.world.statuses.codes, std::vector<Integer>{2});
      EXPECT_EQ(line.s->ExternGeoeffnet.ExternOffen, False);
      EXPECT_EQ(line.s->ExternGeoeffnet.SchrittAmOffen, 0);
    } else {
      EXPECT_TRUE(line.world.statuses.codes.empty());
      EXPECT_EQ(line.s->Extern.ExternOffen, True) << "left alone";
    }
  }
}

}  // namespace
}  // namespace ovrelt
