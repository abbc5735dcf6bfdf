#include "tools/sim/check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <utility>

#include "backends/portable/profile_reader.h"
#include "backends/render/gif_image.h"
#include "backends/sim/sim_host.h"
#include "src/control/line_variables.h"
#include "src/platform/conversions.h"
#include "src/platform/mglobal.h"
#include "src/platform/step_code.h"
#include "src/stepdisplay/picture_names.h"
#include "tools/scenario/definitions_file.h"
#include "tools/scenario/json_input.h"
#include "tools/scenario/language_texts.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

const char* const kDefinitions = "MaterialChange/MaterialChange.dat";
const char* const kModuleName = "OvreltSchrittleiste";
const Integer kResolutions[] = {800, 1024, 1280};

const std::vector<std::string> kKnownKeys = {
    "Program",       "Parameter",      "SymbolName",        "WindowName", "WindowName2",   "PosMode",
    "PosLeft",       "PosTop",         "PosWidth",          "PosHeight",  "EndTime",       "EndMode",
    "EndWindowName", "EndWindowName2", "EndWhenExitWindow", "LoginKey",   "RemoteDeskTop", "WaitBeforeLogin",
    "Picture",       "ChangePic",      "PasswordLevel"};
const std::vector<std::string> kIntegerKeys = {"PosMode", "PosLeft", "PosTop",          "PosWidth",     "PosHeight",
                                               "EndTime", "EndMode", "WaitBeforeLogin", "PasswordLevel"};
const std::vector<std::string> kBooleanKeys = {"EndWhenExitWindow", "RemoteDeskTop", "ChangePic"};

bool OneOf(const std::string& key, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, key); });
}

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

struct NeededPicture {
  std::string name;  // as the control asks for it
  std::string why;
  bool inSymbolRow;  // its width in twips is added up in an Integer
};

class Checker {
 public:
  Checker(std::filesystem::path area, const Scenario* scenario, const std::vector<Integer>& widths)
      : area_(std::move(area)), scenario_(scenario), resolutions_(widths.begin(), widths.end()) {}

  std::vector<Problem> Run() {
    if (scenario_) ReadScenario();
    CheckDefinitions();
    CheckPictures();
    CheckTexts();
    // The scenario's first, then the file area's by file; a file's by line, the file as a whole first.
    const std::string scenario = ScenarioName();
    std::stable_sort(problems_.begin(), problems_.end(), [&](const Problem& a, const Problem& b) {
      const bool aScenario = !scenario.empty() && a.file == scenario,
                 bScenario = !scenario.empty() && b.file == scenario;
      if (aScenario != bScenario) return aScenario;
      return Place(a) < Place(b);
    });
    return std::move(problems_);
  }

 private:
  // A message that names its place itself ("Texts/de.json:3: ...") sorts by that place.
  static std::pair<std::string, int> Place(const Problem& p) {
    if (!p.file.empty()) return {p.file, p.line};
    const std::size_t colon = p.message.find(':');
    if (colon == std::string::npos) return {p.message, 0};
    const std::size_t end = p.message.find(':', colon + 1);
    int line = 0;
    if (end != std::string::npos)
      if (std::optional<long long> n = DecimalNumber(p.message.substr(colon + 1, end - colon - 1));
          n.has_value() && *n > 0 && *n < 1000000000)
        line = static_cast<int>(*n);
    return {p.message.substr(0, colon), line};
  }

  void Add(std::string file, int line, std::string message) {
    problems_.push_back({std::move(file), line, std::move(message)});
  }

