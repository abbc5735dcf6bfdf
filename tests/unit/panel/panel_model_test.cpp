// The panel model's timer on the simulated clock: an enable that changes nothing leaves the next tick where
// it was; only an enable after a disable counts the interval anew.
#include "backends/panel/panel_model.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "backends/sim/sim_world.h"

namespace ovrelt::panel {
namespace {

TEST(TimerModel, AnEnableThatChangesNothingKeepsTheNextTick) {
  struct Write {
    std::int64_t at;
    Boolean enabled;
  };
  constexpr Boolean kOtherTrue = 1;  // the host may pass any value but 0 for True
  const struct {
    const char* what;
    std::vector<Write> writes;
    std::vector<std::int64_t> ticks;
  } cases[] = {
      {"enabled once", {{0, True}}, {500, 1000, 1500, 2000}},
      {"enabled again while it runs", {{0, True}, {200, True}}, {500, 1000, 1500, 2000}},
      {"enabled again with another true value", {{0, True}, {200, kOtherTrue}}, {500, 1000, 1500, 2000}},
      {"enabled twice at once and again after a tick", {{0, True}, {0, True}, {700, True}}, {500, 1000, 1500, 2000}},
      {"disabled while it is off, then enabled", {{0, False}, {100, True}}, {600, 1100, 1600}},
      {"disabled and enabled again", {{0, True}, {200, False}, {300, True}}, {800, 1300, 1800}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sim::SimWorld world;
    std::unique_ptr<sim::SimPanelFactory> panel = world.NewPanel();
    TimerControl& timer = panel->CreateTimer("Timer");
    timer.SetInterval(500);
    for (const Write& w : c.writes) {
      world.clock.FastForwardBy(w.at - world.clock.Now());
      timer.SetEnabled(w.enabled);
    }
    world.clock.FastForwardBy(2000 - world.clock.Now());
    std::vector<std::int64_t> ticks;
    for (const auto& e : world.trace.Of("tick")) ticks.push_back(e.t);
    EXPECT_EQ(ticks, c.ticks);
  }
}

}  // namespace
}  // namespace ovrelt::panel
