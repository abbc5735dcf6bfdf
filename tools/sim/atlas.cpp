// The atlas: its plan from the file area, the panels drawn on a few threads, their flags.
#include "tools/sim/atlas.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "backends/render/panel_renderer.h"
#include "backends/sim/sim_world.h"
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"
#include "src/stepdisplay/picture_names.h"
#include "tools/sim/check.h"
#include "tools/scenario/definitions_file.h"
#include "tools/scenario/language_texts.h"
#include "tools/scenario/report_words.h"
#include "tools/sim/runner.h"
#include "tools/scenario/storyboard.h"
#include "tools/scenario/trace_writer.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

// A step's text key is this prefix, the designation, a dot and the step number: step 3 of a
// machine M1 has the key @MaterialChange.M1.3.
constexpr const char* kKeyPrefix = "@MaterialChange.";
const Integer kDefaultResolutions[] = {screen::kWidth800, screen::kWidth1024, screen::kWidth1280};
// The step as the controller asks for it: the hand symbol and the OK key, the function key where there is one.
constexpr Integer kHandBit = 0x1;
constexpr auto kProgressEvery = std::chrono::milliseconds(100);
// Languages named beside a missing text.
constexpr std::size_t kNamedLanguages = 3;
// The end of a cut line's shown part quoted in its flag.
constexpr std::size_t kQuotedChars = 30;
// The address space a drawing thread takes, measured under `ulimit -v` with some room over it: about 130 MB.
constexpr std::uint64_t kThreadAddressSpace = 160ull << 20;

// Works byte by byte, so a letter that UTF-8 stores in two bytes becomes two dashes. Different
// names can come out equal ("a b" and "a-b" both give "a-b"), also through the cut at 60, so
// callers that need unique names add a number themselves.
std::string SafeName(const std::string& name) {
  std::string safe;
  for (unsigned char c : name) safe += (std::isalnum(c) || c == '_' || c == '-') ? static_cast<char>(c) : '-';
  if (safe.empty()) safe = "-";
  if (safe.size() > 60) safe.resize(60);
  return safe;
}

// The last `chars` characters of UTF-8 text, with "…" in front when it was longer.
std::string Tail(const std::string& text, std::size_t chars) {
  // Walks back from the end and counts a character when it reaches the character's first byte;
  // continuation bytes (10xxxxxx) are passed over, so valid text is never cut inside a character.
  // With chars 3, "abcdef" stops at i = 3 and gives "def" behind the ellipsis; a text that fits
  // ends at i = 0 and gets none.
  std::size_t i = text.size(), n = 0;
  while (i > 0 && n < chars) {
    --i;
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
  }
  return (i > 0 ? "\xE2\x80\xA6" : "") + text.substr(i);
}

// Widths without a height of their own get a 4:3 screen, rounded down: 1100 gives 825.
Integer ScreenHeight(Integer width) {
  if (width == screen::kWidth800) return screen::kHeight800;
  if (width == screen::kWidth1024) return screen::kHeight1024;
  if (width == screen::kWidth1280) return screen::kHeight1280;
  return static_cast<Integer>(width * 3 / 4);
}

struct Language {
  std::string name;
  std::string file;  // relative to the file area
  std::string safe;  // in picture file names
  LanguageTexts texts;
};

// Filled once by MakePlan and then read by all drawing threads without a lock, so it must stay
// unchanged while they run. MakeAtlas also keeps pointers into problems.
struct Plan {
  std::filesystem::path area;
  Scenario base;  // the line parameters and screen every panel starts from
  std::vector<Language> languages;
  std::vector<Integer> resolutions;
  std::vector<AtlasStep> steps;
  std::vector<std::string> machineFolders;  // by machine number - 1
  std::vector<Problem> problems;            // check's findings for the file area
};

// The widths in the order asked for, repeats dropped, or the default three when none is named.
// This order is the one that the cells, the scenarios by width and the flags by width are indexed
// by.
std::vector<Integer> Resolutions(const AtlasOptions& options) {
  std::vector<Integer> out;
  for (long wanted : options.resolutions) {
    // Outside this range the control scales to the design width and asks for its pictures.
    if (wanted < screen::kMinWidth || wanted > screen::kWidth1280)
      throw InputError("--resolutions: " + std::to_string(wanted) + " is not a screen width the control scales to (" +
                       std::to_string(screen::kMinWidth) + " to " + std::to_string(screen::kWidth1280) + ")");
    // Narrowed only after the range check above, so a huge number is refused rather than wrapped
    // into a plausible width.
    const auto r = static_cast<Integer>(wanted);
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  }
  if (out.empty()) out.assign(std::begin(kDefaultResolutions), std::end(kDefaultResolutions));
  return out;
}

