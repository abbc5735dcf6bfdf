// The virtual clock's order of tasks, above all around a task cancelled and scheduled again at once.
#include "backends/sim/sim_clock.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovrelt::sim {
namespace {

// A clock and the tasks it ran, in order.
struct Clock {
  std::function<void()> Note(std::string what) {
    return [this, what] { ran.push_back(what); };
  }
  SimClock clock;
  std::vector<std::string> ran;
};

// A timer disabled and enabled again within one tick runs where a task scheduled anew would: after what
// was scheduled before it for the same time, before what comes after.
TEST(SimClockTest, ATaskCancelledAndScheduledAgainRunsWhereANewOneWould) {
  struct Case {
    bool otherBetween;  // a task for the same time scheduled between the cancel and the new schedule
    std::vector<std::string> order;
  };
  for (const Case& c :
       {Case{false, {"before", "timer again", "after"}}, Case{true, {"before", "between", "timer again", "after"}}}) {
    Clock w;
    auto& clock = w.clock;
    auto Note = [&](std::string what) { return w.Note(std::move(what)); };
    clock.ScheduleAt(100, Note("before"));
    const auto timer = clock.ScheduleAt(100, Note("timer"));
    clock.Cancel(timer);
    if (c.otherBetween) clock.ScheduleAt(100, Note("between"));
    clock.ScheduleAt(100, Note("timer again"));
    clock.ScheduleAt(100, Note("after"));
    clock.FastForwardTo(100);
    EXPECT_EQ(w.ran, c.order) << "other task between: " << c.otherBetween;
  }
}

TEST(SimClockTest, ACancelledTaskNeverRunsNorCountsAsPending) {
  Clock w;
  auto& clock = w.clock;
  auto& ran = w.ran;
  auto Note = [&](std::string what) { return w.Note(std::move(what)); };
  clock.ScheduleAt(80, Note("later"));
  const auto cancelled = clock.ScheduleAt(50, Note("cancelled"));
  clock.Cancel(cancelled);
  ASSERT_TRUE(clock.HasPending());
  EXPECT_EQ(clock.NextDue(), 80);
  clock.FastForwardTo(60);
  EXPECT_EQ(clock.Now(), 60) << "time stops where it was sent, not at the cancelled task";
  EXPECT_TRUE(ran.empty());
  clock.FastForwardTo(100);
  EXPECT_EQ(ran, std::vector<std::string>{"later"});
  EXPECT_FALSE(clock.HasPending());
}

// A message loop runs only what was due when it began; a task cancelled and scheduled again from inside it
// waits for the next loop, as a new task would, and one cancelled from inside it does not run at all.
TEST(SimClockTest, InsideAMessageLoopACancelledTaskWaitsForTheNextLoopOrDoesNotRun) {
  for (bool again : {true, false}) {
    Clock w;
    auto& clock = w.clock;
    auto& ran = w.ran;
    auto Note = [&](std::string what) { return w.Note(std::move(what)); };
    SimClock::TaskId second = 0;
    clock.ScheduleAt(0, [&] {
      ran.push_back("first");
      clock.Cancel(second);
      if (again) clock.ScheduleAt(0, Note("second again"));
    });
    second = clock.ScheduleAt(0, Note("second"));
    clock.DoEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"first"}) << "again: " << again;
    clock.DoEvents();
    const std::vector<std::string> expected =
        again ? std::vector<std::string>{"first", "second again"} : std::vector<std::string>{"first"};
    EXPECT_EQ(ran, expected) << "again: " << again;
  }
}

}  // namespace
}  // namespace ovrelt::sim

namespace ovrelt::sim {
namespace {

// Another program goes on while the control's thread sleeps: its doings run in the sleep, each at its time;
// what needs the thread's message loop waits for the next one.
TEST(SimClockTest, OtherProgramsGoOnWhileTheThreadSleeps) {
  Clock c;
  std::vector<std::int64_t> at;
  c.clock.ScheduleBesideAt(30, [&] {
    c.ran.push_back("window goes");
    at.push_back(c.clock.Now());
  });
  c.clock.ScheduleAt(20, c.Note("tick"));
  c.clock.ScheduleBesideAt(150, c.Note("too late for this sleep"));
  c.clock.Sleep(100);
  EXPECT_EQ(c.clock.Now(), 100);
  EXPECT_EQ(c.ran, std::vector<std::string>{"window goes"});
  EXPECT_EQ(at, std::vector<std::int64_t>{30});
  c.clock.DoEvents();
  EXPECT_EQ(c.ran, (std::vector<std::string>{"window goes", "tick"}));
  c.clock.Sleep(50);
  EXPECT_EQ(c.ran.back(), "too late for this sleep");
}

}  // namespace
}  // namespace ovrelt::sim
