#pragma once
// Plays a scenario on a simulated world: the host window and desktop, the control created as the container
// creates it, the scenario's events at their times, snapshots drawn as they come.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/sim/sim_os.h"
#include "backends/sim/sim_panel.h"
#include "backends/sim/trace.h"
#include "tools/scenario/output_folder.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/run_result.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::sim {
class SimWorld;
}

namespace ovrelt::simtool {

// The output folder cannot be made or written.
struct OutputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Gets a run's output as it happens, so that a long run keeps none of it (the command line writes
// trace.jsonl and index.html from it).
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  // The output folder exists and is held; `output` says how any output names the file area and hides the
  // login keys.
  virtual void Begin(const TraceWriteOptions& output, const OutputFolder& folder) = 0;
  // Every event the world records, once, in order, when nothing can change it any more.
  virtual void Event(const sim::TraceEvent& event) = 0;
  // Every event before the snapshot has been handed on; the snapshot's own event comes next.
  virtual void Snapshot(const SnapshotRecord& snapshot) = 0;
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
  RunObserver* observer = nullptr;
  bool keepTrace = false;  // RunResult::events gets the whole trace (tests); otherwise it stays empty
};

class Container;

// Thrown from the control's own message loop when the clock's deadline has passed: nothing in the control
// or its container takes it, and it unwinds the call the control is still inside.
struct StillInCall {};

// The simulated world with the control in its container, and the scenario's actions performed on it.
// `run` and `serve` both play on it, so that a session serve saved plays back to the same trace.
class Stage {
 public:
  // Builds the world as the scenario describes it (screen, texts, variables, programs, code pages); nothing
  // happens in it yet. `languageTexts` are the file area's, the scenario's own texts go over them.
  Stage(const Scenario& scenario, const std::filesystem::path& fileArea,
        const std::map<std::string, std::string>& languageTexts, OutputFolder out, const RunHooks& hooks);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // After RunHooks::configure: the host's window and the scenario's windows open, the control is created.
  void Start();
  // One action of the scenario, now.
  void Perform(const ScenarioEvent& event);
  // The container closes, as a host's does when it ends: the control terminates
  // (once) and what it does then is part of the run.
  void End();

  sim::SimWorld& world() { return *world_; }
  sim::SimPanelFactory& panel() { return *panel_; }
  // The control is there and not being destroyed.
  bool alive() const;
  // The window of the host, which only the host's own end closes.
  Long hostWindow() const { return hostWindow_; }

  // A snapshot's record, before its event is added to the trace.
  std::function<void(const SnapshotRecord&)> onSnapshot;

 private:
  void Mark(const ScenarioEvent& e, nlohmann::json detail);
  void Snapshot(const std::string& name);

  const Scenario& scenario_;
  OutputFolder out_;
  const RunHooks& hooks_;
  std::size_t snapshots_ = 0;
  std::unique_ptr<TempFolder> pictures_;  // where pictures are drawn before they are moved into place
  Long hostWindow_ = 0;
  // The control before its panel, the panel before the world whose clock its timer uses.
  std::unique_ptr<sim::SimWorld> world_;
  std::unique_ptr<sim::SimPanelFactory> panel_;
  std::unique_ptr<Container> container_;
};

// Loads the file area's texts (InputError when they are malformed), creates and holds `outDir`
// (OutputError) and plays the scenario to its end. Failures of the control never end the run: they are hostError
// events. Running out of memory does: std::bad_alloc.
RunResult RunScenario(const Scenario& scenario, const std::filesystem::path& outDir, const RunHooks& hooks);

}  // namespace ovrelt::simtool