  // What the control will know of the line: its designations, its steps, its screen width.
  void ReadScenario() {
    std::map<std::string, Variant> initial(scenario_->variables.begin(), scenario_->variables.end());
    designations_ = ScenarioDesignations(*scenario_);
    if (initial.count(kVarAufloesung)) {
      try {
        Integer width = CInt(initial[kVarAufloesung]);
        // As the control takes it: a width beyond the design screen or below the smallest is the design's.
        if (width > 1280 || width < 800) width = 1280;
        resolutions_.insert(width);
      } catch (const RuntimeError&) {
      }
    }
    auto step = [&](const Variant& v) {
      try {
        Integer code = CInt(v);
        if (StepActive(code)) steps_.insert(code);
      } catch (const RuntimeError&) {
      }
    };
    if (initial.count(kVarSchrittAm)) step(initial[kVarSchrittAm]);
    for (const auto& e : scenario_->events)
      if (const auto* vars = std::get_if<VariablesAction>(&e.action))
        for (const auto& [name, value] : vars->values)
          if (name == kVarSchrittAm) step(value);

    // A machine the control never reads a designation for: one problem here, instead of a text key, an
    // acknowledgement word and a symbol name without the designation further on.
    Integer count = 0;
    try {
      if (initial.count(kCountVariable)) count = CInt(initial[kCountVariable]);
    } catch (const RuntimeError&) {
    }
    const std::string countText = std::string(kCountVariable) + " is " + std::to_string(count);
    for (long n = count + 1; n <= 5; ++n)
      if (initial.count("parameter<.maschinenbez_" + std::to_string(n) + ">"))
        Add(ScenarioName(), 0,
            "parameter<.maschinenbez_" + std::to_string(n) + "> is set but " + countText +
                ": the control never reads that designation");
    for (auto it = steps_.begin(); it != steps_.end();) {
      const int machine = static_cast<int>(StepMachine(*it));
      if (machine <= count && machine <= 5) {
        ++it;
        continue;
      }
      Add(ScenarioName(), 0,
          "step " + std::to_string(*it) + " is on machine " + std::to_string(machine) + " but " +
              (machine > 5 ? std::string("the line has at most 5 machines: the control reports an index error")
                           : countText + ": the machine has no designation, so its text, acknowledgement word and "
                                         "symbol are looked up without one"));
      it = steps_.erase(it);
    }
  }

  std::string ScenarioName() const { return scenario_ ? scenario_->file : ""; }

  void CheckDefinitions() {
    const std::filesystem::path file = area_ / "MaterialChange" / "MaterialChange.dat";
    DefinitionsFile defs = ReadDefinitions(file);
    if (!defs.found) {
      Add(kDefinitions, 0, "missing: no function can be opened, every function key shows the default symbol");
      return;
    }
    if (!defs.unread.empty()) {
      Add(kDefinitions, 0,
          defs.unread + ": the control reads nothing from it, every function key shows the default symbol");
      return;
    }
    for (const auto& e : defs.beforeSections)
      Add(kDefinitions, e.line, e.key + " lies before the first section: never read");
    for (const auto& e : defs.malformed)
      Add(kDefinitions, e.line, "'" + e.key + "' is neither [section] nor key=value");
    std::map<std::string, int> seen;  // folded name, line
    for (const auto& section : defs.sections) {
      auto [earlier, first] = seen.emplace(Folded(section.name), section.line);
      if (!first) {
        Add(kDefinitions, section.line,
            "section [" + section.name + "] repeats the one at line " + std::to_string(earlier->second) +
                " and is never read");
        continue;
      }
      CheckSection(section);
    }
  }

