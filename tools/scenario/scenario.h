#pragma once
// A material-change scenario for the simulator: parsed and validated in full before anything runs, so a
// bad file stops the tool with one message and no output.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "backends/sim/sim_host.h"
#include "backends/sim/sim_processes.h"
#include "src/platform/vb_types.h"
#include "tools/scenario/input_error.h"

namespace ovrelt::simtool {

struct ScreenSpec {
  Long widthPixels = 1280;
  Long heightPixels = 1024;
  Single twipsPerPixel = 15;
};

struct WindowSpec {
  std::string title;
  bool active = false;
  WindowRect rect = sim::kDefaultWindowRect;
};

// The five properties of the control, each with its raw value (true/false already -1/0).
struct SetProperty {
  std::string name;  // "start", "AktuelleMaschine", "BackColor", "HandOkErlaubt", "KopfzeileGedrueckt"
  Long value = 0;    // 16 bits for all but BackColor
};

struct SetAction {
  std::vector<SetProperty> properties;  // in the order the file lists them
};
struct CallAction {
  std::string method;  // "WerteLesen" or "SchrittTextAnzeigen"
  std::string text;
};
struct VariablesAction {
  std::vector<std::pair<std::string, Variant>> values;
};
struct PressAction {
  std::string key;  // "SchrittOkKey" or "SchrittFunkKey"
};
struct FailAction {
  sim::ScriptedFailure failure;
};
struct SnapshotAction {
  std::string name;
};
// The operator on the desktop: closes a window (it goes at once; its program may go on) or ends a program
// (its windows go with it).
struct DesktopAction {
  bool end = false;    // false: close a window
  std::string target;  // the window's title, or the program's command-line token as `programs` names it
};
struct DestroyAction {};

using Action = std::variant<SetAction, CallAction, VariablesAction, PressAction, FailAction, SnapshotAction,
                            DesktopAction, DestroyAction>;

struct ScenarioEvent {
  std::int64_t at = 0;
  std::size_t index = 0;  // position in the file's `events`, from 0
  Action action;
};

struct Scenario {
  std::string file;                // as named on the command line, for messages
  std::filesystem::path fileArea;  // the folder, resolved against the scenario's folder
  std::string fileAreaAsWritten;   // as the scenario writes it; names the folder in the trace
  std::string language = "en";
  std::map<std::string, std::string> texts;
  ScreenSpec screen;
  std::vector<std::pair<std::string, Variant>> variables;
  std::vector<WindowSpec> windows;
  int codePage = 1252;    // the panel's ANSI code page
  int oemCodePage = 437;  // and its OEM code page
  std::map<std::string, sim::SimProgram> programs;
  std::int64_t until = 0;
  // How long the end waits for a call the control is still inside (a wait without end time may never return).
  std::int64_t endWaitMs = 60000;
  std::vector<ScenarioEvent> events;  // in order of `at`, equal times in file order
};

// Whether the world that plays the scenario converts text to and from a Windows code page: the simulated
// world asks iconv, winhost asks Windows.
using CodePageKnown = bool (*)(int codePage);

// Reads and validates the scenario file; throws InputError naming the file and the JSON path.
Scenario LoadScenario(const std::filesystem::path& file, CodePageKnown codePageKnown);
// The same for text already read; `displayName` names it in messages, `baseDir` anchors `fileArea`.
Scenario ParseScenario(const std::string& text, const std::string& displayName, const std::filesystem::path& baseDir,
                       CodePageKnown codePageKnown);

// The action's name as the scenario writes it ("set", "press", ...).
const char* ActionName(const Action& action);

}  // namespace ovrelt::simtool
