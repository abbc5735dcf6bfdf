#pragma once
// The scenario's desktop programs on a real desktop: copies of the desktop helper under the programs'
// command names, each told its behaviour through a list the helper reads (see desktop_helper.cpp), and
// what the copies saw read back as trace events.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "backends/sim/trace.h"
#include "tools/sim/scenario.h"

namespace ovrelt::winhost {

// Writes <folder>\programs.txt, copies `helper` as <folder>\<name> for each program named without a folder
// and to its own path for one named with a full path (never over a file that is not such a copy), and
// points OVRELT_DESKTOP_PROGRAMS at the list and OVRELT_DESKTOP_LOG at <folder>\log.txt.
// The caller makes <folder> the current folder, which process start-up searches before the system's.
// False with a reason.
bool PlaceStandIns(const simtool::Scenario& scenario, const std::filesystem::path& helper,
                   const std::filesystem::path& folder, std::string* error);

// The log's lines as the simulator traces the same things: launch, setWindowPos, postMessage, and keys
// (a run of key messages with nothing else between them is one event with their count). `start` is the
// GetTickCount64() of the trace's time 0.
std::vector<sim::TraceEvent> ReadStandInLog(const std::filesystem::path& folder, std::uint64_t start);

// Both traces in order of time; at equal times the desktop's events first.
std::vector<sim::TraceEvent> Merge(std::vector<sim::TraceEvent> host, const std::vector<sim::TraceEvent>& desktop);

}  // namespace ovrelt::winhost
