// The atlas on a small line made for it: the flags it raises, where, and its exit codes.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sstream>
#include <system_error>
#include <thread>

#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Too long for the two lines a panel gives a step text, even at 1280 pixels. The test also looks
// for its last words, "und laden", so keep the ending in step with that check.
constexpr const char* kOverlong =
    "Die Schnecke des Extruders vollständig entleeren, die Düse abbauen, reinigen und prüfen, danach die "
    "Heizbänder kontrollieren, die Schmelzepumpe spülen und die neue Rezeptur am Bedienpult auswählen und laden";

struct Line {
  Line() {
    testing::WriteFittingPictures(area(), {"M1"}, {"Symbols\\Tool"});
    WriteFile(area() / "Texts" / "en.json",
              R"({"@MaterialChange.M1.1": "Heat up", "@MaterialChange.M1.2": "Only in English",
                  "@MaterialChange.M1.3": "Empty the screw", "@MaterialChange.M1.4": "@MaterialChange.M1.4",
                  "Unrelated.Key": "not a step"})");
    WriteFile(area() / "Texts" / "de.json",
              std::string(R"({"@MaterialChange.M1.1": "Aufheizen", "@MaterialChange.M1.3": ")") + kOverlong +
                  R"(", "@MaterialChange.M1.4": "Prüfen"})");
    WriteFile(area() / "MaterialChange" / "MaterialChange.dat",
              "[M1_Function_7]\nProgram=tool.exe\nPosMode=0\nSymbolName=Symbols\\Tool.gif\n");
  }
  std::filesystem::path area() const { return dir.path() / "area"; }
  std::filesystem::path out() const { return dir.path() / "atlas"; }
  AtlasOptions Options() const {
    AtlasOptions o;
    o.fileArea = area();
    o.outDir = out();
    o.jobs = 2;
    return o;
  }
  // The flags of kind `kind` on the panel of step `step` in `language` at `width`.
  static std::vector<AtlasFlag> Of(Atlas& a, int step, const std::string& language, long width,
                                   const std::string& kind) {
    std::vector<AtlasFlag> out;
    for (std::size_t s = 0; s < a.steps.size(); ++s)
      for (std::size_t l = 0; l < a.languages.size(); ++l)
        for (std::size_t r = 0; r < a.resolutions.size(); ++r)
          if (a.steps[s].step == step && a.languages[l] == language && a.resolutions[r] == width)
            for (const auto& f : a.cell(s, l, r).flags)
              if (f.kind == kind) out.push_back(f);
    return out;
  }
  TempFolder dir;
};

TEST(Atlas, FlagsEachKindOnThePanelsThatShowIt) {
  Line line;
  std::filesystem::remove(line.area() / "Standard" / "MachineSymbol_M1_800.gif");
  std::filesystem::remove(line.area() / "Symbols" / "Tool_1024.gif");
  testing::WritePicture(line.area(), "Symbols\\Tool_1280.gif", 120, 120);  // larger than the key's face
  Atlas a = MakeAtlas(line.Options());

  ASSERT_EQ(a.steps.size(), 4u);  // M1 steps 1 to 4; the unrelated key is no step
  EXPECT_EQ(a.steps[0].function, 7);
  EXPECT_EQ(a.languages, (std::vector<std::string>{"de", "en"}));
  ASSERT_EQ(a.cells.size(), 4u * 2 * 3);

  struct Case {
    int step;
    const char* language;
    long width;
    const char* kind;
    const char* file;
    std::size_t count;
  } cases[] = {
      {3, "de", 1280, "overflow", "Texts/de.json", 1},
      {3, "de", 800, "overflow", "Texts/de.json", 1},
      {3, "en", 1280, "overflow", "", 0},
      {2, "de", 1024, "missing-text", "Texts/de.json", 1},
      {2, "en", 1024, "missing-text", "", 0},
      {4, "en", 1024, "key-only", "Texts/en.json", 1},
      {4, "de", 1024, "key-only", "", 0},
      {2, "de", 1024, "key-only", "", 0},  // a missing text is flagged as missing, not again
      {1, "en", 800, "picture", "Standard/MachineSymbol_M1_800.gif", 1},
      {1, "de", 800, "picture", "Standard/MachineSymbol_M1_800.gif", 1},
      {1, "en", 1024, "picture", "Symbols/Tool_1024.gif", 1},  // the function key's symbol
      {1, "en", 1280, "picture", "Symbols/Tool_1280.gif", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.step) + " " + c.language + " " + std::to_string(c.width) + " " + c.kind);
    std::vector<AtlasFlag> flags = Line::Of(a, c.step, c.language, c.width, c.kind);
    ASSERT_EQ(flags.size(), c.count);
    if (c.count == 0) continue;
    EXPECT_EQ(flags[0].file, c.file);
    EXPECT_EQ(flags[0].key, "@MaterialChange.M1." + std::to_string(c.step));
  }

  // Where the control cuts the German text: what shows and what is left out add up to the text.
  const AtlasFlag cut = Line::Of(a, 3, "de", 1280, "overflow")[0];
  EXPECT_NE(cut.message.find("needs more than the two lines"), std::string::npos) << cut.message;
  EXPECT_NE(cut.message.find("und laden\""), std::string::npos) << cut.message;
  // The picture's finding is check's own line.
  EXPECT_EQ(Line::Of(a, 1, "en", 800, "picture")[0].message, "missing (symbol of machine M1 at 800 pixels)");
  EXPECT_EQ(Line::Of(a, 1, "en", 1280, "picture")[0].message.rfind(
                "is 120x120 pixels, larger than a key's face when latched down at 1280 pixels (80x80): the panel "
                "cuts it; make it at most 80x80",
                0),
            0u)
      << Line::Of(a, 1, "en", 1280, "picture")[0].message;

  // Every panel is a picture file; the page names them and is not the pictures.
  for (const auto& c : a.cells) {
    ASSERT_FALSE(c.png.empty()) << c.error;
    EXPECT_EQ(testing::ReadFile(line.out() / c.png).substr(1, 3), "PNG");
  }
  const std::string page = testing::ReadFile(line.out() / "index.html");
  EXPECT_NE(page.find("src=\"panels/M1/3-de-1280.png\""), std::string::npos);
  EXPECT_NE(page.find("only flagged"), std::string::npos);
  EXPECT_EQ(page.find("base64"), std::string::npos);
}

