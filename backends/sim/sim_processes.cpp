// Implements ProcessLauncher for the simulated desktop.
#include "backends/sim/sim_processes.h"

namespace ovrelt::sim {

std::string ProgramToken(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    std::size_t end = commandLine.find('"', 1);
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
  if (it == programs.end()) return false;
  const SimProgram program = it->second;
  auto openWindow = [this, startup, program](const std::string& title) {
    SimWindow w;
    w.title = title;
    if (startup.dwFlags & STARTF_USEPOSITION) {
      Long width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
      w.rect = WindowRect{startup.dwX, startup.dwY, startup.dwX + width, startup.dwY + height};
    }
    if (startup.dwFlags & STARTF_USESIZE) {
      w.rect.right = w.rect.left + startup.dwXSize;
      w.rect.bottom = w.rect.top + startup.dwYSize;
    }
    w.closeAfterMs = program.closeAfterMs;
    w.ignoresClose = program.ignoresClose;
    desktop_.Activate(desktop_.Open(w));
  };
  if (!program.title.empty()) clock_.ScheduleAfter(program.appearsAfterMs, [=] { openWindow(program.title); });
  if (!program.secondTitle.empty() && program.secondAfterMs >= 0)
    clock_.ScheduleAfter(program.secondAfterMs, [=] { openWindow(program.secondTitle); });
  info.hProcess = nextHandle_++;
  info.hThread = nextHandle_++;
  info.dwProcessId = info.hProcess;
  info.dwThreadId = info.hThread;
  openHandles_ += 2;
  return true;
}

Long SimProcesses::WaitForSingleObject(Long, Long milliseconds) {
  // Simulated programs run until their window closes; the control never waits for them.
  clock_.Sleep(milliseconds);
  return WAIT_TIMEOUT;
}

bool SimProcesses::CloseHandle(Long) {
  if (openHandles_ > 0) --openHandles_;
  return true;
}

}  // namespace ovrelt::sim
