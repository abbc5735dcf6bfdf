#pragma once
// What a run gives, in either world: its events, its snapshots (their pictures' file names too), its
// figures and how its outputs name things; the trace writer and the storyboard write it out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/sim/trace.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {

struct SnapshotRecord {
  std::string name;
  std::int64_t t = 0;
  std::string png;             // file name in the output folder; "" when none was drawn
  std::string error;           // why none was drawn
  bool drawFailed = false;     // the renderer was asked and failed (not: no renderer, or no control any more)
  std::size_t traceIndex = 0;  // the number of its event in the trace
};

struct RunResult {
  // Everything the world recorded, the scenario's markers included: only with the simulator's RunHooks::keepTrace.
  std::vector<sim::TraceEvent> events;
  std::vector<SnapshotRecord> snapshots;
  std::int64_t virtualTime = 0;
  std::size_t ticks = 0, reports = 0, messages = 0, hostErrors = 0;
  // The end came while the control was still inside a call (a wait without end time, say): the run stopped
  // there and the container was not closed.
  bool endedInCall = false;
  // The scenario's language file when the file area lacks it ("Texts/fr.json"): every step shows its key.
  std::string missingLanguageFile;
  TraceWriteOptions output;  // how any output is to name the file area and hide the login keys
};

// How the outputs of a run of `scenario` name its file area (as the scenario writes it, so that they compare
// across machines) and which login keys they hide.
TraceWriteOptions RunOutputOptions(const Scenario& scenario);
// The same for a run whose control works on another folder holding the file area (a private copy).
TraceWriteOptions RunOutputOptions(const Scenario& scenario, const std::filesystem::path& area);

// What either tool says of a run whose end found the control inside a call that did not return in time.
std::string EndedInCallMessage(const Scenario& scenario);

// The file name a snapshot's picture gets: its number and its name made safe for a file name.
std::string SnapshotFileName(std::size_t number, const std::string& name);

}  // namespace ovrelt::simtool
