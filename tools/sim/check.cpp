/*
 * Compares a file area, and a scenario when there is one, with what the control will ask for, and
 * returns the differences as a sorted list of problems. Checker does this in a fixed order: the
 * scenario yields designations, steps, screen widths and read times, the definitions file adds its
 * own designations and symbol pictures, and the picture and text checks then work from what has
 * been collected. Problems already told at their cause are kept from showing up again further on,
 * mostly by dropping the step or designation concerned from the shared members. ControlVariables
 * separately lists the variables the control reads, using the same table of cyclic variables and
 * the same reading of designations.
 */
#include "tools/sim/check.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>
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
#include "tools/sim/picture_slots.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

// The name problems are filed and sorted under; CheckDefinitions builds the path it opens from
// area_ instead.
const char* const kDefinitions = "MaterialChange/MaterialChange.dat";
const char* const kModuleName = "OvreltSchrittleiste";
// Pictures are checked at these widths even without a scenario; Resolutions() adds the caller's
// and the scenario's widths to them.
const Integer kResolutions[] = {800, 1024, 1280};

// Serves twice in CheckSection: a key outside this list is told as unknown, and the listed keys a
// section lacks are the candidates for what a mistyped key was meant to be.
const std::vector<std::string> kKnownKeys = {
    "Program",       "Parameter",      "SymbolName",        "WindowName", "WindowName2",   "PosMode",
    "PosLeft",       "PosTop",         "PosWidth",          "PosHeight",  "EndTime",       "EndMode",
    "EndWindowName", "EndWindowName2", "EndWhenExitWindow", "LoginKey",   "RemoteDeskTop", "WaitBeforeLogin",
    "Picture",       "ChangePic",      "PasswordLevel"};
// These keys go through CheckNumber, which also tells an empty value. CheckMissingValues relies on
// that and does not count an integer key that is written but empty as lacking.
const std::vector<std::string> kIntegerKeys = {"PosMode", "PosLeft", "PosTop",          "PosWidth",     "PosHeight",
                                               "EndTime", "EndMode", "WaitBeforeLogin", "PasswordLevel"};
const std::vector<std::string> kBooleanKeys = {"EndWhenExitWindow", "RemoteDeskTop", "ChangePic"};

bool OneOf(const std::string& key, const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, key); });
}