// Such a finding belongs to no cell, so it is kept per width in resolutionFlags, which runs
// parallel to the resolutions: index 0 is 800, where the picture still exists, and index 1 is
// 1024, where it was removed.
TEST(Atlas, AStepKindSymbolNoPanelShowsIsFlaggedAtItsWidth) {
  Line line;
  std::filesystem::remove(line.area() / "Standard" / "OvreltSchrittleiste" / "OvreltSchrittleiste_View_1024.gif");
  AtlasOptions o = line.Options();
  o.resolutions = {800, 1024};
  o.languages = {"en"};
  Atlas a = MakeAtlas(o);
  ASSERT_EQ(a.resolutionFlags.size(), 2u);
  EXPECT_TRUE(a.resolutionFlags[0].empty());
  ASSERT_EQ(a.resolutionFlags[1].size(), 1u);
  EXPECT_EQ(a.resolutionFlags[1][0].file, "Standard/OvreltSchrittleiste/OvreltSchrittleiste_View_1024.gif");
}

// At a width of its own the pictures the panels miss are flagged in check's words, and each terminal line
// says in which languages and at which widths its flag stands.
TEST(Atlas, EveryWidthFlagsItsPicturesInChecksWordsAndEachLineSaysWhere) {
  Line line;
  AtlasOptions o = line.Options();
  o.resolutions = {1100, 1280};
  std::ostringstream out, err;
  EXPECT_EQ(AtlasCommand(o, out, err), kExitProblems) << err.str();
  const std::string lines = "\n" + out.str();
  for (const char* expected : {
           "de and en at 1100 pixels: Standard/OK_1100.gif: missing (OK key at 1100 pixels)\n",
           "de and en at 1100 pixels: Standard/MachineSymbol_M1_1100.gif: missing (symbol of machine M1 at 1100 "
           "pixels)\n",
           "de at 1100 and 1280 pixels: Texts/de.json: @MaterialChange.M1.2: missing, but Texts/en.json has it",
           "en at 1100 and 1280 pixels: Texts/en.json: @MaterialChange.M1.4: the text is the key itself",
           "at 1100 pixels, on no panel: Standard/OvreltSchrittleiste/OvreltSchrittleiste_View_1100.gif: missing "
           "(view symbol at 1100 pixels)\n",
       })
    EXPECT_NE(lines.find(std::string("\n") + expected), std::string::npos) << expected << "\n" << lines;
  EXPECT_EQ(lines.find("cannot load"), std::string::npos) << lines;

  // A flag that stands in some places only names them, language by language.
  Atlas a = MakeAtlas(o);
  std::vector<std::string> places;
  for (const auto& g : GroupFlags(a))
    if (g.kind == "overflow") places.push_back(FlagPlace(a, g));
  EXPECT_FALSE(places.empty());
  for (const auto& p : places) EXPECT_EQ(p.rfind("de at ", 0), 0u) << p;
}

