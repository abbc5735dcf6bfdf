// Implements ProcessLauncher for the simulated desktop.
#include "backends/sim/sim_processes.h"

#include "src/platform/runtime_error.h"

namespace ovrelt::sim {

// Simulates launching programs, waiting for them and ending them. CreateProcessA looks the command
// line's program token up in the scripted programs, records a running entry under the process
// handle and schedules its windows on the virtual clock. WaitForSingleObject and EndProgram both
// rely on Ended, which works out from that entry, the clock and the desktop whether a process is
// over. Entries stay in running_ after their process ends, so StartedProcesses lists those too.
std::string ProgramToken(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    std::size_t end = commandLine.find('"', 1);
    // The text starts at index 1, so its length is end - 1: for "my app" in quotes the closing
    // quote is at 7 and 6 characters are taken. Without a closing quote the rest of the line is
    // the token.
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return commandLine.substr(0, commandLine.find(' '));
}

bool SimProcesses::CreateProcessA(const std::string& commandLine, bool, Long, const StartupInfo& startup,
                                  ProcessInformation& info) {
  auto it = programs.find(ProgramToken(commandLine));
  trace_.Add("launch", {{"cmdline", commandLine},
                        {"posMode", (startup.dwFlags & STARTF_USESIZE) ? 2 : (startup.dwFlags & STARTF_USEPOSITION) ? 1 : 0},
                        {"x", startup.dwX},
                        {"y", startup.dwY},
                        {"width", startup.dwXSize},
                        {"height", startup.dwYSize},
                        {"ok", it != programs.end()}});
  // An unknown program is traced with ok false, and info is left untouched.
  if (it == programs.end()) return false;
  const SimProgram program = it->second;
  const Long process = nextHandle_;
  Running& run = running_[process];
  run.commandLine = commandLine;
  run.startedAt = clock_.Now();
  run.endsAfterMs = program.endsAfterMs;
  // The second window counts only if it has a title and a delay of 0 or more, the same condition
  // under which it is scheduled below; Ended relies on the two agreeing.
  run.windowsExpected = (program.title.empty() ? 0 : 1) + (!program.secondTitle.empty() && program.secondAfterMs >= 0);
  run.failingWaits = program.failingWaits;
  run.failingWaitsThrow = program.failingWaitsThrow;
  // Runs later from the clock, so startup and program are captured by value.
  auto openWindow = [this, startup, program, process](const std::string& title, bool minimized) {
    // A process stopped by EndProgram before its window was due must not open it any more.
    if (auto r = running_.find(process); r != running_.end() && r->second.ended) return;
    SimWindow w;
    w.title = title;
    w.rect = program.rect;
    if (startup.dwFlags & STARTF_USEPOSITION) {
      Long width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
      // A given position moves the window but keeps its size: a rect of 10, 10, 110, 60 placed at
      // 200, 100 becomes 200, 100, 300, 150.
      w.rect = WindowRect{startup.dwX, startup.dwY, startup.dwX + width, startup.dwY + height};
    }
    if (startup.dwFlags & STARTF_USESIZE) {
      // Comes after the position, because right and bottom are measured from the final left and
      // top.
      w.rect.right = w.rect.left + startup.dwXSize;
      w.rect.bottom = w.rect.top + startup.dwYSize;
    }
    w.closeAfterMs = program.closeAfterMs;
    w.ignoresClose = program.ignoresClose;
    w.minimized = minimized;
    Long handle = desktop_.Open(w);
    if (!minimized) desktop_.Activate(handle);
    auto r = running_.find(process);
    if (r != running_.end()) r->second.windows.push_back(handle);
  };
  if (!program.title.empty()) clock_.ScheduleAfter(program.appearsAfterMs, [=] { openWindow(program.title, program.minimized); });
  if (!program.secondTitle.empty() && program.secondAfterMs >= 0)
    clock_.ScheduleAfter(program.secondAfterMs, [=] { openWindow(program.secondTitle, false); });
  // nextHandle_ has not changed since process was taken from it, so hProcess is the key of the
  // entry in running_. The thread handle gets no entry, so Ended reports it as over.
  info.hProcess = nextHandle_++;
  info.hThread = nextHandle_++;
  info.dwProcessId = info.hProcess;
  info.dwThreadId = info.hThread;
  openHandles_ += 2;
  return true;
}

std::vector<SimProcesses::Started> SimProcesses::StartedProcesses() const {
  std::vector<Started> out;
  for (const auto& [handle, r] : running_) out.push_back({handle, r.commandLine, r.startedAt});
  return out;
}

bool SimProcesses::Ended(Long processHandle) const {
  auto it = running_.find(processHandle);
  if (it == running_.end()) return true;
  const Running& r = it->second;
  if (r.ended) return true;
  // A set lifetime decides alone, whatever the windows do: started at 1000 with 500 ms, the
  // process is over from 1500 on.
  if (r.endsAfterMs >= 0) return clock_.Now() >= r.startedAt + r.endsAfterMs;
  // A program ends with its last window; one that has yet to open its windows is still starting.
  if (r.windowsExpected == 0 || static_cast<int>(r.windows.size()) < r.windowsExpected) return false;
  for (Long w : r.windows)
    if (desktop_.IsWindow(w)) return false;
  return true;
}

int SimProcesses::EndProgram(const std::string& token) {
  std::vector<Long> windows;
  int ended = 0;
  for (auto& [handle, r] : running_) {
    if (ProgramToken(r.commandLine) != token || Ended(handle)) continue;
    // Set before any window is closed, so windows still scheduled for this process stay shut.
    r.ended = true;
    ++ended;
    windows.insert(windows.end(), r.windows.begin(), r.windows.end());
  }
  trace_.Add("endProgram", {{"program", token}, {"processes", ended}});
  // Closing waits until the loop is done, so nothing it sets off can disturb the walk over
  // running_.
  for (Long w : windows) desktop_.Close(w);
  return ended;
}

Long SimProcesses::WaitForSingleObject(Long handle, Long milliseconds) {
  constexpr Long kWaitObject0 = 0;
  ++waits_;
  if (auto it = running_.find(handle); it != running_.end() && it->second.failingWaits > 0) {
    // Each scripted failure is used up by one wait and returns or throws at once, without moving
    // the clock.
    --it->second.failingWaits;
    trace_.Add("wait", {{"ok", false}});
    if (it->second.failingWaitsThrow)
      throw RuntimeError(err::kIllegalCall, "The wait failed", "WaitForSingleObject");
    return WAIT_FAILED;
  }
  trace_.Add("wait", {{"ok", true}});
  if (Ended(handle)) return kWaitObject0;
  // Blocks like the real wait: the clock moves on, no messages are processed.
  clock_.Sleep(milliseconds);
  // Checked again after the sleep: a process due to end at 1500 and waited on from 1200 gives a
  // timeout after 200 ms, but is signalled after 400.
  return Ended(handle) ? kWaitObject0 : WAIT_TIMEOUT;
}

bool SimProcesses::CloseHandle(Long) {
  // Only the number of open handles is kept, never below zero; closing a handle does not end its
  // process.
  if (openHandles_ > 0) --openHandles_;
  return true;
}

}  // namespace ovrelt::sim
