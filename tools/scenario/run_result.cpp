// How a run's outputs name its file area and its snapshot pictures, and which login keys they hide.
#include "tools/scenario/run_result.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "tools/scenario/login_keys.h"

namespace ovrelt::simtool {
namespace {

bool IsSeparator(char c) { return c == '/' || c == std::filesystem::path::preferred_separator; }

// Trailing separators dropped, but for the root's own ("/", "C:\\").
std::string WithoutTrailingSeparator(const std::filesystem::path& folder) {
  std::string text = folder.string();
  const std::size_t root = folder.root_path().string().size();
  while (text.size() > std::max<std::size_t>(root, 1) && IsSeparator(text.back())) text.pop_back();
  return text;
}

}  // namespace

TraceWriteOptions RunOutputOptions(const Scenario& scenario) {
  return RunOutputOptions(scenario, std::filesystem::absolute(scenario.fileArea).lexically_normal());
}

TraceWriteOptions RunOutputOptions(const Scenario& scenario, const std::filesystem::path& area) {
  TraceWriteOptions options;
  options.fileAreaFull = WithoutTrailingSeparator(area);
  options.fileAreaShown = std::filesystem::path(scenario.fileAreaAsWritten).lexically_normal().generic_string();
  while (options.fileAreaShown.size() > 1 && options.fileAreaShown.back() == '/') options.fileAreaShown.pop_back();
  options.secrets = HiddenLoginKeys(ReadDefinitions(area / "MaterialChange" / "MaterialChange.dat"));
  return options;
}

std::string SnapshotFileName(std::size_t number, const std::string& name) {
  char prefix[32];
  // %u, not %zu: the Windows C library of the older systems knows no z.
  std::snprintf(prefix, sizeof prefix, "%02u-", static_cast<unsigned>(number));
  std::string safe;
  for (unsigned char c : name) safe += (std::isalnum(c) || c == '_' || c == '-') ? static_cast<char>(c) : '-';
  if (safe.size() > 80) safe.resize(80);
  return prefix + safe + ".png";
}

std::string EndedInCallMessage(const Scenario& scenario) {
  return "the control was still inside a call " + std::to_string(scenario.endWaitMs) + " ms after the run's end at " +
         std::to_string(scenario.until) +
         " ms (a wait without end time?): the trace and storyboard stop there, the container not closed "
         "(endWaitMs sets how long the end waits)";
}

}  // namespace ovrelt::simtool
