/*
 * Checks ExecCmd against a simulated system whose clock counts virtual milliseconds, so waiting
 * times can be asserted exactly. A test registers programs in a fresh SimWorld under their file
 * name, calls ExecCmd, then reads the launch trace, the clock, the host's reports and the number
 * of open handles. That number must be back at 0 whether the program started, could not start, was
 * waited for or failed during the wait.
 */
#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"
#include "src/external/exec_cmd.h"

namespace ovrelt {
namespace {

using sim::SimProgram;
using sim::SimWorld;

TEST(ExecCmd, PassesPositionAndSizeOnlyInTheirModes) {
  struct Case {
    Integer mode;
    int flags;  // as the sim reads them back: 0 none, 1 position, 2 position and size
    Long x, y, w, h;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0}, {1, 1, 10, -20, 0, 0}, {2, 2, 10, -20, 300, 200}, {3, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SimWorld world;
    world.processes.programs["edit.exe"] = SimProgram{};
    // All cases pass the same 10, -20, 300, 200, so a 0 in the table is a value ExecCmd dropped:
    // mode 1 keeps 10 and -20 but sends size 0, 0. Modes 3 and -1 behave like 0.
    ExecCmd(world.module(), "edit.exe a.txt", False, c.mode, 10, -20, 300, 200);
    auto launches = world.trace.Of("launch");
    ASSERT_EQ(launches.size(), 1u);
    const auto& f = launches[0].fields;
    EXPECT_EQ(f["cmdline"], "edit.exe a.txt");
    EXPECT_EQ(f["posMode"], c.flags);
    EXPECT_EQ(f["x"], c.x);
    EXPECT_EQ(f["y"], c.y);
    EXPECT_EQ(f["width"], c.w);
    EXPECT_EQ(f["height"], c.h);
    EXPECT_EQ(world.processes.openHandles(), 0) << "both handles are closed";
    EXPECT_EQ(world.clock.Now(), 0) << "no wait without Wait";
  }
}

TEST(ExecCmd, AProgramThatCannotStartIsNotReported) {
  SimWorld world;
  for (Boolean wait : {False, True}) {
    // The name is not registered, so the start fails; even with wait True the clock must then stay
    // at 0.
    ExecCmd(world.module(), "missing.exe ", wait, 0, 0, 0, 0, 0);
    EXPECT_TRUE(world.host.reports().empty());
    EXPECT_EQ(world.clock.Now(), 0);
  }
  EXPECT_EQ(world.processes.openHandles(), 0);
}

TEST(ExecCmd, WaitingPumpsMessagesUntilTheProgramEnds) {
  SimWorld world;
  SimProgram quick;
  quick.endsAfterMs = 0;
  SimProgram slow;
  slow.endsAfterMs = 1000;
  world.processes.programs["quick.exe"] = quick;
  world.processes.programs["slow.exe"] = slow;

  ExecCmd(world.module(), "quick.exe", True, 0, 0, 0, 0, 0);
  EXPECT_EQ(world.clock.Now(), 0) << "the first wait returns at once";
  EXPECT_EQ(world.processes.openHandles(), 0);

  int ticks = 0;
  // The clock still stands at 0, so 50, 150 and so on up to 950 lie ahead and make ten ticks. They
  // are scheduled first because ExecCmd returns when slow.exe has ended.
  for (int t = 50; t < 1000; t += 100) world.clock.ScheduleAt(t, [&] { ++ticks; });
  ExecCmd(world.module(), "slow.exe", True, 0, 0, 0, 0, 0);
  EXPECT_EQ(world.clock.Now(), 1000);
  EXPECT_EQ(ticks, 10) << "the host's messages flowed during the wait";
  EXPECT_EQ(world.processes.openHandles(), 0);
}

TEST(ExecCmd, AFailingWaitEndsTheWaitAndBothHandlesAreStillClosed) {
  // The first three waits fail; a loop that went on waiting would see the later ones succeed.
  struct Case {
    bool throws;
    std::size_t reports;
  };
  for (const Case c : {Case{false, 0}, Case{true, 1}}) {
    SCOPED_TRACE(c.throws ? "the wait throws" : "the wait returns WAIT_FAILED");
    SimWorld world;
    SimProgram slow;
    slow.endsAfterMs = 1000;
    slow.failingWaits = 3;
    slow.failingWaitsThrow = c.throws;
    world.processes.programs["slow.exe"] = slow;
    ExecCmd(world.module(), "slow.exe", True, 0, 0, 0, 0, 0);
    EXPECT_EQ(world.processes.waits(), 1);
    EXPECT_EQ(world.clock.Now(), 0);
    EXPECT_EQ(world.processes.openHandles(), 0);
    // A failure code ends the wait silently; a thrown error is reported once, under ExecCmd.
    ASSERT_EQ(world.host.reports().size(), c.reports);
    if (c.reports) {
      EXPECT_EQ(world.host.reports()[0].text, "###U:### ###B:false### ###F:0###ExecCmd");
    }
  }
}

}  // namespace
}  // namespace ovrelt
