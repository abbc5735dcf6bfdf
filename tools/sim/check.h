#pragma once
// The file-area linter: what in a file area would make the control act otherwise than its author meant,
// found before commissioning. It looks at the definitions file (keys, numbers, booleans, placement and end
// settings and the keys they need, remote-desktop functions, section names), at every picture the panel can
// ask for at the three screen widths 800, 1024 and 1280 (and at the scenario's own width): whether it loads,
// and whether it fits its slot on the panel and fills it; and, with a scenario, at the process variables the
// control reads for the machines and steps the scenario visits and at the language text of every such step,
// in the scenario's language. Texts given in the scenario itself do not count: the file area has to carry
// them. Whether a text fits the panel is the atlas's to tell.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "src/platform/vb_types.h"
#include "tools/scenario/scenario.h"

namespace ovrelt::simtool {

struct Problem {
  // relative to the file area, '/'-separated, or the scenario as named; "" when `message` names its place
  std::string file;
  int line = 0;      // 0 for a file as a whole (missing, say)
  std::string message;
};

// "file:line: message", or "file: message" without a line, Printable.
std::string FormatProblem(const Problem& problem);

// The line parameters a scenario gives the control: the machine count and each machine's designation.
inline constexpr const char* kCountVariable = "parameter<.maschinenanzahl>";
inline constexpr long kMachines = 5;  // a line has at most five machines
std::string MachineDesignationVariable(long machine);
// The designations the control reads at creation, by machine number (1 to the count, at most five).
std::map<long, std::string> ScenarioDesignations(const Scenario& scenario);

// The process variables the control reads and writes for the line, one line each with when and what, and
// with a scenario which of them it does not give: the scenario's machines, or the designations the file
// area's definitions and texts name.
std::vector<std::string> ControlVariables(const std::filesystem::path& fileArea, const Scenario* scenario);

// `widths`: screen widths whose pictures are looked at besides the three and the scenario's.
std::vector<Problem> CheckFileArea(const std::filesystem::path& fileArea, const Scenario* scenario,
                                   const std::vector<Integer>& widths = {});

}  // namespace ovrelt::simtool