std::vector<Language> Languages(const AtlasOptions& options) {
  std::vector<std::string> names = options.languages;
  if (names.empty()) {
    std::error_code ec;
    // An error ends the listing instead of throwing; a missing or unreadable folder then gives the
    // same message as an empty one.
    for (std::filesystem::directory_iterator it(options.fileArea / "Texts", ec), end; !ec && it != end;
         it.increment(ec))
      if (it->path().extension() == ".json") names.push_back(it->path().stem().string());
    // A directory is listed in no fixed order; sorting gives the same columns on any system. Names
    // given in the options keep their own order.
    std::sort(names.begin(), names.end());
    if (names.empty())
      throw InputError(Printable(options.fileArea.string()) + ": no language files (Texts/<language>.json)");
  }
  std::vector<Language> out;
  std::set<std::string> safeNames;
  for (const auto& name : names) {
    if (std::any_of(out.begin(), out.end(), [&](const Language& l) { return l.name == name; })) continue;
    Language l;
    l.name = name;
    l.file = LanguageTextsFile(name).generic_string();
    // Refused before anything is loaded: a slash would lead out of the folder of the texts, and a
    // NUL would end the path early for the system.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\0') != std::string::npos)
      throw InputError("--languages: '" + Printable(name) + "' is not a language name");
    l.texts = LoadLanguageTexts(options.fileArea, name);
    if (!l.texts.found) throw InputError(l.file + ": no such language file");
    l.safe = SafeName(name);
    // Keeps the panels of two languages from overwriting each other when their names have the same
    // safe form: with "a b" and "a-b" the second becomes "a-b-2", and the number rises until the
    // insert succeeds.
    for (int n = 2; !safeNames.insert(l.safe).second; ++n) l.safe = SafeName(name) + "-" + std::to_string(n);
    out.push_back(std::move(l));
  }
  return out;
}

// Machine numbers and designations: --machines, the scenario's line parameters, or the texts' keys.
std::map<long, std::string> Machines(const AtlasOptions& options, const Scenario* scenario,
                                     const std::vector<Language>& languages) {
  std::map<long, std::string> machines;
  if (!options.machines.empty()) {
    if (static_cast<long>(options.machines.size()) > kMachines)
      throw InputError("--machines: a line has at most " + std::to_string(kMachines) + " machines");
    // The order of the options gives the machine numbers, from 1. The size is read before the
    // subscript adds the entry, so the first designation gets 1.
    for (const auto& d : options.machines) {
      if (d.empty()) throw InputError("--machines: an empty designation");
      for (const auto& [n, other] : machines)
        if (other == d) throw InputError("--machines: '" + Printable(d) + "' is named twice");
      machines[static_cast<long>(machines.size()) + 1] = d;
    }
    return machines;
  }
  if (scenario) {
    machines = ScenarioDesignations(*scenario);
    if (machines.empty())
      throw InputError(scenario->file + ": names no machine (" + kCountVariable + "), or name them with --machines");
    return machines;
  }
  // The keys of all the languages count together, so a machine named in one of them is enough. The
  // set drops repeats and sorts, hence the numbers follow the sorted designations: B and A become
  // A = 1, B = 2.
  std::set<std::string> named;
  for (const auto& l : languages)
    for (const auto& [key, text] : l.texts.texts) {
      std::string d;
      int step = 0;
      if (ParseStepTextKey(key, &d, &step)) named.insert(d);
    }
  if (static_cast<long>(named.size()) > kMachines)
    throw InputError("Texts: the keys name " + std::to_string(named.size()) + " machines, a line has at most " +
                     std::to_string(kMachines) + ": name them with --machines or --scenario");
  for (const auto& d : named) machines[static_cast<long>(machines.size()) + 1] = d;
  return machines;
}

