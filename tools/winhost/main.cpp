// schrittleiste-winhost's command line: plays a simulator scenario on the real control, in a real
// container window, with host objects of its own fed from the scenario, on the real clock and the control's
// own timer (see player.h).
#include "tools/scenario/scenario.h"

#include <windows.h>
#include <ole2.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "tools/winhost/player.h"
#include "tools/winhost/recorder.h"

namespace ovrelt::winhost {
namespace {

using simtool::InputError;
using simtool::Scenario;

// The code pages a scenario may name: those this system converts.
bool WindowsKnowsCodePage(int codePage) { return codePage > 0 && IsValidCodePage(static_cast<UINT>(codePage)); }

int Usage(std::ostream& out, int exit) {
  out << "usage: schrittleiste-winhost run SCENARIO.json [--out DIR] [--stand-ins]\n"
         "  Plays a simulator scenario on the registered control and writes DIR\\trace.jsonl, a PNG per\n"
         "  snapshot and DIR\\index.html (DIR defaults to out\\<scenario name>).\n"
         "  --stand-ins: copies of ovrelt-desktop-helper.exe play the scenario's desktop programs, under their\n"
         "  command names in DIR\\programs (searched first) or at their full paths (an existing file that is\n"
         "  not such a copy is never replaced).\n"
         "  Exit 0 when played, 1 on a problem while playing (the end found the control inside a call that did\n"
         "  not return within the scenario's endWaitMs, say), 2 for a bad scenario or command line.\n";
  return exit;
}

}  // namespace

// Every process started from here on (the stand-ins and whatever they start) is in one job that ends
// them all when its last handle closes: when winhost ends, however it ends.
bool EndProgramsWithUs(std::ostream& err) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
      AssignProcessToJobObject(job, GetCurrentProcess()))
    return true;  // the handle stays open for the life of the process
  err << "schrittleiste-winhost: the programs started cannot be tied to this process (error " << GetLastError()
      << "): they may outlive it\n";
  if (job) CloseHandle(job);
  return false;
}

int Main(int argc, char** argv) {
  std::string scenarioFile, outDir;
  bool standIns = false;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return Usage(std::cout, kExitOk);
  if (argc < 3 || std::strcmp(argv[1], "run") != 0) return Usage(std::cerr, kExitBadInput);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      outDir = argv[++i];
    else if (std::strcmp(argv[i], "--stand-ins") == 0)
      standIns = true;
    else if (scenarioFile.empty() && argv[i][0] != '-')
      scenarioFile = argv[i];
    else
      return Usage(std::cerr, kExitBadInput);
  }
  if (scenarioFile.empty()) return Usage(std::cerr, kExitBadInput);
  Scenario scenario;
  try {
    scenario = simtool::LoadScenario(scenarioFile, WindowsKnowsCodePage);
  } catch (const InputError& e) {
    std::cerr << e.what() << "\n";
    return kExitBadInput;
  }
  if (outDir.empty()) outDir = (std::filesystem::path("out") / std::filesystem::path(scenarioFile).stem()).string();
  EndProgramsWithUs(std::cerr);
  if (FAILED(OleInitialize(nullptr))) {
    std::cerr << "schrittleiste-winhost: OLE cannot start\n";
    return kExitProblems;
  }
  int exit = kExitProblems;
  try {
    Player player(scenario, outDir, standIns);
    exit = player.Play(std::cerr);
  } catch (const InputError& e) {
    std::cerr << e.what() << "\n";
    exit = kExitBadInput;
  } catch (const std::exception& e) {
    std::cerr << "schrittleiste-winhost: " << e.what() << "\n";
  }
  if (exit != kExitBadInput)
    std::cout << outDir << ": " << g_trace.size() << " events, "
              << std::count_if(g_trace.events.begin(), g_trace.events.end(),
                               [](const TimedEvent& e) { return e.event.ev == "tick"; })
              << " ticks\n";
  OleUninitialize();
  return exit;
}

}  // namespace ovrelt::winhost

int main(int argc, char** argv) { return ovrelt::winhost::Main(argc, argv); }
