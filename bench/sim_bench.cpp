// The simulator: a day of virtual time on the example line with random line values and no snapshots,
// and one snapshot of the panel drawn at 1280.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

#include "backends/render/panel_renderer.h"
#include "backends/sim/sim_text.h"
#include "tools/sim/runner.h"
#include "tools/scenario/scenario.h"

namespace ovrelt {
namespace {

constexpr std::int64_t kDay = 24LL * 3600 * 1000;

// The typical event's line, then every 10 s of a day a random step of one of the three machines, hand word
// and acknowledgement; the seed is fixed, so every run plays the same day.
simtool::Scenario RandomDay() {
  simtool::Scenario s = simtool::LoadScenario(OVRELT_EXAMPLE_SCENARIOS "/typical-event.json", sim::SimText::Known);
  s.events.resize(1);  // keep the start, drop the rest
  // Every machine's acknowledgement word exists: the day reads only values, never a failing name.
  for (const char* ack : {"Ch1.M1_T_zyk_allge<.mM1_mw_visubits>", "Ch1.M3_T_zyk_allge<.mM3_mw_visubits>"})
    s.variables.emplace_back(ack, Integer{0});
  std::mt19937 random(13);
  std::uniform_int_distribution<int> machine(1, 3), step(0, 9), hand(0, 3), ack(0, 1);
  std::size_t index = 1;
  for (std::int64_t at = 200; at < kDay; at += 10000) {
    simtool::VariablesAction v;
    v.values.emplace_back("Ch1.T_zyk_linie<.mw_schritt_am>", Integer(1000 * machine(random) + step(random)));
    v.values.emplace_back("Ch1.T_zyk_linie<.mw_handein>", Integer(hand(random) << 8));
    v.values.emplace_back("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>", Integer(ack(random) * 8));
    s.events.push_back({at, index++, v});
  }
  s.until = kDay;
  return s;
}

void SimulatedDay(benchmark::State& state) {
  const simtool::Scenario day = RandomDay();
  const auto out = std::filesystem::temp_directory_path() / "ovrelt-sim-bench";
  double real = 0;
  std::size_t ticks = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    simtool::RunResult r = simtool::RunScenario(day, out, {});
    real += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ticks = r.ticks;
    benchmark::DoNotOptimize(r.events.size());
  }
  std::filesystem::remove_all(out);
  state.counters["virtual/real"] =
      static_cast<double>(kDay) / 1000.0 * static_cast<double>(state.iterations()) / real;
  state.counters["ticks"] = static_cast<double>(ticks);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(SimulatedDay)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void SnapshotAt1280(benchmark::State& state) {
  simtool::Scenario s = simtool::LoadScenario(OVRELT_EXAMPLE_SCENARIOS "/typical-event.json", sim::SimText::Known);
  s.until = 1000;  // the step on the panel
  const auto out = std::filesystem::temp_directory_path() / "ovrelt-snapshot-bench";
  const std::string png = (out / "panel.png").string();
  simtool::RunHooks hooks;
  // The scenario's first snapshot is drawn once by the run; the benchmark draws the same panel again.
  sim::SimPanelFactory* panel = nullptr;
  hooks.render = [&](sim::SimPanelFactory& p, float, const std::string&, std::string*) {
    panel = &p;
    for (auto _ : state) benchmark::DoNotOptimize(render::RenderPanelPng(p, 15, png));
    return true;
  };
  simtool::RunScenario(s, out, hooks);
  std::filesystem::remove_all(out);
  if (!panel) state.SkipWithError("no snapshot was drawn");
}
BENCHMARK(SnapshotAt1280)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ovrelt

BENCHMARK_MAIN();
