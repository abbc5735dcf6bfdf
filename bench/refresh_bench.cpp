// The control's hot path: the half-second tick on an unchanged step, measured against its floor (the six
// variable reads the tick cannot avoid, through the same ports), and what a step change and a long step
// text cost. `--callgrind=CASE --count=N` runs one case N times outside the benchmark loop, for
// callgrind's instruction counts (scripts/bench).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/sim/sim_world.h"
#include "bench/alloc_count.h"
#include "bench/floor_reporter.h"
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"

namespace ovrelt {
namespace {

// The example line's file area, so that a step change loads real pictures.
struct Line {
  explicit Line(bool recording, Integer handEin = 0x101) : world(OVRELT_EXAMPLE_LINE) {
    world.variables.Set(kVarAufloesung, Integer{1280});
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_1>", std::string("M1"));
    world.variables.Set("parameter<.maschinenbez_2>", std::string("M2"));
    world.variables.Set(kVarSchrittAm, Integer{2003});
    world.variables.Set(kVarHandEin, handEin);
    for (const char* v : {kVarSchrittCustomer, kVarFunktion, kVarHandEin2}) world.variables.Set(v, Integer{0});
    world.variables.Set(QuittungsVariable("M1"), Integer{0});
    world.variables.Set(QuittungsVariable("M2"), Integer{0});
    world.texts["@MaterialChange.M2.3"] = "Heat the mould";
    world.texts["@MaterialChange.M2.4"] = "Fill";
    world.texts["@MaterialChange.M1.5"] = "Check the drive";
    panel = world.NewPanel();
    control = std::make_unique<Schrittleiste>(world.module(), *panel);
    control->start(True);
    world.trace.SetRecording(recording);
    // The names the floor reads are built before it is measured: the floor is the port work alone.
    for (const char* v : {kVarSchrittAm, kVarHandEin, kVarSchrittCustomer, kVarFunktion, kVarHandEin2})
      names.emplace_back(v);
    names.push_back(QuittungsVariable("M2"));
  }
  ~Line() { control.reset(); }

  sim::SimWorld world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> control;
  std::vector<std::string> names;
  int steps = 0;
};

void ReadSix(Line& line) {
  VariableServer& vars = line.world.module().Variables();
  for (const std::string& name : line.names) benchmark::DoNotOptimize(vars.ReadVariable(name));
}

// The controller moves between a step of M2 and one of M1: other machine symbol, text and symbol row.
void StepChange(Line& line) {
  line.world.variables.Set(kVarSchrittAm, static_cast<Integer>((++line.steps & 1) ? 1005 : 2004));
  line.control->WerteLesen();
}

struct Case {
  const char* name;
  Integer handEin;
  std::function<void(Line&)> run;
};

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"Floor", 0x101, ReadSix},
      // The refresh the tick runs, and the tick as the host delivers it (timer off, refresh, timer on).
      {"UnchangedRefresh", 0x101, [](Line& l) { l.control->WerteLesen(); }},
      {"UnchangedTick", 0x101, [](Line& l) { l.control->Timer_Timer(); }},
      // A hand-input word of 0 redoes layout and colour on every pass.
      {"UnchangedTickHandEin0", 0, [](Line& l) { l.control->Timer_Timer(); }},
      {"StepChange", 0x101, StepChange},
  };
  return cases;
}

void RunCase(benchmark::State& state, const Case& c) {
  Line line(state.range(0) != 0, c.handEin);
  const auto before = bench::Allocations();
  for (auto _ : state) c.run(line);
  state.counters["allocs/iter"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
}

void BreakLongStepText(benchmark::State& state) {
  Line line(false);
  std::string text = "12:";
  while (text.size() < 200) text += "Log in on the terminal of the winder, load the new format and restart. ";
  text.resize(200);
  const auto before = bench::Allocations();
  for (auto _ : state) line.control->SchrittTextAnzeigen(text);
  state.counters["allocs/iter"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BreakLongStepText);

// Outside the benchmark loop: one function for callgrind to collect, N calls of one case.
[[gnu::noinline]] void CallgrindMeasured(const Case& c, Line& line, long count) {
  for (long i = 0; i < count; ++i) c.run(line);
}

int Callgrind(const std::string& which, long count) {
  const std::size_t slash = which.find('/');
  const std::string name = which.substr(0, slash);
  const bool recording = slash != std::string::npos && which.substr(slash + 1) == "1";
  for (const Case& c : Cases()) {
    if (name != c.name) continue;
    Line line(recording, c.handEin);
    c.run(line);  // first use: the host objects exist before counting starts
    const auto before = bench::Allocations();
    CallgrindMeasured(c, line, count);
    std::printf("%s: %ld calls, %.2f allocations per call\n", which.c_str(), count,
                static_cast<double>(bench::Allocations() - before) / static_cast<double>(count));
    return 0;
  }
  std::fprintf(stderr, "unknown case %s\n", which.c_str());
  return 2;
}

}  // namespace
}  // namespace ovrelt

int main(int argc, char** argv) {
  using namespace ovrelt;
  std::string callgrind;
  long count = 1000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--callgrind=", 12) == 0) callgrind = argv[i] + 12;
    if (std::strncmp(argv[i], "--count=", 8) == 0) count = std::atol(argv[i] + 8);
  }
  if (!callgrind.empty()) return Callgrind(callgrind, count);

  for (const Case& c : Cases())
    benchmark::RegisterBenchmark(c.name, [&c](benchmark::State& s) { RunCase(s, c); })
        ->ArgName("recording")
        ->Arg(0)
        ->Arg(1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::FloorReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