// A hand symbol too wide for the symbol row: every panel's report is flagged in the report's own words.
TEST(Atlas, AReportIsFlaggedInTheReportsWords) {
  Line line;
  testing::WritePicture(line.area(), "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Hand_1280.gif", 2200, 4);
  AtlasOptions o = line.Options();
  o.resolutions = {1280};
  o.languages = {"en"};
  Atlas a = MakeAtlas(o);
  const std::vector<AtlasFlag> reports = Line::Of(a, 1, "en", 1280, "report");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].message, "the control reports 6 in SchritteAnzeigen: Overflow");
}

struct Outcome {
  int exit;
  std::string out, err;
};

// Runs the whole command with its two streams captured separately, since findings are expected on
// the first and input errors on the second.
Outcome RunAtlas(const AtlasOptions& o) {
  std::ostringstream out, err;
  int exit = AtlasCommand(o, out, err);
  return {exit, out.str(), err.str()};
}

TEST(Atlas, ExitsZeroWhenCleanOneWhenFlaggedTwoForBadInput) {
  Line line;
  AtlasOptions clean = line.Options();
  clean.languages = {"en"};
  clean.machines = {"M1"};
  WriteFile(line.area() / "Texts" / "en.json", R"({"@MaterialChange.M1.1": "Heat up"})");
  Outcome ok = RunAtlas(clean);
  EXPECT_EQ(ok.exit, kExitOk) << ok.out << ok.err;
  EXPECT_NE(ok.out.find("3 panels, 0 flagged, 0 flags"), std::string::npos) << ok.out;

  std::filesystem::remove(line.area() / "Standard" / "MachineSymbol_M1_800.gif");
  Outcome flagged = RunAtlas(clean);
  EXPECT_EQ(flagged.exit, kExitProblems);
  // One line for the picture, though it is missing on a panel of every step there, saying where.
  EXPECT_EQ(flagged.out.find("en at 800 pixels: Standard/MachineSymbol_M1_800.gif: missing (symbol of machine M1 at "
                             "800 pixels)\n"),
            0u)
      << flagged.out;

  WriteFile(line.dir.path() / "bad.json", "{\"fileArea\": 3}");
  WriteFile(line.area() / "Texts" / "xx.json", "[1]");
  struct Bad {
    std::function<void(AtlasOptions&)> change;
    std::string message;
  } bad[] = {
      {[&](AtlasOptions& o) { o.fileArea = line.dir.path() / "nowhere"; }, "nowhere: no such file area folder"},
      {[](AtlasOptions& o) { o.languages = {"fr"}; }, "Texts/fr.json: no such language file"},
      {[](AtlasOptions& o) { o.languages = {"xx"}; }, "Texts/xx.json: expected one object"},
      {[](AtlasOptions& o) { o.resolutions = {640}; }, "--resolutions: 640 is not a screen width"},
      {[](AtlasOptions& o) { o.machines = {"M1", "M2", "M3", "M4", "M5", "M6"}; }, "--machines: a line has at most 5"},
      {[](AtlasOptions& o) { o.machines = {"M9"}; }, "Texts: no key @MaterialChange.<designation>.<step> names"},
      {[&](AtlasOptions& o) { o.scenarioFile = (line.dir.path() / "bad.json").string(); }, "bad.json: "},
  };
  for (const auto& b : bad) {
    AtlasOptions o = clean;
    o.outDir = line.dir.path() / "never";
    b.change(o);
    Outcome r = RunAtlas(o);
    EXPECT_EQ(r.exit, kExitBadInput) << b.message;
    EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_FALSE(std::filesystem::exists(o.outDir)) << b.message;
  }
}