// The function the function key offers on a machine: the first section of its designation that the
// control reads, by the definitions file's own reader and rule.
std::map<std::string, int> Functions(const std::filesystem::path& area) {
  std::map<std::string, int> first;  // by designation folded
  DefinitionsFile defs = ReadDefinitions(area / "MaterialChange" / "MaterialChange.dat");
  std::unordered_set<std::string> seen;  // section names folded, as SameName compares them
  for (const auto& section : defs.sections) {
    // Noted as seen before the name is parsed.
    if (!seen.insert(Folded(section.name)).second) continue;  // a repeated section is never read
    std::optional<FunctionSectionName> name = ParseFunctionSectionName(section.name);
    if (!name) continue;
    // emplace leaves an existing entry alone, so the first section in the file wins: with sections
    // for functions 2 and then 5 of one machine, 2 stays.
    first.emplace(Folded(name->designation), name->number);
  }
  return first;
}

// Replaces the value where the name is already there and appends otherwise, so setting a variable
// the scenario has does not add a second entry for it.
void SetVariable(Scenario& s, const std::string& name, Variant value) {
  for (auto& [n, v] : s.variables)
    if (n == name) {
      v = std::move(value);
      return;
    }
  s.variables.emplace_back(name, std::move(value));
}

// Resolves the options into all that the drawing needs, in an order where later steps build on
// earlier ones: area, widths, languages, machines, then the steps. Wrong input throws InputError
// here, before MakeAtlas opens the output folder.
Plan MakePlan(const AtlasOptions& options) {
  Plan plan;
  std::optional<Scenario> scenario;
  if (!options.scenarioFile.empty()) scenario = LoadScenario(options.scenarioFile, sim::SimText::Known);
  std::error_code ec;
  const std::string areaText = options.fileArea.string();
  if (areaText.find('\0') != std::string::npos || !std::filesystem::is_directory(options.fileArea, ec)) {
    // Only picks between the two messages. The NUL test comes first both times, as a path with one
    // would be looked up by its part before the NUL.
    const bool exists = areaText.find('\0') == std::string::npos && std::filesystem::exists(options.fileArea, ec);
    throw InputError(Printable(areaText) + (exists ? ": not a folder" : ": no such file area folder"));
  }
  plan.area = std::filesystem::absolute(options.fileArea).lexically_normal();
  plan.resolutions = Resolutions(options);
  AtlasOptions resolved = options;
  resolved.fileArea = plan.area;
  plan.languages = Languages(resolved);
  std::map<long, std::string> machines = Machines(options, scenario ? &*scenario : nullptr, plan.languages);

  if (scenario) {
    plan.base = *scenario;
    // Of the scenario only its setting is kept. Its events would act on the panels, where Make
    // performs a single call of its own.
    plan.base.events.clear();
    plan.base.windows.clear();
    plan.base.texts.clear();  // the file area has to carry the texts
  }
  plan.base.fileArea = plan.area;
  plan.base.until = 0;
  // Machines taken from the scenario are already in its variables. Those from --machines, or from
  // the keys when there is no scenario, still have to be written there: the count and one
  // designation per machine.
  if (!options.machines.empty() || !scenario) {
    SetVariable(plan.base, kCountVariable, static_cast<Integer>(machines.size()));
    for (const auto& [n, d] : machines) SetVariable(plan.base, MachineDesignationVariable(n), d);
  }

  const std::map<std::string, int> functions = Functions(plan.area);
  for (const auto& [n, d] : machines) {
    auto fn = functions.find(Folded(d));
    // A union over the languages: a step that a single language has a text for is drawn in all of
    // them, and Flags reports the ones that lack it. The set also puts the steps in ascending
    // order.
    std::set<int> steps;
    for (const auto& l : plan.languages)
      for (const auto& [key, text] : l.texts.texts) {
        std::string keyDesignation;
        int step = 0;
        if (ParseStepTextKey(key, &keyDesignation, &step) && keyDesignation == d) steps.insert(step);
      }
    for (int step : steps)
      plan.steps.push_back(
          {n, d, step, fn == functions.end() ? 0 : fn->second, kKeyPrefix + d + "." + std::to_string(step)});
    std::string folder = SafeName(d);
    // Two designations can have one safe form; the later machine then gets its number appended, so
    // "M 1" and "M-1" as machines 1 and 2 give "M-1" and "M-1-2". The position in machineFolders
    // has to be the machine number - 1, since Make looks the folder up that way.
    while (std::find(plan.machineFolders.begin(), plan.machineFolders.end(), folder) != plan.machineFolders.end())
      folder += "-" + std::to_string(n);
    plan.machineFolders.push_back(folder);
  }
  if (plan.steps.empty()) {
    std::string names;
    for (const auto& [n, d] : machines) names += (names.empty() ? "" : ", ") + d;
    throw InputError("Texts: no key " + std::string(kKeyPrefix) + "<designation>.<step> names a step of " +
                     (names.empty() ? std::string("any machine") : "the machines " + Printable(names)));
  }

  // check's findings for the same line: the atlas shows the ones about what its panels show.
  Scenario line = plan.base;
  plan.problems = CheckFileArea(plan.area, &line, plan.resolutions);
  return plan;
}