  void CheckSection(const DefinitionSection& section) {
    const std::string where = "[" + section.name + "]";
    std::optional<std::string> designation;
    if (auto name = ParseFunctionSectionName(section.name)) designation = name->designation;
    if (!designation) {
      Add(kDefinitions, section.line,
          "section " + where + " is not named <designation>_Function_<number>: the control never reads it");
      return;  // what it holds is never read: nothing in it matters
    } else {
      bool known = false;
      for (const auto& [n, d] : designations_) known = known || SameName(d, *designation);
      if (!designations_.empty() && !known)
        Add(kDefinitions, section.line,
            "section " + where + ": no machine of the scenario is designated '" + *designation + "'");
      if (sectionDesignationSet_.insert(Folded(*designation)).second) sectionDesignations_.push_back(*designation);
    }

    std::vector<const DefinitionEntry*> read;
    for (const auto& e : section.entries) {
      if (!OneOf(e.key, kKnownKeys)) {
        Add(kDefinitions, e.line, "unknown key '" + e.key + "' in " + where + ": the control never reads it");
        continue;
      }
      auto first =
          std::find_if(read.begin(), read.end(), [&](const DefinitionEntry* r) { return SameName(r->key, e.key); });
      if (first != read.end()) {
        Add(kDefinitions, e.line, e.key + " repeats line " + std::to_string((*first)->line) + " and is never read");
        continue;
      }
      read.push_back(&e);
      if (OneOf(e.key, kIntegerKeys)) CheckNumber(e);
      if (OneOf(e.key, kBooleanKeys) && Upper(e.value) != "TRUE" && Upper(e.value) != "FALSE")
        Add(kDefinitions, e.line, e.key + " '" + e.value + "' is neither TRUE nor FALSE (read as FALSE)");
    }

    auto value = [&](const char* key) -> std::string {
      const DefinitionEntry* e = section.Find(key);
      return e ? e->value : "";
    };
    auto isTrue = [&](const char* key) { return Upper(value(key)) == "TRUE"; };
    auto lineOf = [&](const char* key) {
      const DefinitionEntry* e = section.Find(key);
      return e ? e->line : section.line;
    };

    const bool program = !value("Program").empty();
    if (!program && value("Picture").empty())
      Add(kDefinitions, section.line,
          "section " + where +
              " has neither Program nor Picture: the function key shows \"No item found: " + section.name + "\"");

    if (program || section.Find("PosMode")) {
      Integer posMode = ReadInteger(section.Find("PosMode"));
      if (posMode < 0 || posMode > 2)
        Add(kDefinitions, lineOf("PosMode"),
            (section.Find("PosMode") ? "PosMode " + std::to_string(posMode) + " is not 0, 1 or 2 in " + where
                                     : "PosMode is missing in " + where + " (read as -1)") +
                ": the program is not started and its window is not placed");
    }
    if (isTrue("EndWhenExitWindow") && value("EndMode").empty())
      Add(kDefinitions, lineOf("EndMode"),
          "EndMode is missing in " + where + ": EndWhenExitWindow is TRUE, so the close message posted is -1");
    CheckRanges(section, where);
    if (isTrue("RemoteDeskTop") && value("WindowName2").empty())
      Add(kDefinitions, lineOf("RemoteDeskTop"),
          "RemoteDeskTop is TRUE but " + where + " has no WindowName2: the remote connection's window is never found");

    if (const DefinitionEntry* symbol = section.Find("SymbolName"); symbol && !symbol->value.empty())
      for (Integer r : Resolutions())
        Need(bilder::KonfiguriertesSymbol(symbol->value, Str(static_cast<long long>(r))),
             "function key symbol of " + where + " (" + kDefinitions + ":" + std::to_string(symbol->line) + ")");
  }

  // The values the control gives a meaning to; -1 is what a missing key reads as, so it passes.
  void CheckRanges(const DefinitionSection& section, const std::string& where) {
    auto present = [&](const char* key) -> const DefinitionEntry* {
      const DefinitionEntry* e = section.Find(key);
      return e && !e->value.empty() && DecimalNumber(e->value) ? e : nullptr;
    };
    auto below = [&](const char* key, Integer limit, const std::string& meaning) {
      if (const DefinitionEntry* e = present(key); e && ReadInteger(e) < limit)
        Add(kDefinitions, e->line,
            std::string(key) + " " + std::to_string(ReadInteger(e)) + " in " + where + " " + meaning);
    };
    below("EndTime", -1,
          "is negative: the control does not wait, it tests the window right after the close message (0 waits "
          "without limit)");
    below("WaitBeforeLogin", -1, "is negative: counts as 0, the login is typed at once");
    below("PasswordLevel", -1, "is negative: counts as 0");
    if (Upper(value(section, "EndWhenExitWindow")) == "TRUE")
      below("EndMode", 0, "is no window message number: the close message cannot be posted");
    if (ReadInteger(section.Find("PosMode")) == 2) {
      below("PosWidth", 1, "is no width: PosMode 2 sizes the window with it");
      below("PosHeight", 1, "is no height: PosMode 2 sizes the window with it");
    }
  }