// A panel's picture that cannot be written fails the atlas as a flag does, with the file named, while the
// other panels are written.
TEST(Atlas, ExitsOneWhenAPanelsPictureCannotBeWritten) {
  Line line;
  AtlasOptions o = line.Options();
  o.languages = {"en"};
  o.machines = {"M1"};
  WriteFile(line.area() / "Texts" / "en.json", R"({"@MaterialChange.M1.1": "Heat up"})");
  ASSERT_EQ(RunAtlas(o).exit, kExitOk);
  std::vector<std::filesystem::path> panels;
  for (const auto& e : std::filesystem::recursive_directory_iterator(line.out() / "panels"))
    if (e.path().extension() == ".png") panels.push_back(e.path());
  ASSERT_EQ(panels.size(), 3u);
  // A folder where a panel's picture goes: nothing can be moved onto it.
  std::filesystem::remove(panels[0]);
  WriteFile(panels[0] / "inside", "a folder");
  std::filesystem::remove(panels[1]);

  Outcome r = RunAtlas(o);
  EXPECT_EQ(r.exit, kExitProblems) << r.out << r.err;
  EXPECT_NE(r.err.find("schrittleiste-sim: cannot write " + panels[0].string()), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(r.out.find("3 panels, 0 flagged, 0 flags"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::is_regular_file(panels[1])) << "the other panels are written";
  EXPECT_NE(testing::ReadFile(line.out() / "index.html").find("1 picture not written"), std::string::npos);
}

// The count comes before the first panel, and a count beyond the limit is refused with nothing written.
TEST(Atlas, SaysHowManyPanelsFirstAndRefusesMoreThanItsLimit) {
  Line line;
  AtlasOptions o = line.Options();
  std::vector<std::string> told;
  o.planned = [&](std::size_t panels, const std::string& count) {
    told.push_back(std::to_string(panels) + ": " + count);
    EXPECT_FALSE(std::filesystem::exists(line.out() / "panels")) << "told after drawing";
  };
  o.mostPanels = 23;
  Outcome refused = RunAtlas(o);
  EXPECT_EQ(refused.exit, kExitBadInput);
  EXPECT_EQ(refused.err,
            "the atlas would draw 24 panels (4 steps in 2 languages at 3 widths), more than --most-panels 23: name "
            "fewer with --machines, --languages or --resolutions, or raise --most-panels\n");
  EXPECT_TRUE(told.empty());
  EXPECT_FALSE(std::filesystem::exists(line.out()));

  o.mostPanels = 24;
  Outcome drawn = RunAtlas(o);
  EXPECT_EQ(drawn.exit, kExitProblems) << drawn.err;  // the line's own flags
  EXPECT_EQ(told, (std::vector<std::string>{"24: 4 steps in 2 languages at 3 widths"}));
  EXPECT_NE(drawn.out.find("24 panels, "), std::string::npos) << drawn.out;
}

#if !defined(__SANITIZE_ADDRESS__)
// In a process of its own: `--jobs 1024` with room for a few drawing threads beside what the test program has
// mapped, not for one per core. Exits 0 when every panel was drawn and nothing but the line's flags told.
[[noreturn]] void AtlasUnderAnAddressSpaceLimit(const Line& line) {
  constexpr rlim_t kRoom = 600 << 20;
  long pages = 0;
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm || std::fscanf(statm, "%ld", &pages) != 1) std::exit(3);
  std::fclose(statm);
  const rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  const rlimit limit{used + kRoom, used + kRoom};
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(3);
  AtlasOptions o = line.Options();
  o.jobs = 1024;
  Outcome r = RunAtlas(o);
  std::size_t written = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(line.out() / "panels"))
    written += e.path().extension() == ".png";
  std::fprintf(stderr, "exit %d, %zu panels, %s", r.exit, written, r.err.c_str());
  std::exit(r.exit == kExitProblems && r.err.empty() && written == 24 ? 0 : 4);
}
#endif

// A thread that cannot be started ends the atlas in one line, the threads already drawing stopped and
// joined; `--jobs 1024` under an address-space limit draws on as many threads as the limit leaves room for.
TEST(Atlas, AThreadThatCannotStartEndsItInOneLineAndALimitedAddressSpaceCapsTheThreads) {
  Line line;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned failing : {1u, 2u}) {
    if (failing > std::min(cores, 2u)) continue;
    SCOPED_TRACE("start " + std::to_string(failing) + " fails");
    AtlasOptions o = line.Options();
    o.jobs = 2;
    unsigned starts = 0;
    o.startThread = [&](std::function<void()> work) {
      if (++starts == failing) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
      return std::thread(std::move(work));
    };
    Outcome r = RunAtlas(o);
    EXPECT_EQ(r.exit, kExitProblems);
    EXPECT_EQ(r.err, "schrittleiste-sim: cannot start drawing thread " + std::to_string(failing) + " of " +
                         std::to_string(std::min(cores, 2u)) + " (--jobs sets fewer): " +
                         std::make_error_code(std::errc::resource_unavailable_try_again).message() + "\n");
    EXPECT_FALSE(std::filesystem::exists(line.out() / "index.html"));
  }

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory takes more address space than any limit leaves";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(AtlasUnderAnAddressSpaceLimit(line), ::testing::ExitedWithCode(0), "exit 1, 24 panels, ");
#endif
}

}  // namespace
}  // namespace ovrelt::simtool
