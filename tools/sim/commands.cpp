#include "tools/sim/commands.h"

#include <cstdio>
#include <optional>

#include "tools/sim/check.h"
#include "tools/sim/scenario.h"
#include "tools/sim/storyboard.h"
#include "tools/sim/trace_writer.h"

namespace ovrelt::simtool {

int RunCommand(const std::string& scenarioFile, std::string outDir, const RunHooks& hooks, std::ostream& out,
               std::ostream& err) {
  Scenario scenario;
  try {
    scenario = LoadScenario(scenarioFile);
  } catch (const InputError& e) {
    err << Printable(e.what()) << "\n";
    return kExitBadInput;
  }
  if (outDir.empty()) outDir = (std::filesystem::path("out") / std::filesystem::path(scenarioFile).stem()).string();

  RunResult result;
  try {
    result = RunScenario(scenario, outDir, hooks);
  } catch (const InputError& e) {
    err << Printable(e.what()) << "\n";
    return kExitBadInput;
  } catch (const OutputError& e) {
    err << "schrittleiste-sim: " << Printable(e.what()) << "\n";
    return kExitProblems;
  }

  int exit = kExitOk;
  for (const auto& s : result.snapshots) {
    if (!s.drawFailed) continue;
    err << "schrittleiste-sim: snapshot '" << s.name << "' has no picture: " << s.error << "\n";
    exit = kExitProblems;
  }
  const std::filesystem::path dir(outDir);
  std::string error;
  if (!WriteTraceFile(dir / "trace.jsonl", result.events, result.output, &error) ||
      !WriteStoryboard(dir / "index.html", std::filesystem::path(scenarioFile).stem().string(), result, &error)) {
    err << "schrittleiste-sim: " << error << "\n";
    return kExitProblems;
  }

  char summary[256];
  std::snprintf(summary, sizeof summary, "%.3f s virtual time, %zu ticks, %zu reports, %zu messages",
                static_cast<double>(result.virtualTime) / 1000.0, result.ticks, result.reports, result.messages);
  out << outDir << ": " << summary;
  if (result.hostErrors) out << ", " << result.hostErrors << " host errors";
  out << "\n";
  return exit;
}

int CheckCommand(const std::string& fileArea, const std::string& scenarioFile, std::ostream& out, std::ostream& err) {
  std::optional<Scenario> scenario;
  try {
    if (!scenarioFile.empty()) scenario = LoadScenario(scenarioFile);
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
  std::vector<Problem> problems = CheckFileArea(fileArea, scenario ? &*scenario : nullptr);
  for (const auto& p : problems) out << FormatProblem(p) << "\n";
  if (problems.empty()) {
    out << "clean\n";
    return kExitOk;
  }
  out << problems.size() << (problems.size() == 1 ? " problem\n" : " problems\n");
  return kExitProblems;
}

}  // namespace ovrelt::simtool