  static std::string value(const DefinitionSection& section, const char* key) {
    const DefinitionEntry* e = section.Find(key);
    return e ? e->value : "";
  }

  // As the control reads it: the low 16 bits of the profile reader's result, -1 when missing or empty.
  static Integer ReadInteger(const DefinitionEntry* e) {
    if (!e || e->value.empty()) return -1;
    return static_cast<Integer>(static_cast<std::uint16_t>(portable::ParseProfileInteger(e->raw)));
  }

  void CheckNumber(const DefinitionEntry& e) {
    Integer read = ReadInteger(&e);
    std::optional<long long> n = DecimalNumber(e.value);
    if (e.value.empty())
      Add(kDefinitions, e.line, e.key + " is empty (read as -1)");
    else if (!n)
      Add(kDefinitions, e.line, e.key + " '" + e.value + "' is not a number (read as " + std::to_string(read) + ")");
    else if (*n < -32768 || *n > 32767)
      Add(kDefinitions, e.line, e.key + " " + e.value + " is out of range (read as " + std::to_string(read) + ")");
  }

  static constexpr int kIntegerMax = 32767;
  double TwipsPerPixel() const { return scenario_ ? scenario_->screen.twipsPerPixel : 15.0; }

  std::set<Integer> Resolutions() const {
    std::set<Integer> all(std::begin(kResolutions), std::end(kResolutions));
    all.insert(resolutions_.begin(), resolutions_.end());
    return all;
  }

  void Need(const std::string& name, const std::string& why, bool inSymbolRow = false) {
    if (neededNames_.insert(name).second) needed_.push_back({name, why, inSymbolRow});
  }

  void CheckPictures() {
    Need(bilder::kEmpty, "blank key face");
    std::vector<std::string> machines;
    std::set<std::string> folded;
    for (const auto& [n, d] : designations_)
      if (folded.insert(Folded(d)).second) machines.push_back(d);
    for (const auto& d : sectionDesignations_)
      if (folded.insert(Folded(d)).second) machines.push_back(d);
    const std::pair<const char*, const char*> kinds[] = {{bilder::kHand, "hand"},
                                                         {bilder::kHandS, "hand S"},
                                                         {bilder::kView, "view"},
                                                         {bilder::kReset, "reset"},
                                                         {bilder::kStart, "start"}};
    for (Integer width : Resolutions()) {
      const std::string r = Str(static_cast<long long>(width));
      const std::string at = " at " + r + " pixels";
      Need(bilder::OkDatei(r), "OK key" + at);
      for (const auto& [kind, what] : kinds)
        Need(bilder::ArtDatei(kModuleName, kind, r), std::string(what) + " symbol" + at, true);
      Need(bilder::PlusDatei(kModuleName, r), "plus symbol" + at, true);
      Need(bilder::StandardFunktionsSymbol(r), "default function key symbol" + at);
      for (const auto& d : machines) Need(bilder::MaschinenSymbol(d, r), "symbol of machine " + d + at);
    }
    sim::FileArea files(area_);
    for (const auto& p : needed_) {
      std::string full;
      try {
        full = files.Resolve(p.name);
      } catch (const RuntimeError&) {
        Add(Slashed(p.name), 0, "lies outside the file area (" + p.why + ")");
        continue;
      }
      if (std::string why = NotARegularFile(full); !why.empty()) {
        Add(Slashed(p.name), 0, (why == "no such file" ? "missing" : why) + " (" + p.why + ")");
        continue;
      }
      // The decoder the simulated control loads pictures with, with its limits.
      std::string error;
      std::optional<render::RgbaImage> image = render::DecodeGifFile(full, &error);
      if (!image) {
        Add(Slashed(p.name), 0, "not a GIF the control can load: " + error + " (" + p.why + ")");
        continue;
      }
      // The symbol row adds the widths in twips up in an Integer: one picture this wide overflows it.
      const double twips = static_cast<double>(image->width) * TwipsPerPixel();
      if (p.inSymbolRow && twips >= kIntegerMax + 0.5)
        Add(Slashed(p.name), 0,
            "is " + std::to_string(image->width) + " pixels wide, " + std::to_string(static_cast<long long>(twips)) +
                " twips: beyond the symbol row's " + std::to_string(kIntegerMax) +
                ", the control reports an overflow (" + p.why + ")");
    }
  }

