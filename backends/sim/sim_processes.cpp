// Implements ProcessLauncher for the simulated desktop.
#include "backends/sim/sim_processes.h"

#include "backends/portable/command_line.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::sim {

// Yields "" when no key matches, and the caller's lookup of that then ends at programs.end()
// unless a program is keyed by "".
std::string FindProgram(const std::map<std::string, SimProgram>& programs, const std::string& commandLine) {
  std::vector<std::string> keys;
  for (const auto& [key, program] : programs) keys.push_back(key);
  return portable::FindProgram(keys, commandLine);
}

bool SimProcesses::CreateProcessA(const std::string& commandLine, bool, Long, const StartupInfo& startup,
                                  ProcessInformation& info) {
  auto it = programs.find(FindProgram(programs, commandLine));
  // Traced before the failure return, so a launch of an unknown program is recorded too, with ok
  // false. With both flags set, posMode is 2: size takes precedence over position.
  trace_.Add("launch", {{"cmdline", commandLine},
                        {"posMode", (startup.dwFlags & STARTF_USESIZE) ? 2 : (startup.dwFlags & STARTF_USEPOSITION) ? 1 : 0},
                        {"x", startup.dwX},
                        {"y", startup.dwY},
                        {"width", startup.dwXSize},
                        {"height", startup.dwYSize},
                        {"ok", it != programs.end()}});
  if (it == programs.end()) return false;
  // A copy, because the window tasks below run later on the clock and must not depend on the entry
  // in `programs` staying as it is.
  const SimProgram program = it->second;
  // Read without advancing; hProcess below takes this same value, which keeps the caller's handle
  // equal to the key in running_. From 0x400, the first process gets 0x400, its thread 0x401 and
  // the next process 0x402.
  const Long process = nextHandle_;
  Running& run = running_[process];
  run.program = it->first;
  run.commandLine = commandLine;
  run.startedAt = clock_.Now();
  run.endsAfterMs = program.endsAfterMs;
  run.windowsExpected = (program.title.empty() ? 0 : 1) + (!program.secondTitle.empty() && program.secondAfterMs >= 0);
  run.failingWaits = program.failingWaits;
  run.failingWaitsThrow = program.failingWaitsThrow;
  // The start-up position and size are the system's for the program's first window only.
  auto openWindow = [this, startup, program, process](const std::string& title, bool minimized, bool first) {
    // The process may have been ended between scheduling and now; its window must then not appear.
    if (auto r = running_.find(process); r != running_.end() && r->second.ended) return;
    SimWindow w;
    w.title = title;
    w.rect = program.rect;
    // Moves the window but keeps its size: a rect of 0,0,800,600 started at 100,50 becomes
    // 100,50,900,650. A start-up size of 400 by 300 then makes it 100,50,500,350.
    if (first && (startup.dwFlags & STARTF_USEPOSITION)) {
      Long width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
      w.rect = WindowRect{startup.dwX, startup.dwY, startup.dwX + width, startup.dwY + height};
    }
    if (first && (startup.dwFlags & STARTF_USESIZE)) {
      w.rect.right = w.rect.left + startup.dwXSize;
      w.rect.bottom = w.rect.top + startup.dwYSize;
    }
    w.closeAfterMs = program.closeAfterMs;
    w.closeMessages = program.ignoresClose ? std::vector<Long>{} : program.closeMessages;
    w.endMessages = program.endMessages;
    // Captures the handle, not the Running entry, which is looked up afresh when the program ends.
    w.endProgram = [this, process] { EndProcess(process); };
    w.minimized = minimized;
    Long handle = desktop_.Open(w);
    if (!minimized) desktop_.Activate(handle);
    auto r = running_.find(process);
    if (r != running_.end()) r->second.windows.push_back(handle);
  };
  if (!program.title.empty())
    clock_.ScheduleBesideAfter(program.appearsAfterMs, [=] { openWindow(program.title, program.minimized, true); });
  // Without a first title, this window counts as the first and takes the start-up position and
  // size.
  if (!program.secondTitle.empty() && program.secondAfterMs >= 0)
    clock_.ScheduleBesideAfter(program.secondAfterMs,
                               [=] { openWindow(program.secondTitle, false, program.title.empty()); });
  info.hProcess = nextHandle_++;
  info.hThread = nextHandle_++;
  info.dwProcessId = info.hProcess;
  info.dwThreadId = info.hThread;
  openHandles_ += 2;
  return true;
}

