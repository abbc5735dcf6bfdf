// The full example procedure replayed once per call that crosses a port, with exactly that call failing.
// OVRELT_FAULT_STRIDE=1 replays every call; by default every 13th, so that the suite stays quick.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <vector>
#include <memory>
#include <string>

#include "backends/sim/sim_world.h"
#include "tests/sim/file_area_fixture.h"
#include "tests/support/fault_ports.h"
#include "tools/sim/runner.h"
#include "tools/scenario/scenario.h"

namespace ovrelt::simtool {
namespace {

using faults::FaultPlan;

constexpr std::uint64_t kDefaultStride = 13;

// The procedures that report a failure under their own name.
const std::set<std::string> kProcedures = {
    "AktuelleMaschine", "BackColor",          "ExecCmd",        "ExternSchliessen",       "ExternÖffnen",
    "FensterEinlesen",  "FunktionAusgeführt", "HandOkErlaubt",  "HoleAufloesung",         "HoleOCXNamen",
    "KeysResetten",     "KeysSenden",         "KorrekturTwipPix", "LoadIniBoolean",       "LoadIniInteger",
    "LoadIniString",    "PosObjekt",          "SchrittFunkKey_MouseUp", "SchrittOkKey_MouseUp", "SchrittTextAnzeigen",
    "SchritteAnzeigen", "Start",              "SucheWindow",    "Timer_Timer",            "UserControl_Initialize",
    "UserControl_Terminate", "WerteLesen"};
// Failures that the control leaves unreported on purpose: closing the report object as the instance ends.
const std::set<std::string> kSilent = {"ErrorReportObject.CloseMe"};

struct Outcome {
  RunResult result;
  std::int64_t faultAt = -1;  // virtual time of the failed call
  std::string failedCall;
  std::vector<std::string> injectedReports;  // the procedure each report of the injected failure names
  std::vector<std::string> injectedHostErrors;  // the call into the control each one ended
  std::size_t ticksAfterFault = 0;
};

Outcome Play(const Scenario& scenario, const std::filesystem::path& out, FaultPlan& plan) {
  Outcome o;
  std::unique_ptr<faults::FaultyPlatform> ports;
  std::unique_ptr<faults::FaultyPanel> parts;
  RunHooks hooks;
  hooks.keepTrace = true;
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
    const bool injected = e.fields.dump().find(faults::kInjectedDescription) != std::string::npos;
    if (e.ev == "report" && injected) {
      const std::string text = e.fields["text"].get<std::string>();
      o.injectedReports.push_back(text.substr(text.rfind("###") + 3));
    }
    if (e.ev == "hostError" && injected) o.injectedHostErrors.push_back(e.fields["during"].get<std::string>());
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
  Scenario scenario =
      LoadScenario(std::string(OVRELT_SOURCE_DIR) + "/examples/scenarios/full-procedure.json", sim::SimText::Known);
  // The host asks for the step text once while machine 1's first step is shown: that setter hands its
  // failure back to the caller instead of reporting it.
  scenario.events.push_back({1700, scenario.events.size(), SetAction{{{"KopfzeileGedrueckt", -1}}}});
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
  std::map<std::string, std::size_t> shownBy;  // how each failure surfaced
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
    for (const auto& procedure : o.injectedReports) {
      EXPECT_TRUE(kProcedures.count(procedure)) << "reported under " << procedure;
      ok = ok && kProcedures.count(procedure);
    }
    const std::size_t messages = o.result.messages - std::min(o.result.messages, clean.result.messages);
    std::string how;
    const std::size_t hostErrors = o.injectedHostErrors.size();
    if (o.injectedReports.size() == 1 && hostErrors == 0) {
      how = "one report";
    } else if (o.injectedReports.empty() && hostErrors == 0 && messages == 1) {
      how = "the picture message";
    } else if (o.injectedReports.empty() && hostErrors == 1 && o.injectedHostErrors[0] == "KopfzeileGedrueckt") {
      how = "an error to the caller of KopfzeileGedrueckt";
    } else if (o.injectedReports.empty() && hostErrors == 0 && messages == 0) {
      how = "nothing";
    } else {
      how = std::to_string(o.injectedReports.size()) + " reports, " + std::to_string(hostErrors) +
            " host errors, " + std::to_string(messages) + " messages";
    }
    ++shownBy[how];
    const bool silent = how == "nothing";
    const bool expectSilent = kSilent.count(call) > 0;
    EXPECT_EQ(silent, expectSilent) << "the failure surfaced as " << how;
    ok = ok && silent == expectSilent && (how == "one report" || how == "the picture message" ||
                                          how == "an error to the caller of KopfzeileGedrueckt" || silent);
    if (ok) ++survived;
  }
  std::cout << "fault injection: " << calls << " port calls, " << runs << " runs (every " << stride
            << "), " << survived << " survived\n";
  for (const auto& [how, count] : shownBy) std::cout << "  " << how << ": " << count << "\n";
  EXPECT_EQ(survived, runs);
}

}  // namespace
}  // namespace ovrelt::simtool
