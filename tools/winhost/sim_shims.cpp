// The few pieces of the simulated world and the simulator that the shared scenario, trace and storyboard
// code names, for the Windows build: values to and from JSON as the simulated line has them, code pages as
// Windows knows them, and the snapshot file names of the simulator.
#include "backends/sim/sim_host.h"
#include "backends/sim/sim_text.h"
#include "tools/sim/runner.h"

// After the simulator's headers: one of them declares a name that windows.h makes a macro.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>

namespace ovrelt::sim {

nlohmann::json ToJson(const Variant& v) {
  struct Visitor {
    nlohmann::json operator()(Empty) const { return nullptr; }
    nlohmann::json operator()(Integer i) const { return i; }
    nlohmann::json operator()(Long l) const { return l; }
    nlohmann::json operator()(Single s) const { return s; }
    nlohmann::json operator()(double d) const { return d; }
    nlohmann::json operator()(bool b) const { return b; }
    nlohmann::json operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, v);
}

Variant FromJson(const nlohmann::json& j) {
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_integer()) {
    auto n = j.get<long long>();
    if (n >= -32768 && n <= 32767) return static_cast<Integer>(n);
    if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<Long>(n);
    return static_cast<double>(n);
  }
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  return Empty{};
}

bool SimText::Known(int codePage) { return codePage > 0 && IsValidCodePage(static_cast<UINT>(codePage)); }

int SimText::PairedOemCodePage(int ansiCodePage) {
  switch (ansiCodePage) {
    case 1250: return 852;
    case 1251: return 866;
    case 1252: return 437;
    case 1253: return 737;
    case 1254: return 857;
    case 1255: return 862;
    case 1256: return 720;
    case 1257: return 775;
    default: return ansiCodePage;
  }
}

}  // namespace ovrelt::sim

namespace ovrelt::simtool {

std::string SnapshotFileName(std::size_t number, const std::string& name) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "%02u-", static_cast<unsigned>(number));
  std::string safe;
  for (unsigned char c : name) safe += (std::isalnum(c) || c == '_' || c == '-') ? static_cast<char>(c) : '-';
  if (safe.size() > 80) safe.resize(80);
  return prefix + safe + ".png";
}

}  // namespace ovrelt::simtool