// Handles only grow and entries are never erased, so the map's key order is the starting order,
// ended processes included.
std::vector<SimProcesses::Started> SimProcesses::StartedProcesses() const {
  std::vector<Started> out;
  for (const auto& [handle, r] : running_) out.push_back({handle, r.program, r.commandLine, r.startedAt});
  return out;
}

bool SimProcesses::Ended(Long processHandle) const {
  auto it = running_.find(processHandle);
  if (it == running_.end()) return true;
  const Running& r = it->second;
  if (r.ended) return true;
  // A fixed lifetime decides alone, whatever windows are open: started at 500 with 2000 to run,
  // the process has ended from 2500 on.
  if (r.endsAfterMs >= 0) return clock_.Now() >= r.startedAt + r.endsAfterMs;
  // A program ends with its last window; one that has yet to open its windows is still starting.
  if (r.windowsExpected == 0 || static_cast<int>(r.windows.size()) < r.windowsExpected) return false;
  for (Long w : r.windows)
    if (desktop_.IsWindow(w)) return false;
  return true;
}

void SimProcesses::EndProcess(Long process) {
  auto it = running_.find(process);
  if (it == running_.end() || Ended(process)) return;
  // Set before the windows close, so that a repeated call returns early and windows still
  // scheduled stay away.
  it->second.ended = true;
  const std::vector<Long> windows = it->second.windows;
  for (Long w : windows) desktop_.Close(w);
}

int SimProcesses::EndProgram(const std::string& token) {
  std::vector<Long> windows;
  int ended = 0;
  for (auto& [handle, r] : running_) {
    if (r.program != token || Ended(handle)) continue;
    r.ended = true;
    ++ended;
    windows.insert(windows.end(), r.windows.begin(), r.windows.end());
  }
  // Windows are closed only after this event, so whatever closing them records follows it in the
  // trace.
  trace_.Add("endProgram", {{"program", token}, {"processes", ended}});
  for (Long w : windows) desktop_.Close(w);
  return ended;
}

Long SimProcesses::WaitForSingleObject(Long handle, Long milliseconds) {
  constexpr Long kWaitObject0 = 0;
  ++waits_;
  // Scripted failures come before the ended check, so even a finished process fails its first
  // waits: with failingWaits 2, the third call is the first to look at the process.
  if (auto it = running_.find(handle); it != running_.end() && it->second.failingWaits > 0) {
    --it->second.failingWaits;
    trace_.Add("wait", {{"ok", false}});
    if (it->second.failingWaitsThrow)
      throw RuntimeError(err::kIllegalCall, "The wait failed", "WaitForSingleObject");
    return WAIT_FAILED;
  }
  trace_.Add("wait", {{"ok", true}});
  // A handle not in running_, such as a thread's, counts as ended and returns here without moving
  // the clock.
  if (Ended(handle)) return kWaitObject0;
  // Blocks like the real wait: the clock moves on, no messages are processed.
  clock_.Sleep(milliseconds);
  // Looked at again only after the sleep: a process that ends during it is reported as signalled,
  // not as a timeout.
  return Ended(handle) ? kWaitObject0 : WAIT_TIMEOUT;
}

bool SimProcesses::CloseHandle(Long) {
  // Only the count changes, whichever handle is given; the process stays in running_ and can still
  // be queried.
  if (openHandles_ > 0) --openHandles_;
  return true;
}

}  // namespace ovrelt::sim