// The drawing threads: as many as asked (one per core by default), never more than the cores, the panels
// or what an address-space limit leaves room for, as each thread takes its stack, heap arena and font map.
unsigned Workers(unsigned asked, std::size_t panels) {
  // hardware_concurrency may return 0 when the number is not known.
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // Asking for 0 means one per core. Asked for 8 with 4 cores and 3 panels, this gives 3.
  std::size_t most = std::min<std::size_t>({asked ? asked : cores, cores, panels});
  rlimit limit{};
  long pages = 0;
  if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    // The first number in statm is the size of the process's whole address space in pages, the
    // amount RLIMIT_AS limits. If it cannot be read, the process counts as using nothing.
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    const std::uint64_t used = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // Compared before subtracting, as the unsigned difference would wrap to a huge number. With a
    // limit of 1024 MiB and 200 MiB used, 824 MiB are left, room for 5 threads of 160 MiB.
    const std::uint64_t left = limit.rlim_cur > used ? limit.rlim_cur - used : 0;
    most = std::min<std::size_t>(most, static_cast<std::size_t>(left / kThreadAddressSpace));
  }
  // One thread is used even where the limit seems to leave room for none.
  return static_cast<unsigned>(std::max<std::size_t>(1, most));
}

std::string PanelCount(const Plan& plan) {
  auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return count(plan.steps.size(), "step", "steps") + " in " + count(plan.languages.size(), "language", "languages") +
         " at " + count(plan.resolutions.size(), "width", "widths");
}

// One panel: a world of its own with the control in it, the step made active, the panel drawn.
class PanelMaker {
 public:
  // `machines` are the folders of the machines' panels, by machine number - 1.
  PanelMaker(const Plan& plan, const std::vector<Scenario>& byResolution, const OutputFolder& out,
             const std::vector<OutputFolder>& machines, const RunHooks& hooks,
             const std::multimap<std::string, const Problem*>& problemsByFile)
      : plan_(plan),
        byResolution_(byResolution),
        out_(out),
        machines_(machines),
        hooks_(hooks),
        problems_(problemsByFile) {}

  // Draws one panel and fills its cell. The stage is new for each call, so nothing of one panel's
  // world carries over to the next; what stays in the maker is the set of used pictures and the
  // PNG buffer.
  void Make(const AtlasStep& step, std::size_t language, std::size_t resolution, AtlasCell& cell) {
    const Language& lang = plan_.languages[language];
    const Scenario& scenario = byResolution_[resolution];
    Stage stage(scenario, plan_.area, lang.texts.texts, out_, hooks_);
    stage.Start();
    sim::SimWorld& w = stage.world();
    // Taken after the start, so the flags below come from what the control does for this step and
    // not from its starting up.
    const std::size_t since = w.trace.Mark();
    const Integer offer = static_cast<Integer>(kOkBit | kHandBit | (step.function ? kFunktionsBit : 0));
    // Machine and step in one number: machine 2, step 15 is 2015.
    w.variables.Set(kVarSchrittAm, static_cast<Integer>(step.machine * 1000 + step.step));
    w.variables.Set(kVarHandEin, offer);
    w.variables.Set(kVarHandEin2, static_cast<Integer>(step.function ? kFunktionsBit : 0));
    w.variables.Set(kVarSchrittCustomer, Integer{0});
    w.variables.Set(kVarFunktion, static_cast<Integer>(step.function));
    w.variables.Set(QuittungsVariable(step.designation), Integer{0});
    // Has to follow the variables above, which describe the step the control is to read, and
    // precede Flags, which goes through the events this call leaves in the trace.
    stage.Perform(ScenarioEvent{0, 0, CallAction{"WerteLesen", ""}});

    // Before the drawing, so a panel whose picture cannot be written still has its flags.
    Flags(step, language, stage, since, cell);

    const OutputFolder& folder = machines_[step.machine - 1];
    const std::string name =
        std::to_string(step.step) + "-" + lang.safe + "-" + std::to_string(plan_.resolutions[resolution]) + ".png";
    std::string error;
    if (!render::RenderPanelPngData(stage.panel(), scenario.screen.twipsPerPixel, &png_, &error) ||
        !WriteWholeFile(folder, name, png_, &error)) {
      // A folder that is gone takes every panel after this one with it: the atlas ends here.
      if (!folder.InPlace(folder.path() / name, nullptr)) throw OutputError(error);
      // A failure of this one panel stays in its cell and the others go on; MakeAtlas counts such
      // cells in writeFailures.
      cell.error = error;
      return;
    }
    // Relative to the output folder and set only once the file is written.
    cell.png = "panels/" + plan_.machineFolders[step.machine - 1] + "/" + name;
  }

