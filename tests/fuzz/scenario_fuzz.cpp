// The simulator's scenario parser. One input is a scenario document whose file area, "area", exists beside
// it. Properties: the parser ends; it accepts the document or throws the one input error, never anything
// else; a refused document makes the check command give exit 2 with exactly that message as its one line
// of output; an accepted one keeps its promises (events in time order, `until` not before the last event,
// nothing that needs the control after its destroy).
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <variant>

#include "backends/sim/sim_text.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/sim/commands.h"
#include "tools/sim/text_helpers.h"
#include "tools/scenario/scenario.h"

namespace ovrelt::fuzz {
namespace {

class Folder {
 public:
  Folder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovrelt-scenario-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, pattern);
    path_ = pattern;
    std::filesystem::create_directory(path_ / "area");
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

int FuzzScenario(const std::uint8_t* data, std::size_t size) {
  static Folder folder;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path file = folder.path() / "scenario.json";
  const std::string name = file.string();

  std::string error;
  try {
    const simtool::Scenario s = simtool::ParseScenario(text, name, folder.path(), sim::SimText::Known);
    std::int64_t last = 0;
    bool destroyed = false;
    for (const simtool::ScenarioEvent& e : s.events) {
      FUZZ_CHECK(e.at >= last, "events out of time order");
      last = e.at;
      const bool needsControl = std::holds_alternative<simtool::SetAction>(e.action) ||
                                std::holds_alternative<simtool::CallAction>(e.action) ||
                                std::holds_alternative<simtool::PressAction>(e.action) ||
                                std::holds_alternative<simtool::DestroyAction>(e.action);
      FUZZ_CHECK(!(destroyed && needsControl), "the control is used after its destroy");
      destroyed = destroyed || std::holds_alternative<simtool::DestroyAction>(e.action);
    }
    FUZZ_CHECK(s.until >= last, "until before the last event");
    return 0;
  } catch (const simtool::InputError& e) {
    error = e.what();
  } catch (const std::exception& e) {
    Broken(__FILE__, __LINE__, "only the input error leaves the parser", e.what());
  }
  FUZZ_CHECK(error.rfind(name + ": ", 0) == 0, "the message does not name the file: " + error);

  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  std::ostringstream out, err;
  const int exit = simtool::CheckCommand((folder.path() / "area").string(), name, out, err);
  FUZZ_CHECK(exit == simtool::kExitBadInput, "exit " + std::to_string(exit) + " for " + error);
  FUZZ_CHECK(out.str().empty(), out.str());
  const std::string shown = err.str();
  FUZZ_CHECK(shown == simtool::Printable(error) + "\n", shown);
  FUZZ_CHECK(shown.find('\n') == shown.size() - 1, "more than one line: " + shown);
  return 0;
}

}  // namespace ovrelt::fuzz

OVRELT_FUZZ_TARGET(FuzzScenario)
