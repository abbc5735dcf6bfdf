#pragma once
// The two commands of schrittleiste-sim behind its command line, with their exit codes.
#include <ostream>
#include <string>

#include "tools/sim/atlas.h"
#include "tools/sim/runner.h"

namespace ovrelt::simtool {

inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;  // check found problems, atlas flags; run could not write all its output
inline constexpr int kExitBadInput = 2;  // bad arguments or a bad scenario: nothing was written

// `outDir` "" = out/<scenario file name without extension>. The summary goes to `out`, messages to `err`.
int RunCommand(const std::string& scenarioFile, std::string outDir, const RunHooks& hooks, std::ostream& out,
               std::ostream& err);
// `scenarioFile` "" = no scenario. `listVariables`: the control's process variables (ControlVariables) first.
int CheckCommand(const std::string& fileArea, const std::string& scenarioFile, std::ostream& out, std::ostream& err,
                 bool listVariables = false);

// The summary and each distinct flag once go to `out`.
int AtlasCommand(const AtlasOptions& options, std::ostream& out, std::ostream& err);

}  // namespace ovrelt::simtool