  // Slashed names of the pictures the control asked for on this maker's panels. Each thread fills
  // its own set and MakeAtlas merges them under its lock, so adding here needs none.
  std::set<std::string> usedPictures;

 private:
  void Add(AtlasCell& cell, const char* kind, std::string file, const AtlasStep& step, std::string message) {
    cell.flags.push_back({kind, std::move(file), step.key, std::move(message)});
  }

  void Flags(const AtlasStep& step, std::size_t language, Stage& stage, std::size_t since, AtlasCell& cell) {
    const Language& lang = plan_.languages[language];
    sim::SimWorld& w = stage.world();
    const bool missing = !lang.texts.texts.count(step.key);
    if (missing) {
      // Some language has the key, since the steps are collected from the languages' keys, so this
      // never stays empty. named goes on counting past the limit: with five languages three are
      // listed and named ends at 5, which adds the dots; with exactly three there are none.
      std::string present;
      std::size_t named = 0;
      for (const auto& other : plan_.languages)
        if (other.texts.texts.count(step.key) && named++ < kNamedLanguages)
          present += (present.empty() ? "" : ", ") + other.file;
      if (named > kNamedLanguages) present += ", ...";
      Add(cell, "missing-text", lang.file, step, "missing, but " + present + " has it: the panel shows the key itself");
    }
    // Skipped for a missing text, which is flagged above already.
    for (const auto& e : w.trace.Of("lookupText", since)) {
      const std::string key = e.fields.value("key", "");
      if (!missing && key == e.fields.value("text", std::string()) && !key.empty())
        Add(cell, "key-only", lang.file, step, "the text is the key itself: the panel shows only the key");
    }

    auto& panel = stage.panel();
    for (int n = 1; n <= 2; ++n) {
      auto& line = panel.textLine(n);
      // A hidden line, or one in a hidden picture box, cuts nothing the operator would see.
      if (line.visible != True || panel.pictureBox("SchrittTextPic").visible != True) continue;
      const render::LineCut cut = render::TextLineCut(line, byResolutionTwips());
      if (!cut.cut) continue;
      // shownBytes is an offset in bytes, so the two parts together are the whole text.
      const std::string shown = line.text.substr(0, cut.shownBytes), rest = line.text.substr(cut.shownBytes);
      Add(cell, "overflow", lang.file, step,
          std::string(n == 2 ? "needs more than the two lines" : "its first line is wider than the panel shows") +
              ": the panel cuts line " + std::to_string(n) + " after \"" + Tail(shown, kQuotedChars) +
              "\" and leaves out \"" + rest + "\"");
    }

    std::set<std::string> asked;
    for (const auto& e : w.trace.Of("picture", since)) {
      const std::string file = Slashed(e.fields.value("file", std::string()));
      // A picture asked for several times on one panel is flagged once.
      if (file.empty() || !asked.insert(file).second) continue;
      usedPictures.insert(file);
      auto [from, to] = problems_.equal_range(file);
      // The findings of the file check say more than a failed load, so the general message below
      // is used only where there are none. An event without "ok" counts as loaded.
      for (auto it = from; it != to; ++it) Add(cell, "picture", file, step, it->second->message);
      if (from == to && !e.fields.value("ok", true)) Add(cell, "picture", file, step, "the control cannot load it");
    }
    // In the report's words: the number as it is looked up, the procedure, the description and its source.
    for (const auto& e : w.trace.Of("report", since))
      Add(cell, "report", "", step, "the control reports " + ReportText(e.fields, TraceWriteOptions{}));
    for (const auto& e : w.trace.Of("hostError", since))
      Add(cell, "report", "", step, "the control failed: " + e.fields.value("description", std::string()));
  }

