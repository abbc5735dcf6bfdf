// Implements ProcessLauncher for the simulated desktop.
#include "backends/sim/sim_processes.h"

#include "src/platform/runtime_error.h"

namespace ovrelt::sim {

std::string ProgramToken(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    std::size_t end = commandLine.find('"', 1);
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return commandLine.substr(0, commandLine.find(' '));
}

namespace {

std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool HasFolder(const std::string& file) { return file.find_first_of("\\/:") != std::string::npos; }

// The file the system looks for: ".exe" added when the name has no extension, trailing blanks dropped.
std::string ProgramFile(std::string token) {
  while (!token.empty() && token.back() == ' ') token.pop_back();
  const std::size_t name = token.find_last_of("\\/:");
  const std::string base = name == std::string::npos ? token : token.substr(name + 1);
  if (!base.empty() && base.find('.') == std::string::npos) token += ".exe";
  return AsciiLower(token);
}

}  // namespace

std::string FindProgram(const std::map<std::string, SimProgram>& programs, const std::string& commandLine) {
  std::vector<std::string> tokens;
  if (!commandLine.empty() && commandLine[0] == '"') {
    tokens.push_back(ProgramToken(commandLine));
  } else {
    for (std::size_t blank = commandLine.find(' '); blank != std::string::npos; blank = commandLine.find(' ', blank + 1))
      if (blank > 0) tokens.push_back(commandLine.substr(0, blank));
    tokens.push_back(commandLine);
  }
  for (const std::string& token : tokens) {
    if (token.empty()) continue;
    const std::string file = ProgramFile(token);
    for (const auto& [key, program] : programs)
      if (HasFolder(key) == HasFolder(token) && ProgramFile(key) == file) return key;
  }
  return {};
}

bool SimProcesses::CreateProcessA(const std::string& commandLine, bool, Long, const StartupInfo& startup,
                                  ProcessInformation& info) {
  auto it = programs.find(FindProgram(programs, commandLine));
  trace_.Add("launch", {{"cmdline", commandLine},
                        {"posMode", (startup.dwFlags & STARTF_USESIZE) ? 2 : (startup.dwFlags & STARTF_USEPOSITION) ? 1 : 0},
                        {"x", startup.dwX},
                        {"y", startup.dwY},
                        {"width", startup.dwXSize},
                        {"height", startup.dwYSize},
                        {"ok", it != programs.end()}});
  if (it == programs.end()) return false;
  const SimProgram program = it->second;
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
    if (auto r = running_.find(process); r != running_.end() && r->second.ended) return;
    SimWindow w;
    w.title = title;
    w.rect = program.rect;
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
    w.endProgram = [this, process] { EndProcess(process); };
    w.minimized = minimized;
    Long handle = desktop_.Open(w);
    if (!minimized) desktop_.Activate(handle);
    auto r = running_.find(process);
    if (r != running_.end()) r->second.windows.push_back(handle);
  };
  if (!program.title.empty())
    clock_.ScheduleBesideAfter(program.appearsAfterMs, [=] { openWindow(program.title, program.minimized, true); });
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
  trace_.Add("endProgram", {{"program", token}, {"processes", ended}});
  for (Long w : windows) desktop_.Close(w);
  return ended;
}

Long SimProcesses::WaitForSingleObject(Long handle, Long milliseconds) {
  constexpr Long kWaitObject0 = 0;
  ++waits_;
  if (auto it = running_.find(handle); it != running_.end() && it->second.failingWaits > 0) {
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
  return Ended(handle) ? kWaitObject0 : WAIT_TIMEOUT;
}

bool SimProcesses::CloseHandle(Long) {
  if (openHandles_ > 0) --openHandles_;
  return true;
}

}  // namespace ovrelt::sim
