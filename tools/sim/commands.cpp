// The run, check and atlas commands of schrittleiste-sim, with their output and exit codes.
#include "tools/sim/commands.h"

#include <cstdio>
#include <deque>
#include <new>
#include <optional>
#include <system_error>

#include "backends/sim/sim_text.h"
#include "tools/sim/check.h"
#include "tools/sim/run_output.h"
#include "tools/sim/text_helpers.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/storyboard.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

// Does `work`; what stops it (a bad input, an output that cannot be written, running out of memory) is told
// on `err` and gives the command's exit code. `whatStops` says what running out of memory leaves undone.
template <class Work>
std::optional<int> Stopped(Work&& work, const char* whatStops, std::ostream& err) {
  try {
    work();
    return std::nullopt;
  } catch (const InputError& e) {
    err << Printable(e.what()) << "\n";
    return kExitBadInput;
  } catch (const OutputError& e) {
    err << "schrittleiste-sim: " << Printable(e.what()) << "\n";
    return kExitProblems;
  } catch (const std::bad_alloc&) {
    err << "schrittleiste-sim: out of memory: " << whatStops << "\n";
    return kExitProblems;
  } catch (const std::system_error& e) {
    // The system refused a resource (a thread): what was asked for is in the message.
    err << "schrittleiste-sim: " << Printable(e.what()) << "\n";
    return kExitProblems;
  }
}

}  // namespace

int RunCommand(const std::string& scenarioFile, std::string outDir, const RunHooks& hooks, std::ostream& out,
               std::ostream& err) {
  Scenario scenario;
  try {
    scenario = LoadScenario(scenarioFile, sim::SimText::Known);
  } catch (const InputError& e) {
    err << Printable(e.what()) << "\n";
    return kExitBadInput;
  }
  if (outDir.empty()) outDir = (std::filesystem::path("out") / std::filesystem::path(scenarioFile).stem()).string();

  RunOutput output(outDir, ReportHeaderOf(scenario, ReportWorld::Simulator));
  const RunHooks withOutput = output.With(hooks);
  RunResult result;
  // The run is unwound and its memory free again; the output's partial files go with `output`.
  if (auto stopped = Stopped([&] { result = RunScenario(scenario, outDir, withOutput); },
                             "the run was stopped, its trace and storyboard are not written", err))
    return *stopped;

  int exit = kExitOk;
  if (result.endedInCall) {
    err << "schrittleiste-sim: " << EndedInCallMessage(scenario) << "\n";
    exit = kExitProblems;
  }
  for (const auto& s : result.snapshots) {
    if (!s.drawFailed) continue;
    err << "schrittleiste-sim: snapshot '" << s.name << "' has no picture: " << s.error << "\n";
    exit = kExitProblems;
  }
  std::string error;
  if (!output.Commit(result, &error)) {
    err << "schrittleiste-sim: " << error << "\n";
    return kExitProblems;
  }

  char seconds[64];
  std::snprintf(seconds, sizeof seconds, "%.3f s virtual time", static_cast<double>(result.virtualTime) / 1000.0);
  out << outDir << ": " << seconds << ", " << CountOf(result.ticks, "tick") << ", " << CountOf(result.reports, "report")
      << ", " << CountOf(result.messages, "message");
  if (result.hostErrors) out << ", " << CountOf(result.hostErrors, "host error");
  out << "\n";
  if (!result.missingLanguageFile.empty())
    out << Printable(result.missingLanguageFile)
        << " is missing in the file area: a step shows its text key unless the scenario's texts give it\n";
  return exit;
}

int CheckCommand(const std::string& fileArea, const std::string& scenarioFile, std::ostream& out, std::ostream& err,
                 bool listVariables) {
  std::optional<Scenario> scenario;
  try {
    if (!scenarioFile.empty()) scenario = LoadScenario(scenarioFile, sim::SimText::Known);
  } catch (const InputError& e) {
    err << Printable(e.what()) << "\n";
    return kExitBadInput;
  }
  std::error_code ec;
  if (fileArea.find('\0') != std::string::npos || !std::filesystem::is_directory(fileArea, ec)) {
    const bool exists = fileArea.find('\0') == std::string::npos && std::filesystem::exists(fileArea, ec);
    err << Printable(fileArea) << (exists ? ": not a folder" : ": no such file area folder") << "\n";
    return kExitBadInput;
  }
  if (listVariables)
    for (const auto& line : ControlVariables(fileArea, scenario ? &*scenario : nullptr)) out << Printable(line) << "\n";
  std::vector<Problem> problems = CheckFileArea(fileArea, scenario ? &*scenario : nullptr);
  for (const auto& p : problems) out << FormatProblem(p) << "\n";
  if (problems.empty()) {
    out << "clean\n";
    return kExitOk;
  }
  out << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
  return kExitProblems;
}

int AtlasCommand(const AtlasOptions& options, std::ostream& out, std::ostream& err) {
  Atlas atlas;
  if (auto stopped = Stopped([&] { atlas = MakeAtlas(options); }, "the atlas was stopped", err)) return *stopped;
  // A picture missing at one width flags every panel there: its line is printed once, with where it stands.
  for (const auto& group : GroupFlags(atlas)) out << FlagLine(atlas, group) << "\n";
  for (const auto& c : atlas.cells)
    if (!c.error.empty()) err << "schrittleiste-sim: " << Printable(c.error) << "\n";

  std::size_t flagged = 0;
  for (const auto& c : atlas.cells) flagged += c.flags.empty() ? 0 : 1;
  out << Printable(options.outDir.string()) << "/index.html: " << atlas.cells.size() << " panels, " << flagged
      << " flagged, " << atlas.flagCount() << (atlas.flagCount() == 1 ? " flag" : " flags") << "\n";
  return atlas.flagCount() || atlas.writeFailures ? kExitProblems : kExitOk;
}

}  // namespace ovrelt::simtool