  void CheckTexts() {
    std::error_code ec;
    std::set<std::string> languages;
    for (std::filesystem::directory_iterator it(area_ / "Texts", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      try {
        LoadLanguageTextsFile(it->path(), "Texts/" + it->path().filename().string());
      } catch (const InputError& e) {
        Add("", 0, e.what());
        languages.insert(it->path().stem().string());
      }
    }
    if (!scenario_) return;
    const std::string file = LanguageTextsFile(scenario_->language).generic_string();
    if (languages.count(scenario_->language)) return;  // already reported as malformed
    LanguageTexts texts = LoadLanguageTexts(area_, scenario_->language);
    if (!texts.found) {
      Add(file, 0, "missing: no step text of language " + scenario_->language + " can be shown");
      return;
    }
    for (Integer code : steps_) {
      const int machine = static_cast<int>(StepMachine(code));
      auto it = designations_.find(machine);
      const std::string d = it == designations_.end() ? "" : it->second;
      const std::string key = "@MaterialChange." + d + "." + std::to_string(StepNumber(code));
      if (!texts.texts.count(key))
        Add(file, 0, "no text for " + key + " (step " + std::to_string(code) + " of the scenario)");
    }
  }

  std::filesystem::path area_;
  const Scenario* scenario_;
  std::map<long, std::string> designations_;
  std::set<Integer> resolutions_;
  std::set<Integer> steps_;
  std::vector<std::string> sectionDesignations_;
  std::set<std::string> sectionDesignationSet_;
  std::vector<NeededPicture> needed_;
  std::set<std::string> neededNames_;
  std::vector<Problem> problems_;
};

}  // namespace

std::map<long, std::string> ScenarioDesignations(const Scenario& scenario) {
  std::map<std::string, Variant> initial(scenario.variables.begin(), scenario.variables.end());
  std::map<long, std::string> designations;
  Integer count = 0;
  try {
    if (initial.count(kCountVariable)) count = CInt(initial[kCountVariable]);
  } catch (const RuntimeError&) {
  }
  for (long n = 1; n <= std::min<long>(count, kMachines); ++n) {
    auto it = initial.find(MachineDesignationVariable(n));
    std::string d;
    try {
      if (it != initial.end()) d = CStr(it->second);
    } catch (const RuntimeError&) {
    }
    designations[n] = d;
  }
  return designations;
}

std::string MachineDesignationVariable(long machine) {
  return "parameter<.maschinenbez_" + std::to_string(machine) + ">";
}

std::string FormatProblem(const Problem& p) {
  if (p.file.empty()) return Printable(p.message);
  return Printable(p.file + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.message);
}

std::vector<Problem> CheckFileArea(const std::filesystem::path& fileArea, const Scenario* scenario,
                                   const std::vector<Integer>& widths) {
  return Checker(fileArea, scenario, widths).Run();
}

}  // namespace ovrelt::simtool
