// The full example procedure replayed once per call that crosses a port, with exactly that call failing.
// OVRELT_FAULT_STRIDE=1 replays every call; by default every 13th, so that the suite stays quick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>

#include "backends/sim/sim_world.h"
#include "tests/sim/file_area_fixture.h"
#include "tests/support/fault_ports.h"
#include "tools/sim/runner.h"
#include "tools/sim/scenario.h"

namespace ovrelt::simtool {
namespace {

using faults::FaultPlan;

constexpr std::uint64_t kDefaultStride = 13;

struct Outcome {
  RunResult result;
  std::int64_t faultAt = -1;  // virtual time of the failed call
  std::string failedCall;
  std::size_t injectedReports = 0, injectedHostErrors = 0;
  std::size_t ticksAfterFault = 0;
};

Outcome Play(const Scenario& scenario, const std::filesystem::path& out, FaultPlan& plan) {
  Outcome o;
  std::unique_ptr<faults::FaultyPlatform> ports;
  std::unique_ptr<faults::FaultyPanel> parts;
  RunHooks hooks;
  hooks.configure = [&](sim::SimWorld& w) {
    plan.SetClock([&w] { return w.clock.Now(); });
    w.interposePorts = [&](const Platform& p) {
      ports = std::make_unique<faults::FaultyPlatform>(plan, p);
      return ports->ports();
    };
  };
  hooks.interposePanel = [&](sim::SimPanelFactory& panel) -> PanelFactory& {
    parts = std::make_unique<faults::FaultyPanel>(plan, panel);
    return *parts;
  };
  o.result = RunScenario(scenario, out, hooks);
  o.failedCall = plan.failedCall();
  o.faultAt = plan.failedAt();
  for (const auto& e : o.result.events) {
    const std::string dump = e.fields.dump();
    const bool injected = dump.find(faults::kInjectedDescription) != std::string::npos;
    if (e.ev == "report" && injected) ++o.injectedReports;
    if (e.ev == "hostError" && injected) ++o.injectedHostErrors;
    if (e.ev == "tick" && plan.fired() && e.t > o.faultAt) ++o.ticksAfterFault;
  }
  return o;
}

std::size_t TicksAfter(const RunResult& r, std::int64_t t) {
  std::size_t n = 0;
  for (const auto& e : r.events)
    if (e.ev == "tick" && e.t > t) ++n;
  return n;
}

TEST(FaultInjection, EveryPortCallOfTheFullProcedureMayFailOnce) {
  const Scenario scenario = LoadScenario(std::string(OVRELT_SOURCE_DIR) + "/examples/scenarios/full-procedure.json");
  testing::TempFolder dir;

  FaultPlan counting;
  counting.Record();
  const Outcome clean = Play(scenario, dir.path() / "clean", counting);
  const std::uint64_t calls = counting.calls();
  ASSERT_GT(calls, 1000u) << "the procedure crosses the ports far more often";
  ASSERT_EQ(clean.result.hostErrors, 0u);

  std::uint64_t stride = kDefaultStride;
  if (const char* s = std::getenv("OVRELT_FAULT_STRIDE")) stride = std::max<std::uint64_t>(1, std::strtoull(s, nullptr, 10));

  std::uint64_t runs = 0, survived = 0;
  std::map<std::string, std::size_t> silent;  // calls whose failure no report, message or host error shows
  for (std::uint64_t n = 1; n <= calls; n += stride) {
    FaultPlan plan(n);
    const Outcome o = Play(scenario, dir.path() / "run", plan);
    ++runs;
    const std::string& call = counting.names()[n - 1];
    SCOPED_TRACE("call " + std::to_string(n) + ": " + call);
    ASSERT_EQ(o.failedCall, call) << "the replay crossed the ports in another order";
    bool ok = o.result.virtualTime == scenario.until;
    EXPECT_TRUE(ok) << "the run did not finish";
    // Refreshing goes on wherever it went on in the clean run after that moment.
    if (TicksAfter(clean.result, o.faultAt) > 0) {
      EXPECT_GT(o.ticksAfterFault, 0u) << "no refresh after the fault at " << o.faultAt;
      ok = ok && o.ticksAfterFault > 0;
    }
    EXPECT_LE(o.injectedReports, 1u) << "one failure, one report";
    ok = ok && o.injectedReports <= 1;
    const bool shown = o.injectedReports + o.injectedHostErrors > 0 || o.result.messages > clean.result.messages;
    if (!shown) ++silent[call];
    if (ok) ++survived;
  }
  std::cout << "fault injection: " << calls << " port calls, " << runs << " runs (every " << stride
            << "), " << survived << " survived\n";
  for (const auto& [call, count] : silent) std::cout << "  silent: " << call << " x" << count << "\n";
  EXPECT_EQ(survived, runs);
}

}  // namespace
}  // namespace ovrelt::simtool
