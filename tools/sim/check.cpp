#include "tools/sim/check.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>

#include "backends/portable/profile_reader.h"
#include "backends/render/gif_image.h"
#include "backends/sim/sim_host.h"
#include "src/control/line_variables.h"
#include "src/platform/conversions.h"
#include "src/platform/mglobal.h"
#include "src/stepdisplay/picture_names.h"
#include "tools/sim/definitions_file.h"
#include "tools/sim/language_texts.h"

namespace ovrelt::simtool {
namespace {

const char* const kDefinitions = "MaterialChange/MaterialChange.dat";
const char* const kModuleName = "OvreltSchrittleiste";
const char* const kCountVariable = "parameter<.maschinenanzahl>";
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

std::string Slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

std::optional<long long> DecimalNumber(const std::string& text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  if (i == text.size() || text.size() - i > 12) return std::nullopt;
  for (std::size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
  return std::stoll(text);
}

// The designation of the machine of a section named <designation>_Function_<number>; nullopt for any other name.
std::optional<std::string> SectionDesignation(const std::string& section) {
  const std::string marker = "_FUNCTION_";
  std::string upper = Upper(section);
  std::size_t at = upper.rfind(marker);
  if (at == std::string::npos) return std::nullopt;
  std::optional<long long> n = DecimalNumber(section.substr(at + marker.size()));
  if (!n || *n < -32768 || *n > 32767 || section[at + marker.size()] == '+') return std::nullopt;
  return section.substr(0, at);
}

struct NeededPicture {
  std::string name;  // as the control asks for it
  std::string why;
};

class Checker {
 public:
  Checker(std::filesystem::path area, const Scenario* scenario) : area_(std::move(area)), scenario_(scenario) {}

  std::vector<Problem> Run() {
    if (scenario_) ReadScenario();
    CheckDefinitions();
    CheckPictures();
    CheckTexts();
    return std::move(problems_);
  }

 private:
  void Add(std::string file, int line, std::string message) {
    problems_.push_back({std::move(file), line, std::move(message)});
  }

  // What the control will know of the line: its designations, its steps, its screen width.
  void ReadScenario() {
    std::map<std::string, Variant> initial(scenario_->variables.begin(), scenario_->variables.end());
    Integer count = 0;
    try {
      if (initial.count(kCountVariable)) count = CInt(initial[kCountVariable]);
    } catch (const RuntimeError&) {
    }
    for (long n = 1; n <= std::min<long>(count, 5); ++n) {
      auto it = initial.find("parameter<.maschinenbez_" + std::to_string(n) + ">");
      std::string d;
      try {
        if (it != initial.end()) d = CStr(it->second);
      } catch (const RuntimeError&) {
      }
      designations_[n] = d;
    }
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
        if (code > 999) steps_.insert(code);
      } catch (const RuntimeError&) {
      }
    };
    if (initial.count(kVarSchrittAm)) step(initial[kVarSchrittAm]);
    for (const auto& e : scenario_->events)
      if (const auto* vars = std::get_if<VariablesAction>(&e.action))
        for (const auto& [name, value] : vars->values)
          if (name == kVarSchrittAm) step(value);
  }

  void CheckDefinitions() {
    const std::filesystem::path file = area_ / "MaterialChange" / "MaterialChange.dat";
    DefinitionsFile defs = ReadDefinitions(file);
    if (!defs.found) {
      Add(kDefinitions, 0, "missing: no function can be opened, every function key shows the default symbol");
      return;
    }
    for (const auto& e : defs.beforeSections)
      Add(kDefinitions, e.line, e.key + " lies before the first section: never read");
    for (const auto& e : defs.malformed)
      Add(kDefinitions, e.line, "'" + e.key + "' is neither [section] nor key=value");
    std::vector<const DefinitionSection*> seen;
    for (const auto& section : defs.sections) {
      auto earlier = std::find_if(seen.begin(), seen.end(),
                                  [&](const DefinitionSection* s) { return SameName(s->name, section.name); });
      if (earlier != seen.end()) {
        Add(kDefinitions, section.line,
            "section [" + section.name + "] repeats the one at line " + std::to_string((*earlier)->line) +
                " and is never read");
        continue;
      }
      seen.push_back(&section);
      CheckSection(section, file);
    }
  }