std::string Upper(std::string s) {
  // toupper is undefined for negative arguments other than EOF, and a plain char above 127 can be
  // negative, hence the cast to unsigned char first.
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Where the panel shows a picture, and so how much room it has (picture_slots.h).
enum class Room { KeyUp, KeyDown, Machine, Kind, Plus };

// One file name to look for, with the reason quoted in its problems. Need() keeps the first
// request for a name, so a file wanted for several purposes carries the reason, room and width of
// the first one.
struct NeededPicture {
  std::string name;  // as the control asks for it
  std::string why;
  Room room;
  Integer width;  // the screen width it is asked for at; 0: every width (the blank key face)
};

// A picture whose drawing is less than this part of its slot both ways leaves the slot looking empty.
constexpr int kEmptyParts = 3;

// The pictures for which this holds share one row: their widths are judged together in CheckRow,
// and their twips are tested against the Integer range.
bool InSymbolRow(Room room) { return room == Room::Kind || room == Room::Plus; }

std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
std::string Size(const PixelSize& p) { return Size(p.width, p.height); }

// The part of a picture that is not transparent; 0x0 when every pixel is.
PixelSize Drawn(const render::RgbaImage& image) {
  // The bounds start inside out, so the first visible pixel sets all four. Visible pixels in
  // columns 2 to 5 of row 3 alone end as left 2, right 5, top 3, bottom 3, which gives 4x1.
  int left = image.width, right = -1, top = image.height, bottom = -1;
  // A single iterator runs along with both loops, so argb must hold width times height pixels, row
  // after row from the top.
  auto pixel = image.argb.begin();
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x, ++pixel)
      if (*pixel >> 24) {  // alpha
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  // right is still -1 when no pixel was visible; the bounds would otherwise give a meaningless
  // size.
  return right < 0 ? PixelSize{} : PixelSize{right - left + 1, bottom - top + 1};
}

// The variables the control reads in every refresh, what each is, and what it does without it.
struct CyclicVariable {
  const char* name;
  const char* what;
  const char* without;
};
// Read by CheckScenarioVariables for its problems and by ControlVariables for its listing, so an
// entry added here appears in both.
const CyclicVariable kCyclic[] = {
    {kVarSchrittAm, "the step code", "no step is ever shown"},
    {kVarHandEin, "the hand-input word", "the word stays 0: no step kind and no OK key is ever shown"},
    {kVarSchrittCustomer, "the customer step", "it stays 0: no step counts as a customer step"},
    {kVarFunktion, "the function number",
     "it stays 0: the function key keeps its designed picture and opens <designation>_Function_0"},
    {kVarHandEin2, "the second hand-input word", "its bit 9 counts as clear: the function key is never offered"},
};

// Being the largest value, it loses every std::min against a real time and lies after any real
// time in a comparison, so "not at all" needs no flag of its own.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

class Checker {
 public:
  // The widths passed in are taken as they are; the clamping in ReadScenario applies just to the
  // scenario's own screen width.
  Checker(std::filesystem::path area, const Scenario* scenario, const std::vector<Integer>& widths)
      : area_(std::move(area)), scenario_(scenario), resolutions_(widths.begin(), widths.end()) {}

  // Good for one call per object: the checks add to the members, and the problem list is moved out
  // at the end.
  std::vector<Problem> Run() {
    // Has to come first: CheckDefinitions compares sections with designations_, CheckPictures
    // needs the scenario's widths, and CheckTexts goes through steps_.
    if (scenario_) ReadScenario();
    // Has to come before CheckPictures, which loads the symbols requested here and wants a machine
    // symbol for the designations found in section names.
    CheckDefinitions();
    CheckPictures();
    CheckTexts();
    // The scenario's first, then the file area's by file; a file's by line, the file as a whole first.
    const std::string scenario = ScenarioName();
    // The sort is stable, so problems with the same file and line stay in the order they were
    // found.
    std::stable_sort(problems_.begin(), problems_.end(), [&](const Problem& a, const Problem& b) {
      // Without a scenario its name is empty, and so is the file of a problem that names its own
      // place; the test for empty keeps the two from matching.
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
    // With no colon there is no place to split off, so the whole message is the sort key.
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

  // What the control will know of the line: its designations, its steps, its screen width, and when the
  // scenario gives each variable.
  void ReadScenario() {
    std::map<std::string, Variant> initial(scenario_->variables.begin(), scenario_->variables.end());
    designations_ = ScenarioDesignations(*scenario_);
    // emplace does not replace an existing entry, so the 0 recorded here stays when an event sets
    // the variable again later.
    for (const auto& [name, value] : scenario_->variables) given_.emplace(name, 0);
    if (initial.count(kVarAufloesung)) {
      // A value CInt refuses adds no width, and the pictures are then checked at the remaining
      // ones.
      try {
        Integer width = CInt(initial[kVarAufloesung]);
        // As the control takes it: a width beyond the design screen or below the smallest is the design's.
        if (width > 1280 || width < 800) width = 1280;
        resolutions_.insert(width);
      } catch (const RuntimeError&) {
      }
    }
    // Notes one value of the step code. steps_ takes active codes, for the text check;
    // stepChanges_ takes inactive ones too, because they mark the end of the step before them in
    // FirstReadOfMachine.
    auto step = [&](std::int64_t at, const Variant& v) {
      try {
        Integer code = CInt(v);
        stepChanges_.emplace_back(at, code);
        if (StepActive(code)) steps_.insert(code);
      } catch (const RuntimeError&) {
      }
    };
    // Goes in ahead of the events' values. FirstReadOfMachine takes an entry as lasting until the
    // next one, so stepChanges_ depends on the scenario's events coming in time order.
    if (initial.count(kVarSchrittAm)) step(0, initial[kVarSchrittAm]);
    for (const auto& e : scenario_->events) {
      if (const auto* vars = std::get_if<VariablesAction>(&e.action))
        for (const auto& [name, value] : vars->values) {
          // The first event that sets the variable wins, as emplace leaves the entry alone
          // afterwards.
          given_.emplace(name, e.at);
          if (name == kVarSchrittAm) step(e.at, value);
        }
      // The refreshes begin with start = True, or with the host's own call of WerteLesen.
      bool refreshes = false;
      if (const auto* set = std::get_if<SetAction>(&e.action))
        for (const auto& p : set->properties) refreshes = refreshes || (p.name == "start" && p.value == True);
      if (const auto* call = std::get_if<CallAction>(&e.action)) refreshes = call->method == "WerteLesen";
      // Several events can start the refreshes; the earliest one decides from when the cyclic
      // variables are needed.
      if (refreshes) firstRefresh_ = std::min(firstRefresh_, e.at);
    }

    // A machine the control never reads a designation for: one problem here, instead of a text key, an
    // acknowledgement word and a symbol name without the designation further on.
    Integer count = 0;
    try {
      if (initial.count(kCountVariable)) count = CInt(initial[kCountVariable]);
    } catch (const RuntimeError&) {
    }
    // Kept apart from a count of 0: when the count is not given, CheckScenarioVariables reports
    // that once, and the surplus designations and steps that follow from it are not told one by
    // one.
    const bool countGiven = initial.count(kCountVariable) > 0;
    const std::string countText = std::string(kCountVariable) + " is " + std::to_string(count);
    // With a count of 2, a designation set for machine 3, 4 or 5 is told here.
    if (countGiven)
      for (long n = count + 1; n <= 5; ++n)
        if (initial.count(MachineDesignationVariable(n)))
          Add(ScenarioName(), 0,
              MachineDesignationVariable(n) + " is set but " + countText +
                  ": the control never reads that designation");
    if (count > kMachines)
      Add(ScenarioName(), 0,
          countText + " but a line has at most " + std::to_string(kMachines) +
              " machines: the control reads the designations above the fifth too and reports an index error for "
              "each; give at most " +
              std::to_string(kMachines));
    // Drops the steps on machines outside the count, so that CheckTexts does not also ask for
    // their texts. With a count of 2, a step on machine 1 stays and one on machine 3 is erased.
    for (auto it = steps_.begin(); it != steps_.end();) {
      const int machine = static_cast<int>(StepMachine(*it));
      if (machine <= count && machine <= 5) {
        ++it;
        continue;
      }
      // When the count is not given, a step on a machine up to 5 is dropped without a problem of
      // its own; above 5 it is told whatever the count.
      if (machine > 5 || countGiven)
        Add(ScenarioName(), 0,
            "step " + std::to_string(*it) + " is on machine " + std::to_string(machine) + " but " +
                (machine > 5 ? std::string("the line has at most 5 machines: the control reports an index error")
                             : countText + ": the machine has no designation, so its text, acknowledgement word and "
                                           "symbol are looked up without one"));
      // erase returns the iterator after the removed element; incrementing the old one would be
      // undefined.
      it = steps_.erase(it);
    }
    // Must run before the loop below erases the empty designations: it reads them through
    // designations_[n], which would insert the erased entries again, and the later checks would
    // then meet empty names.
    CheckScenarioVariables(count);
    // A machine without a designation is told once, above: not again by its symbol, texts and sections.
    for (auto it = designations_.begin(); it != designations_.end();) {
      if (!it->second.empty()) {
        ++it;
        continue;
      }
      // Remembers the gap after the entry is gone. CheckSection then no longer tells a section's
      // designation as unknown, since it may belong to the machine that has none.
      designationMissing_ = true;
      // The machine's steps go with it, or CheckTexts would look for text keys with nothing
      // between the dots.
      for (auto step = steps_.begin(); step != steps_.end();)
        step = StepMachine(*step) == it->first ? steps_.erase(step) : std::next(step);
      it = designations_.erase(it);
    }
  }

  // When the scenario first gives a variable: 0 for its own "variables", an event's time, or kNever.
  std::int64_t GivenAt(const std::string& name) const {
    auto it = given_.find(name);
    return it == given_.end() ? kNever : it->second;
  }

  // The first refresh at which a step of the machine is active, or kNever.
  std::int64_t FirstReadOfMachine(long machine) const {
    if (firstRefresh_ == kNever) return kNever;
    // Example: a step of machine 1 from 0 ms, one of machine 2 from 5000 ms, and the first refresh
    // at 1000 ms. Machine 1 is first read at 1000, as its step is still on then, and machine 2 at
    // 5000.
    for (std::size_t i = 0; i < stepChanges_.size(); ++i) {
      const auto [at, code] = stepChanges_[i];
      if (!StepActive(code) || StepMachine(code) != machine) continue;
      // A step lasts until the next change of the code; the last one has no end.
      const std::int64_t until = i + 1 < stepChanges_.size() ? stepChanges_[i + 1].first : kNever;
      if (firstRefresh_ <= at) return at;
      // A step that ended before the refreshes began was not read, so the search goes on to later
      // ones. The comparison is strict because at the moment of the change the next code is
      // already in force.
      if (firstRefresh_ < until) return firstRefresh_;
    }
    return kNever;
  }

  // A variable the control reads, `from` ms on (0: at creation), that the scenario does not give by then.
  void NotGiven(const std::string& name, const std::string& what, std::int64_t from, const std::string& without,
                const std::string& give) {
    const std::int64_t at = GivenAt(name);
    // Given at the very millisecond of the first read counts as in time. A variable first given at
    // 3000 ms but read from 1000 ms on goes on to the last of the three wordings below.
    if (at == 0 || at <= from) return;
    std::string message = name + ", " + what + ", ";
    if (at == kNever)
      message += "is not given: " + without;
    else if (from == 0)
      message += "is given only by the event at " + std::to_string(at) +
                 " ms, but the control reads it once, at creation: " + without;
    else
      message += "is given only from " + std::to_string(at) + " ms, but the control reads it from " +
                 std::to_string(from) + " ms on: until then " + without;
    Add(ScenarioName(), 0, message + "; give it in \"variables\"" + give);
  }

  // Every variable the control reads for the line, at creation, on every refresh and for each machine the
  // scenario's steps visit, that the scenario does not give when the control first reads it.
  void CheckScenarioVariables(Integer count) {
    const std::string atCreation = "the control reports the failed read at creation and ";
    NotGiven(kCountVariable, "the machine count", 0,
             atCreation +
                 "reads no designation, so every text key, acknowledgement word and machine symbol is "
                 "looked up without one",
             ", the number of machines");
    // Stops at kMachines even when the count is larger, since ReadScenario has told the excessive
    // count already.
    for (long n = 1; n <= std::min<long>(count, kMachines); ++n) {
      const std::string name = MachineDesignationVariable(n), machine = "machine " + std::to_string(n);
      const std::string without =
          " has none, so its text keys, acknowledgement word, machine symbol and function sections are looked up "
          "without one";
      const std::string give = ", such as \"M" + std::to_string(n) + "\"";
      NotGiven(name, "the designation of " + machine, 0, atCreation + machine + without, give);
      // A designation given from the start passes NotGiven even if it is empty, so that case needs
      // its own test. The two cannot both report the same machine, because NotGiven speaks up just
      // when the time is not 0.
      if (GivenAt(name) == 0 && designations_[n].empty())
        Add(ScenarioName(), 0, name + ", the designation of " + machine + ", is empty: " + machine + without + give);
    }
    NotGiven(kVarAufloesung, "the screen width", 0, atCreation + "scales the panel to 1280 pixels",
             ", the panel's screen width in pixels");
    NotGiven(kVarArabisch, "right-to-left texts", 0, atCreation + "writes the step text left to right",
             ", false for left to right");
    if (firstRefresh_ == kNever) return;  // nothing starts the refreshes: the rest is never read
    for (const auto& v : kCyclic)
      NotGiven(v.name, v.what, firstRefresh_, std::string("every refresh reports the failed read and ") + v.without,
               "");
    // The name of an acknowledgement word contains the designation, so a machine without one has
    // no name to look up here.
    for (const auto& [n, d] : designations_) {
      if (d.empty()) continue;  // told above: the machine has no designation
      // The word counts as read from the first refresh that finds a step of this machine active; a
      // machine the steps do not visit needs no word.
      const std::int64_t from = FirstReadOfMachine(n);
      if (from == kNever) continue;
      NotGiven(QuittungsVariable(d), "the acknowledgement word of machine " + d, from,
               "every refresh while a step of " + d +
                   " is active reports the failed read, both keys stay blank and latched down, the OK key writes "
                   "nothing and the function key's first press closes (status 2) instead of opening",
               ", 0 for not acknowledged");
    }
  }

  std::string ScenarioName() const { return scenario_ ? scenario_->file : ""; }

  void CheckDefinitions() {
    const std::filesystem::path file = area_ / "MaterialChange" / "MaterialChange.dat";
    DefinitionsFile defs = ReadDefinitions(file);
    // Without a readable file the check ends here, so no designations and no symbols are collected
    // from sections. The picture and text checks still run.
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
      // emplace leaves the first section in the map, so a third section of the same name is also
      // told against the line of the first.
      auto [earlier, first] = seen.emplace(Folded(section.name), section.line);
      if (!first) {
        Add(kDefinitions, section.line,
            "section [" + section.name + "] repeats the one at line " + std::to_string(earlier->second) +
                " and is never read");
        // The contents of a repeated section are not checked, and its symbol is not requested
        // either.
        continue;
      }
      CheckSection(section);
    }
  }

  void CheckSection(const DefinitionSection& section) {
    const std::string where = "[" + section.name + "]";
    std::optional<std::string> designation;
    // Stays empty when the name does not have the form of a function section.
    if (auto name = ParseFunctionSectionName(section.name)) designation = name->designation;
    if (!designation) {
      Add(kDefinitions, section.line,
          "section " + where + " is not named <designation>_Function_<number>: the control never reads it");
      return;  // what it holds is never read: nothing in it matters
    } else {
      bool known = false;
      for (const auto& [n, d] : designations_) known = known || SameName(d, *designation);
      // Needs designations to compare with: without a scenario, or with none left in it, any
      // designation is accepted.
      if (!designations_.empty() && !known && !designationMissing_)
        Add(kDefinitions, section.line,
            "section " + where + ": no machine of the scenario is designated '" + *designation + "'");
      // Collected even when no machine of the scenario bears it, so that CheckPictures asks for
      // its machine symbol. The set compares folded names, while the vector keeps the first
      // spelling for file names and messages.
      if (sectionDesignationSet_.insert(Folded(*designation)).second) sectionDesignations_.push_back(*designation);
    }

    // The first entry of each known key. Later ones are told as repeats and are not checked for
    // their values.
    std::vector<const DefinitionEntry*> read;
    for (const auto& e : section.entries) {
      if (!OneOf(e.key, kKnownKeys)) {
        // A slip of the keyboard leaves the key it meant missing: name it.
        std::vector<std::string> lacking;
        // Keys the section already has are left out of the suggestions: the slip must have cost it
        // a key that it now lacks.
        for (const auto& k : kKnownKeys)
          if (!section.Find(k)) lacking.push_back(k);
        const std::string meant = LikelyMeant(e.key, lacking);
        Add(kDefinitions, e.line,
            "unknown key '" + e.key + "' in " + where + ": the control never reads it" +
                (meant.empty() ? "" : "; did you mean " + meant + ", which the section lacks?"));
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
      // An empty value is told here too, as it is neither of the two words.
      if (OneOf(e.key, kBooleanKeys) && Upper(e.value) != "TRUE" && Upper(e.value) != "FALSE")
        Add(kDefinitions, e.line, e.key + " '" + e.value + "' is neither TRUE nor FALSE (read as FALSE)");
    }

    // A missing key and an empty one both give "", so the tests below treat them alike.
    auto value = [&](const char* key) -> std::string {
      const DefinitionEntry* e = section.Find(key);
      return e ? e->value : "";
    };
    auto isTrue = [&](const char* key) { return Upper(value(key)) == "TRUE"; };
    // A missing key has no line of its own, so its problem goes to the line of the section
    // heading.
    auto lineOf = [&](const char* key) {
      const DefinitionEntry* e = section.Find(key);
      return e ? e->line : section.line;
    };

    const bool program = !value("Program").empty();
    if (!program && value("Picture").empty())
      Add(kDefinitions, section.line,
          "section " + where +
              " has neither Program nor Picture: the function key shows \"No item found: " + section.name + "\"");

    const Integer posMode = ReadInteger(section.Find("PosMode"));
    // A section that just shows a picture may leave PosMode out, but one that is written is
    // checked. A key written without a value reads as -1 and is told as not being 0, 1 or 2.
    if (program || section.Find("PosMode")) {
      if (posMode < 0 || posMode > 2)
        Add(kDefinitions, lineOf("PosMode"),
            (section.Find("PosMode") ? "PosMode " + std::to_string(posMode) + " is not 0, 1 or 2 in " + where
                                     : "PosMode is missing in " + where + " (read as -1)") +
                ": the program is not started and its window is not placed; give 0 (centred), 1 (at PosLeft and "
                "PosTop) or 2 (also sized to PosWidth and PosHeight)");
    }
    if (isTrue("EndWhenExitWindow") && value("EndMode").empty())
      Add(kDefinitions, lineOf("EndMode"),
          "EndMode is missing in " + where +
              ": EndWhenExitWindow is TRUE, so the close message posted is -1; give the window message, 16 closes");
    // Runs for sections without a program too, since it judges values that are written;
    // CheckMissingValues below asks for keys that make sense just for a program.
    CheckRanges(section, where);
    if (isTrue("RemoteDeskTop") && value("WindowName2").empty())
      Add(kDefinitions, lineOf("RemoteDeskTop"),
          "RemoteDeskTop is TRUE but " + where + " has no WindowName2: the remote connection's window is never found");
    if (program) CheckMissingValues(section, where, posMode);
    // Queues the symbol at each width for CheckPictures. A symbol that several sections name is
    // looked up once, and its problem names the first of them.
    if (const DefinitionEntry* symbol = section.Find("SymbolName"); symbol && !symbol->value.empty())
      for (Integer r : Resolutions())
        Need(bilder::KonfiguriertesSymbol(symbol->value, Str(static_cast<long long>(r))),
             "function key symbol of " + where + " (" + kDefinitions + ":" + std::to_string(symbol->line) + ")",
             Room::KeyDown, r);
  }

  // Keys a program's function needs for what its other keys ask: missing, they read as "" or -1, and the
  // control does something the author hardly meant. A key written empty is told where it stands.
  void CheckMissingValues(const DefinitionSection& section, const std::string& where, Integer posMode) {
    // An integer key written empty does not count as lacking, because CheckNumber has already told
    // it as read as -1. A text key written empty does count.
    auto lacks = [&](const char* key) {
      const DefinitionEntry* e = section.Find(key);
      return !e || (e->value.empty() && !OneOf(key, kIntegerKeys));
    };
    auto tell = [&](const char* key, const std::string& because) {
      const DefinitionEntry* e = section.Find(key);
      Add(kDefinitions, e ? e->line : section.line, std::string(key) + " is missing in " + where + ": " + because);
    };
    const bool remote = Upper(value(section, "RemoteDeskTop")) == "TRUE";
    const bool ends = Upper(value(section, "EndWhenExitWindow")) == "TRUE";
    // A remote function that names WindowName2 can do without WindowName.
    if (lacks("WindowName") && !(remote && !lacks("WindowName2")))
      tell("WindowName",
           "the program is started but no window can match, so after about 3 s the function key comes back up "
           "(status 11); give the title pattern of its window");
    // Mode 1 uses the position alone, and mode 2 the position and the size, hence the second test
    // for 2 below.
    if (posMode == 1 || posMode == 2) {
      const std::string mode = "PosMode " + std::to_string(posMode) + " places the window with it, read as -1: ";
      if (lacks("PosLeft")) tell("PosLeft", mode + "its left edge one pixel left of the screen; give it in pixels");
      if (lacks("PosTop")) tell("PosTop", mode + "its top edge one pixel above the screen; give it in pixels");
    }
    if (posMode == 2) {
      const std::string sized = "PosMode 2 sizes the window with it, read as -1: the window gets the system's least ";
      if (lacks("PosWidth")) tell("PosWidth", sized + "width; give the width in pixels");
      if (lacks("PosHeight")) tell("PosHeight", sized + "height; give the height in pixels");
    }
    if (ends) {
      if (lacks("EndWindowName"))
        tell("EndWindowName",
             "EndWhenExitWindow is TRUE, but no window gets the close message: closing reports status 12 and the "
             "application stays open; give the title pattern of the window to close");
      if (remote && lacks("EndWindowName2"))
        tell("EndWindowName2",
             "RemoteDeskTop and EndWhenExitWindow are TRUE, but the connection's window gets no close message: "
             "closing reports status 12 for it and leaves it open; give its title pattern");
      if (lacks("EndTime"))
        tell("EndTime",
             "EndWhenExitWindow is TRUE and -1 means no wait: the window is tested right after the close message, "
             "and status 12 follows unless it is gone at once; give the seconds to wait (0: without limit)");
    }
  }

  // The values the control gives a meaning to; -1 is what a missing key reads as, so it passes.
  void CheckRanges(const DefinitionSection& section, const std::string& where) {
    // Gives nothing for an empty value or one that is no number: CheckNumber tells those, and a
    // range problem on top would judge a value nobody wrote.
    auto present = [&](const char* key) -> const DefinitionEntry* {
      const DefinitionEntry* e = section.Find(key);
      return e && !e->value.empty() && DecimalNumber(e->value) ? e : nullptr;
    };
    // Compares the value as the control reads it, and strictly: with a limit of -1, a value of -1
    // passes and -2 is told.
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
    // Here -1 is told as well when it is written out, since the value is posted as a message
    // number. An EndMode that is missing or empty is left to CheckSection.
    if (Upper(value(section, "EndWhenExitWindow")) == "TRUE")
      below("EndMode", 0, "is no window message number: the close message cannot be posted");
    if (ReadInteger(section.Find("PosMode")) == 2) {
      // With a limit of 1, both 0 and a written -1 are told, as neither can be a size.
      below("PosWidth", 1,
            "is no width: PosMode 2 sizes the window with it, so the window gets the system's least width");
      below("PosHeight", 1,
            "is no height: PosMode 2 sizes the window with it, so the window gets the system's least height");
    }
  }

  static std::string value(const DefinitionSection& section, const char* key) {
    const DefinitionEntry* e = section.Find(key);
    return e ? e->value : "";
  }

  // As the control reads it: the low 16 bits of the profile reader's result, -1 when missing or empty.
  static Integer ReadInteger(const DefinitionEntry* e) {
    if (!e || e->value.empty()) return -1;
    // Cutting to 16 bits first and then taking the result as a signed Integer makes large numbers
    // wrap: 40000 becomes -25536, and 65537 becomes 1.
    return static_cast<Integer>(static_cast<std::uint16_t>(portable::ParseProfileInteger(e->raw)));
  }

  // Tells one problem at most, testing for empty, then for no number, then for the range, and
  // quotes the value the control ends up with. 70000, for example, is told as read as 4464.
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
  // 15 twips to the pixel is the usual 96 dpi (1440 / 96), taken when no scenario gives a screen.
  double TwipsPerPixel() const { return scenario_ ? scenario_->screen.twipsPerPixel : 15.0; }

  // A set, so a width given twice is checked once and the widths come in ascending order.
  std::set<Integer> Resolutions() const {
    std::set<Integer> all(std::begin(kResolutions), std::end(kResolutions));
    all.insert(resolutions_.begin(), resolutions_.end());
    return all;
  }

  void Need(const std::string& name, const std::string& why, Room room, Integer width) {
    // insert tells whether the name is new; a repeated request changes nothing.
    if (neededNames_.insert(name).second) needed_.push_back({name, why, room, width});
  }

  // Works the slots out once per width and keeps them. References into a std::map stay valid when
  // entries are added, so a caller may hold one while other widths are looked up.
  const PictureSlots& SlotsAt(Integer width) {
    auto it = slots_.find(width);
    if (it == slots_.end())
      it = slots_.emplace(width, FindPictureSlots(width, static_cast<Single>(TwipsPerPixel()))).first;
    return it->second;
  }

  void CheckPictures() {
    // Width 0 lets CheckFit try this one file at every width instead of at a single one.
    Need(bilder::kEmpty, "blank key face", Room::KeyDown, 0);
    std::vector<std::string> machines;
    // Joins the scenario's designations and those of the sections, the scenario's first, so its
    // spelling is used where both name the same machine.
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
      Need(bilder::OkDatei(r), "OK key" + at, Room::KeyUp, width);
      for (const auto& [kind, what] : kinds)
        Need(bilder::ArtDatei(kModuleName, kind, r), std::string(what) + " symbol" + at, Room::Kind, width);
      Need(bilder::PlusDatei(kModuleName, r), "plus symbol" + at, Room::Plus, width);
      Need(bilder::StandardFunktionsSymbol(r), "default function key symbol" + at, Room::KeyDown, width);
      for (const auto& d : machines)
        Need(bilder::MaschinenSymbol(d, r), "symbol of machine " + d + at, Room::Machine, width);
    }
    sim::FileArea files(area_);
    // Pictures that are missing or do not load stay out, and CheckRow sees from what is left
    // whether a full row can be judged.
    std::map<Integer, std::vector<Loaded>> rows;  // the step kinds and plus symbols that load, by width
    // needed_ must not grow from here to the end of the method: Loaded keeps pointers to its
    // elements, and a push_back could move them.
    for (const auto& p : needed_) {
      std::string full;
      try {
        // A name that leads out of the area makes Resolve throw; this is told as a problem of that
        // picture, and the others are still checked.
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
      // Conversion to Integer rounds, so the range ends just below 32767.5. At 15 twips per pixel
      // a picture 2184 pixels wide gives 32760 and passes, and one of 2185 gives 32775 and is
      // told.
      if (InSymbolRow(p.room) && twips >= kIntegerMax + 0.5) {
        Add(Slashed(p.name), 0,
            "is " + std::to_string(image->width) + " pixels wide, " + std::to_string(static_cast<long long>(twips)) +
                " twips: beyond the symbol row's " + std::to_string(kIntegerMax) +
                ", the control reports an overflow (" + p.why + ")");
        // Such a picture takes no part in the fit and row checks, so its width is told once.
        continue;
      }
      const Loaded loaded{&p, {image->width, image->height}, Drawn(*image)};
      if (p.width == 0) {
        for (Integer width : Resolutions()) CheckFit(loaded, width);
      } else {
        CheckFit(loaded, p.width);
        if (InSymbolRow(p.room)) rows[p.width].push_back(loaded);
      }
    }
    for (const auto& [width, pictures] : rows) CheckRow(width, pictures);
  }

  struct Loaded {
    // Points into needed_, which owns the entry.
    const NeededPicture* picture;
    PixelSize size;
    PixelSize drawn;
  };

  // The room a picture has where the panel shows it, in words.
  static const char* RoomName(Room room) {
    // The switch has no default: a Room value added without a case here gets an empty name in the
    // messages, and SlotOf gives it a 0x0 slot that any visible picture exceeds.
    switch (room) {
      case Room::KeyUp:
        return "the OK key's face";
      case Room::KeyDown:
        return "a key's face when latched down";
      case Room::Machine:
        return "the machine symbol's box";
      case Room::Kind:
        return "a step kind's share of the symbol row";
      case Room::Plus:
        return "a plus symbol's share of the symbol row";
    }
    return "";
  }

  PixelSize SlotOf(Room room, const PictureSlots& slots) const {
    switch (room) {
      case Room::KeyUp:
        return slots.keyUp;
      case Room::KeyDown:
        return slots.keyDown;
      case Room::Machine:
        return slots.machine;
      case Room::Kind:
        return slots.kind;
      case Room::Plus:
        return slots.plus;
    }
    return {};
  }

  // A picture larger than its slot is cut; one whose drawing covers less than a third of it either way
  // leaves it looking empty. A picture that draws nothing cuts nothing, and the blank face is meant to be blank.
  void CheckFit(const Loaded& p, Integer width) {
    // Cutting is judged by the whole picture with its transparent border, looking empty by the
    // visible part alone. One picture can therefore be told for both.
    const PictureSlots& slots = SlotsAt(width);
    const PixelSize slot = SlotOf(p.picture->room, slots);
    const std::string name = Slashed(p.picture->name);
    const std::string where = " at " + std::to_string(width) + " pixels (" + Size(slot) + ")";
    // Drawn gives width 0 just when no pixel is visible, so the width alone is enough.
    const bool blank = p.drawn.width == 0;
    const std::string why = " (" + p.picture->why + ")";
    if (InSymbolRow(p.picture->room)) {
      // Its width counts in the row as a whole (CheckRow); its height in the row alone.
      if (!blank && p.size.height > slot.height)
        Add(name, 0,
            "is " + Size(p.size) + " pixels, higher than the symbol row at " + std::to_string(width) + " pixels (" +
                std::to_string(slot.height) + "): the panel cuts it at top and bottom; make it at most " +
                std::to_string(slot.height) + " pixels high" + why);
    } else if (!blank && (p.size.width > slot.width || p.size.height > slot.height)) {
      Add(name, 0,
          "is " + Size(p.size) + " pixels, larger than " + RoomName(p.picture->room) + where +
              ": the panel cuts it; make it at most " + Size(slot) + why);
    }
    if (p.picture->width == 0) return;  // the blank face
    // Multiplying avoids the rounding of a division. In a 100x40 slot a drawing of 33x13 is told
    // (99 < 100 and 39 < 40), while 34 pixels of width alone are enough to pass. The advice rounds
    // up to match: (100 + 2) / 3 is 34 and (40 + 2) / 3 is 14.
    if (p.drawn.width * kEmptyParts < slot.width && p.drawn.height * kEmptyParts < slot.height)
      Add(name, 0,
          (blank ? std::string("draws nothing (every pixel is transparent)")
                 : "draws only " + Size(p.drawn) + " pixels (of " + Size(p.size) + ")") +
              ", less than a third of " + RoomName(p.picture->room) + where +
              " either way: the slot looks empty; draw it at least " +
              std::to_string((slot.width + kEmptyParts - 1) / kEmptyParts) + " pixels wide or " +
              std::to_string((slot.height + kEmptyParts - 1) / kEmptyParts) + " high" + why);
  }

  // The widest row the panel can show: the three widest step kinds with two plus symbols between them.
  // When it does not fit, each of its pictures wider than its share is told.
  void CheckRow(Integer width, const std::vector<Loaded>& pictures) {
    std::vector<const Loaded*> kinds;
    const Loaded* plus = nullptr;
    for (const auto& p : pictures) {
      if (p.picture->room == Room::Plus)
        plus = &p;
      else
        kinds.push_back(&p);
    }
    if (kinds.size() < 3 || !plus) return;  // a row with a missing picture is told as missing
    // Widest first, so that cutting the list to three leaves the worst row that can come up.
    std::stable_sort(kinds.begin(), kinds.end(),
                     [](const Loaded* a, const Loaded* b) { return a->size.width > b->size.width; });
    kinds.resize(3);
    // Kinds of 120, 110 and 100 pixels with a plus symbol of 20 make 330 + 2 * 20 = 370.
    const int total = kinds[0]->size.width + kinds[1]->size.width + kinds[2]->size.width + 2 * plus->size.width;
    const PictureSlots& slots = SlotsAt(width);
    // A row that fits as a whole is accepted, even if one picture takes more than its share and
    // the others make up for it.
    if (total <= slots.rowRoom) return;
    // The plus symbol counts twice in the total but is listed once, so it is told once.
    std::vector<const Loaded*> row = kinds;
    row.push_back(plus);
    for (const Loaded* p : row) {
      const PixelSize share = SlotOf(p->picture->room, slots);
      // The blame goes to pictures beyond their own share; narrower ones in the same row are not
      // told.
      if (p->size.width <= share.width) continue;
      Add(Slashed(p->picture->name), 0,
          "is " + Size(p->size) + " pixels, wider than " + RoomName(p->picture->room) + " at " + std::to_string(width) +
              " pixels (" + std::to_string(share.width) +
              "): a full row of the three widest step kinds and two plus symbols is then " + std::to_string(total) +
              " pixels, the row holds " + std::to_string(slots.rowRoom) +
              ", so the panel cuts the row at both ends; make it at most " + std::to_string(share.width) +
              " pixels wide (" + p->picture->why + ")");
    }
  }

  void CheckTexts() {
    std::error_code ec;
    // Holds just the languages whose file turned out malformed, by file name without the
    // extension: "de" for de.json.
    std::set<std::string> languages;
    // The error code overloads do not throw: a Texts folder that is missing or cannot be read
    // simply ends the loop.
    for (std::filesystem::directory_iterator it(area_ / "Texts", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      try {
        // The result is dropped; the call is made for the InputError it throws on a malformed
        // file.
        LoadLanguageTextsFile(it->path(), "Texts/" + it->path().filename().string());
      } catch (const InputError& e) {
        // The message brings its own file and line, so the file stays empty, and Place() takes the
        // sort key from the text.
        Add("", 0, e.what());
        languages.insert(it->path().stem().string());
      }
    }
    // The form of the text files is checked in any case; which keys must be there is known just
    // from the scenario's steps.
    if (!scenario_) return;
    const std::string file = LanguageTextsFile(scenario_->language).generic_string();
    if (languages.count(scenario_->language)) return;  // already reported as malformed
    LanguageTexts texts = LoadLanguageTexts(area_, scenario_->language);
    if (!texts.found) {
      Add(file, 0, "missing: no step text of language " + scenario_->language + " can be shown");
      return;
    }
    // ReadScenario has already removed the steps whose machine is beyond the count or has no
    // designation.
    for (Integer code : steps_) {
      const int machine = static_cast<int>(StepMachine(code));
      auto it = designations_.find(machine);
      const std::string d = it == designations_.end() ? "" : it->second;
      // For designation "M2" and step number 7 the key is "@MaterialChange.M2.7".
      const std::string key = "@MaterialChange." + d + "." + std::to_string(StepNumber(code));
      if (!texts.texts.count(key))
        Add(file, 0, "no text for " + key + " (step " + std::to_string(code) + " of the scenario)");
    }
  }

  std::filesystem::path area_;
  // Not owned and null without a scenario; it has to stay valid until Run returns.
  const Scenario* scenario_;
  // By machine number; once ReadScenario is done, no entry is empty.
  std::map<long, std::string> designations_;
  std::set<Integer> resolutions_;
  std::set<Integer> steps_;
  // Inactive codes are included, and an entry's end is the time of the next one.
  std::vector<std::pair<std::int64_t, Integer>> stepChanges_;  // the step code's values and their times
  std::map<std::string, std::int64_t> given_;                  // when the scenario first gives a variable
  std::int64_t firstRefresh_ = kNever;
  bool designationMissing_ = false;  // a machine of the scenario has none
  std::vector<std::string> sectionDesignations_;
  std::set<std::string> sectionDesignationSet_;
  // In the order of the requests, with neededNames_ keeping each name to one entry.
  std::vector<NeededPicture> needed_;
  std::map<Integer, PictureSlots> slots_;
  std::set<std::string> neededNames_;
  std::vector<Problem> problems_;
};

}  // namespace

// Returns an entry for each machine from 1 to the count, at most kMachines, and leaves it empty
// when the variable is not set or does not convert. Callers can so tell a machine without a
// designation from a number beyond the count. A count of 2 with just the first set to "M1" gives
// {1: "M1", 2: ""}.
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
      // When the conversion throws, d stays empty, and the machine keeps its entry.
      if (it != initial.end()) d = CStr(it->second);
    } catch (const RuntimeError&) {
    }
    designations[n] = d;
  }
  return designations;
}

// With a scenario the machines come from its variables. Without one, the designations are gathered
// from the section names and text keys of the file area.
std::vector<std::string> ControlVariables(const std::filesystem::path& fileArea, const Scenario* scenario) {
  // A variable set by an event at any time counts as given here; whether it comes soon enough is
  // the concern of CheckScenarioVariables.
  std::set<std::string> given;
  std::map<long, std::string> machines;
  std::vector<std::string> designations;  // the area's, when there is no scenario
  if (scenario) {
    for (const auto& [name, value] : scenario->variables) given.insert(name);
    for (const auto& e : scenario->events)
      if (const auto* vars = std::get_if<VariablesAction>(&e.action))
        for (const auto& [name, value] : vars->values) given.insert(name);
    machines = ScenarioDesignations(*scenario);
  } else {
    std::set<std::string> seen;
    // Keeps the first spelling of a designation and drops empty ones and folded repeats.
    auto add = [&](const std::string& d) {
      if (!d.empty() && seen.insert(Folded(d)).second) designations.push_back(d);
    };
    for (const auto& section : ReadDefinitions(fileArea / "MaterialChange" / "MaterialChange.dat").sections)
      if (auto name = ParseFunctionSectionName(section.name)) add(name->designation);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(fileArea / "Texts", ec), end; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".json") continue;
      try {
        for (const auto& [key, text] : LoadLanguageTextsFile(it->path(), it->path().string()).texts) {
          std::string d;
          int step = 0;
          // Keys that are not step text keys carry no designation and are passed over.
          if (ParseStepTextKey(key, &d, &step)) add(d);
        }
      } catch (const InputError&) {
      }  // check tells it
    }
    // A directory is listed in no fixed order, so the sort makes the listing the same from run to
    // run.
    std::sort(designations.begin(), designations.end());
  }
  std::vector<std::string> lines;
  // The note about a variable not being given is added just when there is a scenario to compare
  // with.
  auto line = [&](const std::string& when, const std::string& name, const std::string& what) {
    lines.push_back(when + ": " + name + ", " + what +
                    (scenario && !given.count(name) ? " - not given by the scenario" : ""));
  };
  const std::string creation = "read at creation";
  line(creation, kCountVariable, "the machine count");
  if (scenario)
    for (const auto& [n, d] : machines)
      line(creation, MachineDesignationVariable(n),
           "the designation of machine " + std::to_string(n) + (d.empty() ? "" : " (" + d + ")"));
  else
    lines.push_back(creation + ": parameter<.maschinenbez_<n>>, the designation of machine n, for n = 1 to the count");
  line(creation, kVarAufloesung, "the screen width");
  line(creation, kVarArabisch, "right-to-left texts");
  for (const auto& v : kCyclic) line("read on every refresh", v.name, v.what);
  auto acknowledgement = [&](const std::string& d) {
    line("read on every refresh while a step of " + d + " is active, written when OK is pressed", QuittungsVariable(d),
         "the acknowledgement word of machine " + d);
  };
  // One of the two loops has nothing to do: machines is empty without a scenario, and designations
  // is empty with one.
  for (const auto& [n, d] : machines)
    if (!d.empty()) acknowledgement(d);
  for (const auto& d : designations) acknowledgement(d);
  return lines;
}

// Machine 3 gives "parameter<.maschinenbez_3>". The result serves as the lookup key in the
// scenario's variables as well as in messages, so it has to match the control's name exactly.
std::string MachineDesignationVariable(long machine) {
  return "parameter<.maschinenbez_" + std::to_string(machine) + ">";
}

std::string FormatProblem(const Problem& p) {
  if (p.file.empty()) return Printable(p.message);
  return Printable(p.file + (p.line > 0 ? ":" + std::to_string(p.line) : "") + ": " + p.message);
}

// Makes a new Checker for each call, so nothing collected for one file area reaches the next.
std::vector<Problem> CheckFileArea(const std::filesystem::path& fileArea, const Scenario* scenario,
                                   const std::vector<Integer>& widths) {
  return Checker(fileArea, scenario, widths).Run();
}

}  // namespace ovrelt::simtool
