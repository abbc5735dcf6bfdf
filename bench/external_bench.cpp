// The external-application side: a 64-character login typed, and the definitions file of the example
// line read through the profile reader as opening a function reads it.
#include <benchmark/benchmark.h>

#include <string>

#include "backends/sim/sim_world.h"
#include "bench/alloc_count.h"
#include "src/external/external_function.h"
#include "src/external/keystrokes.h"
#include "src/external/profile_readers.h"

namespace ovrelt {
namespace {

void SendLogin64(benchmark::State& state) {
  sim::SimWorld world;
  world.trace.SetRecording(false);
  Module& m = world.module();
  std::string login = "operator{TAB}";
  while (login.size() < 57) login += "Ab-3xY";
  login.resize(57);
  login += "{ENTER}";  // 64 characters in all
  const auto before = bench::Allocations();
  for (auto _ : state) {
    KeysSenden(m, login);
    world.keyboard.ClearEvents();
  }
  state.counters["chars"] = static_cast<double>(login.size());
  state.counters["allocs/iter"] =
      static_cast<double>(bench::Allocations() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(SendLogin64);

// Every entry the opening of M2's function 2 asks for, from the example line's file.
void ReadDefinitions(benchmark::State& state) {
  sim::SimWorld world(OVRELT_EXAMPLE_LINE);
  world.trace.SetRecording(false);
  Module& m = world.module();
  const char* const entries[] = {"Program",       "Parameter",  "SymbolName", "RemoteDeskTop", "WindowName",
                                 "WindowName2",   "LoginKey",   "PosMode",    "EndWindowName", "EndWindowName2",
                                 "WaitBeforeLogin", "EndMode", "EndTime"};
  for (auto _ : state)
    for (const char* e : entries)
      benchmark::DoNotOptimize(LoadIniString(m, "M2_Function_2", e, kDefinitionsFile, True, False));
  state.counters["entries"] = static_cast<double>(std::size(entries));
}
BENCHMARK(ReadDefinitions);

}  // namespace
}  // namespace ovrelt

BENCHMARK_MAIN();