  void CheckSection(const DefinitionSection& section, const std::filesystem::path& file) {
    const std::string where = "[" + section.name + "]";
    std::optional<std::string> designation = SectionDesignation(section.name);
    if (!designation) {
      Add(kDefinitions, section.line,
          "section " + where + " is not named <designation>_Function_<number>: the control never reads it");
    } else {
      bool known = false;
      for (const auto& [n, d] : designations_) known = known || SameName(d, *designation);
      if (!designations_.empty() && !known)
        Add(kDefinitions, section.line,
            "section " + where + ": no machine of the scenario is designated '" + *designation + "'");
      sectionDesignations_.push_back(*designation);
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
      if (OneOf(e.key, kIntegerKeys)) CheckNumber(section, e, file);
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
      Integer posMode = ReadInteger(section, "PosMode", file);
      if (posMode < 0 || posMode > 2)
        Add(kDefinitions, lineOf("PosMode"),
            (section.Find("PosMode") ? "PosMode " + std::to_string(posMode) + " is not 0, 1 or 2 in " + where
                                     : "PosMode is missing in " + where + " (read as -1)") +
                ": the program is not started and its window is not placed");
    }
    if (isTrue("EndWhenExitWindow") && value("EndMode").empty())
      Add(kDefinitions, lineOf("EndMode"),
          "EndMode is missing in " + where + ": EndWhenExitWindow is TRUE, so the close message posted is -1");
    if (isTrue("RemoteDeskTop") && value("WindowName2").empty())
      Add(kDefinitions, lineOf("RemoteDeskTop"),
          "RemoteDeskTop is TRUE but " + where + " has no WindowName2: the remote connection's window is never found");

    if (const DefinitionEntry* symbol = section.Find("SymbolName"); symbol && !symbol->value.empty())
      for (Integer r : Resolutions())
        Need(bilder::KonfiguriertesSymbol(symbol->value, Str(static_cast<long long>(r))),
             "function key symbol of " + where + " (" + kDefinitions + ":" + std::to_string(symbol->line) + ")");
  }

  // As the control reads it: the low 16 bits of the profile reader's result, -1 when missing or empty.
  Integer ReadInteger(const DefinitionSection& section, const char* key, const std::filesystem::path& file) {
    return static_cast<Integer>(
        static_cast<std::uint16_t>(portable::GetPrivateProfileIntA(section.name, key, -1, file.string())));
  }

  void CheckNumber(const DefinitionSection& section, const DefinitionEntry& e, const std::filesystem::path& file) {
    Integer read = ReadInteger(section, e.key.c_str(), file);
    std::optional<long long> n = DecimalNumber(e.value);
    if (e.value.empty())
      Add(kDefinitions, e.line, e.key + " is empty (read as -1)");
    else if (!n)
      Add(kDefinitions, e.line, e.key + " '" + e.value + "' is not a number (read as " + std::to_string(read) + ")");
    else if (*n < -32768 || *n > 32767)
      Add(kDefinitions, e.line, e.key + " " + e.value + " is out of range (read as " + std::to_string(read) + ")");
  }

  std::set<Integer> Resolutions() const {
    std::set<Integer> all(std::begin(kResolutions), std::end(kResolutions));
    all.insert(resolutions_.begin(), resolutions_.end());
    return all;
  }

  void Need(const std::string& name, const std::string& why) {
    if (std::none_of(needed_.begin(), needed_.end(), [&](const NeededPicture& p) { return p.name == name; }))
      needed_.push_back({name, why});
  }

  void CheckPictures() {
    Need(bilder::kEmpty, "blank key face");
    std::vector<std::string> machines;
    for (const auto& [n, d] : designations_) machines.push_back(d);
    for (const auto& d : sectionDesignations_)
      if (std::none_of(machines.begin(), machines.end(), [&](const std::string& m) { return SameName(m, d); }))
        machines.push_back(d);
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
        Need(bilder::ArtDatei(kModuleName, kind, r), std::string(what) + " symbol" + at);
      Need(bilder::PlusDatei(kModuleName, r), "plus symbol" + at);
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
      std::error_code ec;
      if (!std::filesystem::is_regular_file(full, ec)) {
        Add(Slashed(p.name), 0, "missing (" + p.why + ")");
        continue;
      }
      std::string error;
      if (!render::DecodeGifFile(full, &error))
        Add(Slashed(p.name), 0, "not a GIF the control can load: " + error + " (" + p.why + ")");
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
      const int machine = code / 1000;
      if (machine > 5) continue;  // no designation at all: the control reports the step itself
      auto it = designations_.find(machine);
      const std::string d = it == designations_.end() ? "" : it->second;
      const std::string key = "@MaterialChange." + d + "." + std::to_string(code - 1000 * machine);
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
  std::vector<NeededPicture> needed_;
  std::vector<Problem> problems_;
};

}  // namespace

std::string FormatProblem(const Problem& p) {
  if (p.file.empty()) return p.message;
  return p.file + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.message;
}

std::vector<Problem> CheckFileArea(const std::filesystem::path& fileArea, const Scenario* scenario) {
  return Checker(fileArea, scenario).Run();
}

}  // namespace ovrelt::simtool
