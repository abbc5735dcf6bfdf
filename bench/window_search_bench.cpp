// The window list as opening and closing use it: a snapshot of the desktop and a title search, with
// titles in several scripts upper-cased by the platform.
#include <benchmark/benchmark.h>

#include <string>

#include "backends/sim/sim_world.h"
#include "src/external/window_list.h"

namespace ovrelt {
namespace {

struct Desktop {
  explicit Desktop(int windows) {
    const char* const titles[] = {"recipe.txt - Notepad", "čtení - Editor", "Zażółć gęślą jaźń", "Настройки линии",
                                  "Ρυθμίσεις γραμμής", "Übersicht - Editor"};
    for (int i = 0; i < windows; ++i) {
      sim::SimWindow w;
      w.title = std::string(titles[i % 6]) + " " + std::to_string(i);
      world.desktop.Open(w);
    }
    host = world.OpenHostWindow();
  }
  sim::SimWorld world;
  Long host = 0;
};

void SnapshotAndSearch(benchmark::State& state) {
  Desktop d(static_cast<int>(state.range(0)));
  Module& m = d.world.module();
  Long found = 0;
  for (auto _ : state) {
    FensterEinlesen(m, d.host);
    benchmark::DoNotOptimize(SucheWindow(m, "*m2-terminal", found));
  }
  state.counters["windows"] = static_cast<double>(m.FensterAnzahl);
}
BENCHMARK(SnapshotAndSearch)->Arg(20)->Arg(1000);

}  // namespace
}  // namespace ovrelt

BENCHMARK_MAIN();
