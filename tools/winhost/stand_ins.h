#pragma once
// The scenario's desktop programs on a real desktop: copies of the desktop helper under the programs'
// command names, each told its behaviour through a list the helper reads (see desktop_helper.cpp), and
// what the copies saw read back as trace events.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/sim/trace.h"
#include "tools/scenario/scenario.h"

namespace ovrelt::winhost {

// Writes <folder>\programs.txt, copies `helper` as <folder>\<name> (".exe" added to a name without an
// extension, as the system adds it to the command) for each program named without a folder
// and to its own path for one named with a full path (never over a file that is not such a copy), and
// points OVRELT_DESKTOP_PROGRAMS at the list and OVRELT_DESKTOP_LOG at <folder>\log.txt.
// The caller makes <folder> the current folder, which process start-up searches before the system's.
// False with a reason.
bool PlaceStandIns(const simtool::Scenario& scenario, const std::filesystem::path& helper,
                   const std::filesystem::path& folder, std::string* error);

// The microseconds of the one clock that winhost and every stand-in read (QueryPerformanceCounter is the
// same for all processes), so that their lines fall in order even within one millisecond.
std::int64_t Microseconds();

// A trace event with the microsecond it happened at, for the merge.
struct TimedEvent {
  sim::TraceEvent event;
  std::int64_t us = 0;
};

// The log's lines as the simulator traces the same things: windowOpened, windowClosed and setWindowPos.
// Its launch and key lines are left to the control's watcher, which tells them as the control sends them;
// `keysReceived` counts the key messages the stand-ins' windows got. `startUs` is the Microseconds() of the
// trace's time 0.
std::vector<TimedEvent> ReadStandInLog(const std::filesystem::path& folder, std::int64_t startUs,
                                       std::int64_t* keysReceived = nullptr);

// Both traces in order of time. A program's line never goes among the reads of one poll of the control
// (its tick and the reads that follow it): it happened beside the poll, not in it, so it goes before it.
std::vector<sim::TraceEvent> Merge(const std::vector<TimedEvent>& host, const std::vector<TimedEvent>& desktop);

}  // namespace ovrelt::winhost
