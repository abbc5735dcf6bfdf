// The control's hot path: the half-second refresh on an unchanged step, and breaking a long step text.
#include <benchmark/benchmark.h>

#include "backends/sim/sim_world.h"
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"

namespace ovrelt {
namespace {

struct Line {
  Line() {
    world.variables.Set(kVarAufloesung, Integer{1280});
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_2>", "M2");
    world.variables.Set(kVarSchrittAm, Integer{2003});
    world.variables.Set(kVarHandEin, Integer{0x101});
    for (const char* v : {kVarSchrittCustomer, kVarFunktion, kVarHandEin2}) world.variables.Set(v, Integer{0});
    world.variables.Set(QuittungsVariable("M2"), Integer{0});
    panel = world.NewPanel();
    control = std::make_unique<Schrittleiste>(world.module(), *panel);
    control->WerteLesen();
  }
  sim::SimWorld world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> control;
};

void UnchangedRefresh(benchmark::State& state) {
  Line line;
  for (auto _ : state) line.control->WerteLesen();
  state.counters["reads/refresh"] =
      static_cast<double>(line.world.trace.Count("read")) / static_cast<double>(state.iterations() + 1);
}
BENCHMARK(UnchangedRefresh);

void BreakLongStepText(benchmark::State& state) {
  Line line;
  const std::string text =
      "12:Log in on the terminal of the winder, load the new format and restart the drive after the check";
  for (auto _ : state) line.control->SchrittTextAnzeigen(text);
}
BENCHMARK(BreakLongStepText);

}  // namespace
}  // namespace ovrelt

BENCHMARK_MAIN();