  // The base value serves for any width, because MakeAtlas changes the pixels and the width
  // variable in its copies but not the twips per pixel.
  float byResolutionTwips() const { return plan_.base.screen.twipsPerPixel; }

  // References throughout: the plan, scenarios, folders, hooks and problems must outlive the
  // maker. The hooks are the thread's own copy, declared before the maker in the worker.
  const Plan& plan_;
  const std::vector<Scenario>& byResolution_;
  const OutputFolder& out_;
  const std::vector<OutputFolder>& machines_;
  const RunHooks& hooks_;
  const std::multimap<std::string, const Problem*>& problems_;
  std::string png_;  // reused: a panel's bytes cost no allocation once it has grown
};

}  // namespace

std::string FormatFlag(const AtlasFlag& flag) {
  // A picture's line is the same on every panel that shows it.
  const bool keyed = flag.kind != "picture" && !flag.key.empty();
  return Printable((flag.file.empty() ? "" : flag.file + ": ") + (keyed ? flag.key + ": " : "") + flag.message);
}

// A picture flagged on five panels counts five times. Panels that could not be written are not
// counted here but in writeFailures.
std::size_t Atlas::flagCount() const {
  std::size_t n = 0;
  for (const auto& c : cells) n += c.flags.size();
  for (const auto& r : resolutionFlags) n += r.size();
  return n;
}

