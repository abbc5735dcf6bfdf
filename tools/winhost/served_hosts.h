#pragma once
// The host objects the control creates by ProgID (variable server, path resolver, error-report object,
// language texts), served by winhost itself from the scenario's world: the recording host objects, fed
// with the scenario's variables and texts and its file area, each call recorded into the trace.
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/scenario/language_texts.h"
#include "tools/scenario/scenario.h"

#include <windows.h>
#include <oaidl.h>

namespace ovrelt::winhost {

// A scenario's value as a host passes it. The caller clears it.
VARIANT ToVariant(const Variant& v);

class ServedHosts {
 public:
  ServedHosts();
  ~ServedHosts();
  ServedHosts(const ServedHosts&) = delete;
  ServedHosts& operator=(const ServedHosts&) = delete;

  // The host objects' world in `folder`: the file area's root (`areaFull`), the scenario's variables and
  // every language text (the scenario's over the file area's); their calls go into the trace.
  bool WriteWorld(const simtool::Scenario& scenario, const simtool::LanguageTexts& texts, const std::string& areaFull,
                  const std::filesystem::path& folder, std::ostream& err);
  // Registers this process's class objects for the host objects' ProgIDs.
  bool Serve(std::ostream& err);

 private:
  class Factory;
  std::vector<std::unique_ptr<Factory>> factories_;
  std::vector<DWORD> cookies_;
};

}  // namespace ovrelt::winhost
