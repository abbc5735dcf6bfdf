#pragma once
// A folder of the test host objects for one test: config.txt written, record.txt read back, and
// OVRELT_TEST_HOSTS pointing at it for the objects created in this process.
#include <windows.h>

#include <string>
#include <vector>

namespace ovrelt::wintest {

class HostWorld {
 public:
  // `name` makes the folder unique among the tests.
  explicit HostWorld(const std::string& name);
  ~HostWorld();
  // One config line; fields are joined with TAB.
  void Config(const std::vector<std::string>& fields);
  // The line's example variables (machines M1 to M3, 1280 pixels) and file area, with the step given.
  void TypicalLine(int stepCode, int handWord);
  // Writes an Integer through a variable server of the process's world, as the line controller would.
  bool SetInteger(const std::string& name, short value);
  std::vector<std::vector<std::string>> Records() const;
  // Record lines whose first field is `op` and whose third field (the name) is `name`.
  std::vector<std::vector<std::string>> Records(const std::string& op, const std::string& name) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
};

// The Z: path of a file of the source tree, from its path relative to the tree's root.
std::string SourcePath(const std::string& relative);

}  // namespace ovrelt::wintest