Atlas MakeAtlas(const AtlasOptions& options) {
  const Plan plan = MakePlan(options);
  const std::size_t panels = plan.steps.size() * plan.languages.size() * plan.resolutions.size();
  // Checked before the output folder is opened, so a refused atlas writes nothing.
  if (panels > options.mostPanels)
    throw InputError("the atlas would draw " + std::to_string(panels) + " panels (" + PanelCount(plan) +
                     "), more than --most-panels " + std::to_string(options.mostPanels) +
                     ": name fewer with --machines, --languages or --resolutions, or raise --most-panels");
  if (options.planned) options.planned(panels, PanelCount(plan));
  Atlas atlas;
  atlas.steps = plan.steps;
  for (const auto& l : plan.languages) atlas.languages.push_back(l.name);
  atlas.resolutions = plan.resolutions;
  // Sized once before the threads start. Each thread writes only the cells whose index it drew, so
  // they need no lock, but the vector must not grow while they run.
  atlas.cells.resize(plan.steps.size() * plan.languages.size() * plan.resolutions.size());
  atlas.resolutionFlags.resize(plan.resolutions.size());

  // Held from here on: a link planted at panels or a machine's folder, or the folder swapped for one, never
  // takes a picture elsewhere.
  OutputFolder out, pictures;
  std::vector<OutputFolder> machines(plan.machineFolders.size());
  std::string error;
  if (!out.Open(options.outDir, &error) || !pictures.OpenInside(out, "panels", &error)) throw OutputError(error);
  for (std::size_t m = 0; m < machines.size(); ++m)
    if (!machines[m].OpenInside(pictures, plan.machineFolders[m], &error)) throw OutputError(error);

  std::vector<Scenario> byResolution;
  for (Integer r : plan.resolutions) {
    Scenario s = plan.base;
    s.screen.widthPixels = r;
    s.screen.heightPixels = ScreenHeight(r);
    SetVariable(s, kVarAufloesung, r);
    byResolution.push_back(std::move(s));
  }
  // Points into plan.problems, which stays in place until the end of this function. Findings
  // without a file belong to no picture and are left out.
  std::multimap<std::string, const Problem*> problemsByFile;
  for (const auto& p : plan.problems)
    if (!p.file.empty()) problemsByFile.emplace(p.file, &p);

  RunHooks hooks;
  hooks.decoder = render::GifPictureDecoder();  // shared: it locks its cache

  const std::size_t total = atlas.cells.size();
  const unsigned jobs = Workers(options.jobs, total);
  std::atomic<std::size_t> next{0}, done{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable finished;
  std::exception_ptr failure;
  std::set<std::string> usedPictures;
  std::vector<std::thread> workers;
  unsigned running = jobs;
  // The cells run by step, then language, then width. With 2 languages and 3 widths perStep is 6,
  // and index 10 is step 1, language 1 (4 / 3), width 1 (10 % 3), all counted from 0.
  const std::size_t perStep = plan.languages.size() * plan.resolutions.size();
  auto work = [&] {
    try {
      // A font metric of its own per thread: pango's layouts are not to be shared between threads.
      RunHooks own = hooks;
      own.measure = render::PangoTextMeasure();
      PanelMaker maker(plan, byResolution, out, machines, own, problemsByFile);
      // next++ gives each index to one thread. A thread that finds stop set or the indexes used up
      // leaves the loop; a panel already begun is finished.
      for (std::size_t i; !stop && (i = next++) < total;) {
        maker.Make(plan.steps[i / perStep], (i % perStep) / plan.resolutions.size(), i % plan.resolutions.size(),
                   atlas.cells[i]);
        ++done;
      }
      // This lock ends with the try block, before the one below is taken; the mutex is not
      // recursive, so holding both would block the thread for good.
      std::lock_guard<std::mutex> lock(mutex);
      usedPictures.insert(maker.usedPictures.begin(), maker.usedPictures.end());
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex);
      // The first failure is kept for the caller; those of other threads after it are dropped.
      if (!failure) failure = std::current_exception();
      stop = true;
    }
    // Reached after success and failure alike: the waiting loop below ends only when each started
    // thread has counted itself out.
    std::lock_guard<std::mutex> lock(mutex);
    --running;
    finished.notify_all();
  };
  std::optional<std::system_error> notStarted;
  for (unsigned j = 0; j < jobs && !notStarted; ++j) {
    try {
      workers.push_back(options.startThread ? options.startThread(work) : std::thread(work));
    } catch (const std::system_error& e) {
      // The threads that run stop at their next panel; the atlas ends in one line.
      notStarted.emplace(e.code(), "cannot start drawing thread " + std::to_string(j + 1) + " of " +
                                       std::to_string(jobs) + " (--jobs sets fewer)");
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
      // running began at jobs, so the threads that will never start are taken off. If the third of
      // 4 fails (j = 2), 2 go and the two that run still count themselves out.
      running -= jobs - j;
    }
  }
  {
    std::unique_lock<std::mutex> lock(mutex);
    while (running > 0) {
      finished.wait_for(lock, kProgressEvery);
      if (options.progress) {
        // The callback runs without the lock, so a slow one does not hold up threads that are
        // finishing. The timed wait brings it round even when no thread ends.
        lock.unlock();
        options.progress(done, total);
        lock.lock();
      }
    }
  }
  // Joined before anything is thrown: destroying a thread that is still joinable ends the program,
  // and the threads use this function's locals.
  for (auto& t : workers) t.join();
  if (notStarted) throw *notStarted;
  if (failure) std::rethrow_exception(failure);

  // Step-kind and plus symbols the panels do not show are still the line's at that width.
  const std::string module = sim::SimModuleInfo{}.name;
  for (std::size_t r = 0; r < plan.resolutions.size(); ++r) {
    const std::string width = std::to_string(plan.resolutions[r]);
    std::vector<std::string> names;
    for (const char* kind : {bilder::kHand, bilder::kHandS, bilder::kView, bilder::kReset, bilder::kStart})
      names.push_back(Slashed(bilder::ArtDatei(module, kind, width)));
    names.push_back(Slashed(bilder::PlusDatei(module, width)));
    for (const auto& name : names) {
      // Already flagged on the panels that show it.
      if (usedPictures.count(name)) continue;
      auto [from, to] = problemsByFile.equal_range(name);
      for (auto it = from; it != to; ++it)
        atlas.resolutionFlags[r].push_back({"picture", name, "", it->second->message});
    }
  }
  for (const auto& c : atlas.cells)
    if (!c.error.empty()) ++atlas.writeFailures;

  // Written last, when the cells and flags are complete, and also when single panels failed.
  if (!WriteWholeFile(out, "index.html",
                      AtlasHtml(atlas, std::filesystem::path(options.fileArea).lexically_normal().filename().string()),
                      &error))
    throw OutputError(error);
  return atlas;
}

}  // namespace ovrelt::simtool
