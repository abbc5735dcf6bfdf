#pragma once
// Implements HostObjects (variable server, path resolver, error-report object) and LanguageSelector on
// the host's COM objects, each created by ProgID (host_progids.h) with CoCreateInstance.
#include <memory>

#include "src/platform/ports/host.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::win {

class ComHostObjects : public HostObjects {
 public:
  std::unique_ptr<VariableServer> CreateVariableServer() override;
  std::unique_ptr<PathResolver> CreatePathResolver() override;
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override;
};

// The language texts object is created on the first look-up and kept for the life of the process.
class ComLanguageTexts : public LanguageSelector {
 public:
  ComLanguageTexts();
  ~ComLanguageTexts() override;
  std::string LookupText(const std::string& key) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovrelt::win
