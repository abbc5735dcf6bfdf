#pragma once
// Implements ProcessLauncher: programs found by their command line's first token, as the system finds a
// program file, open titled windows after a delay (or never); unknown programs cannot be started; waits on a
// process can be made to fail.
#include <map>
#include <string>
#include <vector>

#include "backends/sim/sim_clock.h"
#include "backends/sim/sim_desktop.h"
#include "backends/sim/trace.h"
#include "src/platform/ports/os.h"

namespace ovrelt::sim {

struct SimProgram {
  std::string title;             // "" = the program never opens a window
  std::int64_t appearsAfterMs = 0;
  std::int64_t closeAfterMs = 0;  // after a posted close message
  bool ignoresClose = false;      // no message closes its windows (it asks its user first, say)
  // The posted messages that close one of its windows, and those that end it; others it ignores.
  std::vector<Long> closeMessages{kWmClose};
  std::vector<Long> endMessages{kWmQuit};
  std::string secondTitle;        // a second window, as a remote connection opens it
  std::int64_t secondAfterMs = -1;  // -1 = never
  bool minimized = false;           // its first window opens minimised, and so not activated
  std::int64_t endsAfterMs = -1;    // the process ends this long after its start; -1 = once its windows are gone
  WindowRect rect = kDefaultWindowRect;  // of its windows; the start-up position and size apply to its first
  // The first this many waits on the process fail: WAIT_FAILED comes back, or the call throws.
  int failingWaits = 0;
  bool failingWaitsThrow = false;
};

inline constexpr Long WAIT_FAILED = -1;  // 0xFFFFFFFF

class SimProcesses : public ProcessLauncher {
 public:
  SimProcesses(SimClock& clock, Trace& trace, SimDesktop& desktop) : clock_(clock), trace_(trace), desktop_(desktop) {}
  // By the program's file: a name ("editor.exe", found on the search path) or a full path.
  std::map<std::string, SimProgram> programs;

  bool CreateProcessA(const std::string& commandLine, bool inheritHandles, Long creationFlags,
                      const StartupInfo& startup, ProcessInformation& info) override;
  Long WaitForSingleObject(Long handle, Long milliseconds) override;
  bool CloseHandle(Long handle) override;
  int openHandles() const { return openHandles_; }
  int waits() const { return waits_; }
  // Whether the process of this handle has ended by now (unknown handles count as ended).
  bool Ended(Long processHandle) const;
  // The operator ends every running process of the program with this command-line token: its windows go at
  // once, the ones it has yet to open never appear. Traced; returns how many processes ended.
  int EndProgram(const std::string& token);
  struct Started {
    Long process = 0;
    std::string program;  // its key in `programs`
    std::string commandLine;
    std::int64_t startedAt = 0;
  };
  // Every process started so far, in the order of its start.
  std::vector<Started> StartedProcesses() const;

 private:
  struct Running {
    std::string program;  // its key in `programs`
    std::string commandLine;
    std::int64_t startedAt = 0;
    std::int64_t endsAfterMs = -1;
    std::vector<Long> windows;  // handles of the windows it opened so far
    int windowsExpected = 0;
    int failingWaits = 0;
    bool failingWaitsThrow = false;
    bool ended = false;  // by the operator
  };
  // The program's own end (a posted WM_QUIT ends its message loop): its windows go with it, untraced
  // otherwise, as nobody but the program acts.
  void EndProcess(Long process);
  SimClock& clock_;
  Trace& trace_;
  SimDesktop& desktop_;
  std::map<Long, Running> running_;
  Long nextHandle_ = 0x400;
  int openHandles_ = 0;
  int waits_ = 0;
};

// The key of `programs` that the system would start for this command line, "" for none (the rules of
// backends/portable/command_line.h).
std::string FindProgram(const std::map<std::string, SimProgram>& programs, const std::string& commandLine);

}  // namespace ovrelt::sim
