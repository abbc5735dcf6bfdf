/*
 * Drives the OK key's release and FunktionAusgeführt directly on a fixture control and checks the
 * traced reads and writes, the reports and the key's state. OkErlaubt, SchrittAm and StartAktiv
 * are set by hand first, so no timer tick takes part. Each case gets a fresh fixture, which keeps
 * traces and reports from adding up.
 */
#include <gtest/gtest.h>

#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;

// The new word is the old one OR 8: 17 (10001) becomes 25 (11001). With the bit already set, as in
// 25 or -1, the same value is still written once.
TEST(SchrittOkKey, SetsBit3OfTheMachinesWordAndKeepsTheOthers) {
  struct Case {
    Integer word, written;
  };
  for (const Case c : {Case{17, 25}, Case{25, 25}, Case{0, 8}, Case{-1, -1}}) {
    ControlFixture f;
    f.control->OkErlaubt = True;
    f.control->SchrittAm = 2005;
    f.world.variables.Set(QuittungsVariable("M2"), c.word);
    f.control->SchrittOkKey_MouseUp();
    auto writes = f.world.trace.Of("write");
    ASSERT_EQ(writes.size(), 1u) << c.word;
    EXPECT_EQ(writes[0].fields["name"], "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>");
    EXPECT_EQ(writes[0].fields["value"], c.written);
  }
}

TEST(SchrittOkKey, WritesNothingWhenNotAllowedOrTheWordCannotBeNamedOrRead) {
  struct Case {
    Boolean allowed;
    Integer step;
    bool failRead;
    std::size_t reads, reports;
  };
  // 1 is not True, which is -1, so it blocks like False. Step 999 ends silently, 6001 asks for a
  // sixth machine and is reported before a read, and a failed read is reported without a write.
  const Case cases[] = {
      {False, 2005, false, 0, 0}, {1, 2005, false, 0, 0},   {True, 999, false, 0, 0},
      {True, 6001, false, 0, 1},  {True, 2005, true, 1, 1},
  };
  for (const auto& c : cases) {
    ControlFixture f;
    f.control->OkErlaubt = c.allowed;
    f.control->SchrittAm = c.step;
    if (c.failRead) f.world.failures.Add({"ReadVariable", QuittungsVariable("M2"), 5, "busy", 1});
    std::size_t mark = f.world.trace.Mark();
    f.control->SchrittOkKey_MouseUp();
    EXPECT_EQ(f.world.trace.Count("read", mark), c.reads) << c.step;
    EXPECT_EQ(f.world.trace.Count("write", mark), 0u) << c.step;
    EXPECT_EQ(f.world.host.reports().size(), c.reports) << c.step;
  }
}

TEST(FunktionAusgeführt, ReleasesOrReadiesTheFunctionKeyWhileRunning) {
  struct Case {
    Integer code;
    Boolean unten, bereit;
    bool redrawn;
  };
  // Code 1 makes the key ready but leaves it down; 2, 11 and 12 also release it; 5 and 3 change
  // nothing and cause no redraw.
  const Case cases[] = {{1, True, True, true},   {2, False, True, true}, {11, False, True, true},
                        {12, False, True, true}, {5, True, False, false}, {3, True, False, false}};
  for (const auto& c : cases) {
    ControlFixture f;
    f.control->StartAktiv = True;
    auto& key = f.panel->key("SchrittFunkKey");
    key.state.unten = True;
    key.state.bereit = False;
    int redraws = key.redraws;
    f.control->FunktionAusgeführt(c.code);
    EXPECT_EQ(key.state.unten, c.unten) << c.code;
    EXPECT_EQ(key.state.bereit, c.bereit) << c.code;
    EXPECT_EQ(key.redraws, redraws + (c.redrawn ? 1 : 0)) << c.code;
  }
  ControlFixture stopped;
  auto& key = stopped.panel->key("SchrittFunkKey");
  key.state.unten = True;
  stopped.control->FunktionAusgeführt(2);
  EXPECT_EQ(key.state.unten, True) << "not running: the key is not changed";
}

}  // namespace
}  // namespace ovrelt
