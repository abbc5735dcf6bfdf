#pragma once
// Plays a scenario on a simulated world: the host window and desktop, the control created as the container
// creates it, the scenario's events at their times, snapshots drawn as they come.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sim/sim_os.h"
#include "backends/sim/sim_panel.h"
#include "backends/sim/trace.h"
#include "tools/sim/scenario.h"
#include "tools/sim/trace_writer.h"

namespace ovrelt::sim {
class SimWorld;
}

namespace ovrelt::simtool {

// The output folder cannot be made or written.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

using RenderFunction = std::function<bool(sim::SimPanelFactory& panel, float twipsPerPixel, const std::string& pngPath,
                                          std::string* error)>;

// What the command line plugs in; the tests run without a renderer or real fonts.
struct RunHooks {
  RenderFunction render;        // null: snapshots get no picture
  sim::PictureDecoder decoder;  // null: the world's header-only decoder
  sim::TextMeasure measure;     // null: the world's fixed-pitch metric
  std::function<void(std::int64_t now, std::int64_t until)> progress;
  std::function<void()> progressDone;  // the run is over: clear the progress line
  // Tunes the world once it is built from the scenario, before the control is created (tests use it).
  std::function<void(sim::SimWorld& world)> configure;
  // The parts the control is given instead of the world's own panel (a fault-injecting layer in tests).
  std::function<PanelFactory&(sim::SimPanelFactory& panel)> interposePanel;
};

struct SnapshotRecord {
  std::string name;
  std::int64_t t = 0;
  std::string png;             // file name in the output folder; "" when none was drawn
  std::string error;           // why none was drawn
  bool drawFailed = false;     // the renderer was asked and failed (not: no renderer, or no control any more)
  std::size_t traceIndex = 0;  // its event in RunResult::events
};

struct RunResult {
  std::vector<sim::TraceEvent> events;  // everything the world recorded, the scenario's markers included
  std::vector<SnapshotRecord> snapshots;
  std::int64_t virtualTime = 0;
  std::size_t ticks = 0, reports = 0, messages = 0, hostErrors = 0;
  TraceWriteOptions output;  // how any output is to name the file area and hide the login keys
};

// The file name a snapshot's picture gets: its number and its name made safe for a file name.
std::string SnapshotFileName(std::size_t number, const std::string& name);

// Loads the file area's texts (InputError when they are malformed), creates `outDir` (OutputError) and
// plays the scenario to its end. Failures of the control never end the run: they are hostError events.
RunResult RunScenario(const Scenario& scenario, const std::filesystem::path& outDir, const RunHooks& hooks);

}  // namespace ovrelt::simtool
