// ExecCmd: starts a program, at a place and size where asked.
#include "src/external/exec_cmd.h"

#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

// Launches a command line through the platform's process launcher and, if asked, stays until the
// process ends while messages are still handled. PosMode decides which start fields and flags are
// filled in. The process and thread handles are closed at the end, whether or not it waited.
constexpr Long kStartupInfoGroesse = 68;
constexpr Long kWarteschritt = 100;
constexpr Long kWaitFailed = -1;

}  // namespace

void ExecCmd(Module& module, const std::string& CmdLine, Boolean Wait, Integer PosMode, Integer PosLeft, Integer PosTop,
             Integer PosWidth, Integer PosHeight) {
  ErrorScope on{module, "ExecCmd"};
  ProcessLauncher& procs = module.platform().processes;
  StartupInfo start;
  start.cb = kStartupInfoGroesse;
  if (PosMode == 1) {
    start.dwX = PosLeft;
    start.dwY = PosTop;
    start.dwFlags = STARTF_USEPOSITION;
  } else if (PosMode == 2) {
    start.dwX = PosLeft;
    start.dwY = PosTop;
    start.dwXSize = PosWidth;
    start.dwYSize = PosHeight;
    start.dwFlags = STARTF_USEPOSITION + STARTF_USESIZE;
  }
  ProcessInformation proc;
  bool gestartet = false;
  on.step([&] { gestartet = procs.CreateProcessA(CmdLine, true, NORMAL_PRIORITY_CLASS, start, proc); });
  // Nothing was started, so there is no handle to wait for or to close.
  if (!gestartet) return;
  if (Wait == True) {
    Long ergebnis = WAIT_TIMEOUT;
    while (ergebnis == WAIT_TIMEOUT) {
      // A wait that fails must end the loop, not repeat the last result.
      ergebnis = kWaitFailed;
      on.step([&] { ergebnis = procs.WaitForSingleObject(proc.hProcess, kWarteschritt); });
      on.step([&] { module.platform().pump.DoEvents(); });
    }
  }
  // Closing the handles does not end the program; without a wait it simply runs on by itself.
  on.step([&] { procs.CloseHandle(proc.hProcess); });
  on.step([&] { procs.CloseHandle(proc.hThread); });
}

}  // namespace ovrelt
