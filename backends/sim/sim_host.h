#pragma once
// Implements HostObjects, VariableServer, PathResolver, ErrorReportObject on the simulated line.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/trace.h"
#include "src/platform/ports/host.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::sim {

// A scripted failure: the next `count` calls of `op` (on `name`, or on any name when empty) fail.
struct ScriptedFailure {
  std::string op;  // "ReadVariable", "WriteVariable", "ResolvePath", "LookupText", "LoadPicture", "CreateObject"
  std::string name;
  Long number = 0;
  std::string description;
  int count = 1;
};

class Failures {
 public:
  void Add(ScriptedFailure f) { pending_.push_back(std::move(f)); }
  // Throws the scripted error when one matches; used up one call at a time.
  void Check(const std::string& op, const std::string& name);

 private:
  std::vector<ScriptedFailure> pending_;
};

// The line controller's process variables.
class LineVariables {
 public:
  LineVariables(Trace& trace, Failures& failures) : trace_(trace), failures_(failures) {}
  void Set(const std::string& name, Variant value) { values_[name] = std::move(value); }
  std::optional<Variant> Get(const std::string& name) const;
  Variant Read(const std::string& name);  // traced; an unknown name fails like the host's server
  void Write(const std::string& name, const Variant& value);  // traced

 private:
  Trace& trace_;
  Failures& failures_;
  std::map<std::string, Variant> values_;
};

// The host project's file area: names are joined to the root and may never leave it.
class FileArea {
 public:
  explicit FileArea(std::filesystem::path root = {}) : root_(std::move(root)) {}
  const std::filesystem::path& root() const { return root_; }
  void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
  // Throws RuntimeError 76 for absolute names, drive letters and ".." that would leave the area.
  std::string Resolve(const std::string& relativeName) const;

 private:
  std::filesystem::path root_;
};

struct ErrorReport {
  double number = 0;
  std::string description, source, text;
  bool first = false;
};

class SimHost : public HostObjects {
 public:
  SimHost(Trace& trace, Failures& failures, LineVariables& variables, FileArea& files)
      : trace_(trace), failures_(failures), variables_(variables), files_(files) {}

  std::unique_ptr<VariableServer> CreateVariableServer() override;
  std::unique_ptr<PathResolver> CreatePathResolver() override;
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override;

  // The newest reports and picture changes (all of them unless KeepOnlyNewest was called).
  const std::vector<ErrorReport>& reports() const { return reports_; }
  std::size_t reportCount() const { return reportCount_; }  // every report so far
  int reportObjectsCreated() const { return created_; }
  int reportObjectsClosed() const { return closed_; }
  const std::vector<std::string>& pictureChanges() const { return pictureChanges_; }
  // A long run keeps at least the newest `n` of each, at most twice as many, and counts the rest.
  void KeepOnlyNewest(std::size_t n) { keep_ = n; }

  // What the trace says about resolved names, so a loaded picture can be named by its relative name.
  std::string RelativeNameOf(const std::string& fullName) const;

 private:
  friend class SimVariableServer;
  friend class SimPathResolver;
  friend class SimErrorReport;
  void CheckCreate(const char* kind, const char* progId);
  Trace& trace_;
  Failures& failures_;
  LineVariables& variables_;
  FileArea& files_;
  std::vector<ErrorReport> reports_;
  std::vector<std::string> pictureChanges_;
  std::size_t reportCount_ = 0, keep_ = 0;
  std::map<std::string, std::string> resolved_;
  int created_ = 0, closed_ = 0;
};

}  // namespace ovrelt::sim
