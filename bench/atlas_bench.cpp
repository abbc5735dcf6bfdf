// The atlas of a large line: 5 machines x 67 steps x 3 widths, 1,005 panels drawn and written, on every
// core; and a third of it, so that the peak memory of the two shows it does not grow with the panels. The
// atlas and check of a definitions file of many sections.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sim/atlas.h"
#include "tools/sim/check.h"

namespace ovrelt {
namespace {

namespace fs = std::filesystem;

constexpr int kMachines = 5;
constexpr int kAllSteps = 67;

// The example line's pictures and definitions, five machines, and a step text for each step of each.
fs::path LargeLine(int steps) {
  const fs::path area = fs::temp_directory_path() / ("ovrelt-atlas-bench-" + std::to_string(steps));
  fs::remove_all(area);
  fs::create_directories(area / "Texts");
  fs::copy(OVRELT_EXAMPLE_LINE "/Standard", area / "Standard", fs::copy_options::recursive);
  fs::copy(OVRELT_EXAMPLE_LINE "/Symbols", area / "Symbols", fs::copy_options::recursive);
  fs::copy(OVRELT_EXAMPLE_LINE "/MaterialChange", area / "MaterialChange", fs::copy_options::recursive);
  for (int m = 4; m <= kMachines; ++m)
    for (const char* width : {"800", "1024", "1280"})
      fs::copy_file(area / "Standard" / ("MachineSymbol_M1_" + std::string(width) + ".gif"),
                    area / "Standard" / ("MachineSymbol_M" + std::to_string(m) + "_" + width + ".gif"));
  const std::string words[] = {"Check", "the", "screw", "and", "purge", "melt", "through", "recipe", "nozzle"};
  std::ofstream texts(area / "Texts" / "en.json");
  texts << "{";
  for (int m = 1; m <= kMachines; ++m)
    for (int s = 1; s <= steps; ++s) {
      std::string text;
      for (int w = 0; w < 3 + (s * 7 + m) % 12; ++w) text += (w ? " " : "") + words[(s + w * m) % 9];
      texts << (m == 1 && s == 1 ? "" : ",\n") << "\"@MaterialChange.M" << m << "." << s << "\": \"" << text << "\"";
    }
  texts << "}\n";
  return area;
}

void AtlasOfALargeLine(benchmark::State& state) {
  const int steps = static_cast<int>(state.range(0));
  const fs::path area = LargeLine(steps);
  simtool::AtlasOptions options;
  options.fileArea = area;
  options.outDir = area / "atlas";
  std::size_t panels = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    simtool::Atlas atlas = simtool::MakeAtlas(options);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    panels = 0;
    for (const auto& c : atlas.cells) panels += c.png.empty() ? 0 : 1;
  }
  fs::remove_all(area);
  state.counters["panels"] = static_cast<double>(panels);
  state.counters["panels/s"] =
      benchmark::Counter(static_cast<double>(panels), benchmark::Counter::kIsIterationInvariantRate);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
// The small one first: peak memory only grows, so the large one's peak shows what it adds.
BENCHMARK(AtlasOfALargeLine)
    ->Arg(kAllSteps / 3)
    ->Arg(kAllSteps)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseManualTime();

// A definitions file of 100,000 sections under one panel: the atlas reads each section once, so it costs
// what check's reading of the same file costs, not a search of the sections before it for each.
fs::path ManySections(int sections) {
  const fs::path area = fs::temp_directory_path() / ("ovrelt-atlas-sections-" + std::to_string(sections));
  fs::remove_all(area);
  fs::create_directories(area / "Texts");
  fs::copy(OVRELT_EXAMPLE_LINE "/Standard", area / "Standard", fs::copy_options::recursive);
  fs::create_directories(area / "MaterialChange");
  std::ofstream defs(area / "MaterialChange" / "MaterialChange.dat");
  for (int s = 0; s < sections; ++s) defs << "[S" << s << "_Function_1]\nProgram=tool.exe\n";
  std::ofstream(area / "Texts" / "en.json") << R"({"@MaterialChange.M1.1": "Heat up"})";
  return area;
}

void AtlasOfManyDefinitionSections(benchmark::State& state) {
  const fs::path area = ManySections(static_cast<int>(state.range(0)));
  simtool::AtlasOptions options;
  options.fileArea = area;
  options.outDir = area / "atlas";
  options.machines = {"M1"};
  options.resolutions = {800};
  for (auto _ : state) benchmark::DoNotOptimize(simtool::MakeAtlas(options).cells.size());
  fs::remove_all(area);
}
BENCHMARK(AtlasOfManyDefinitionSections)->Arg(25000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

// check of the same file area, for comparison: the atlas runs it too.
void CheckOfManyDefinitionSections(benchmark::State& state) {
  const fs::path area = ManySections(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(simtool::CheckFileArea(area, nullptr).size());
  fs::remove_all(area);
}
BENCHMARK(CheckOfManyDefinitionSections)->Arg(25000)->Arg(100000)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace ovrelt

BENCHMARK_MAIN();
