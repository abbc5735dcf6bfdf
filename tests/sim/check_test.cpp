/*
 * Runs CheckCommand on small file areas in temporary folders and compares its exit code and output
 * with what is expected. Area holds the folder, its scenario and the two streams; a test fills the
 * folder, spoils part of it, calls Check and reads the listing back through Lines. The last line
 * of a listing is "clean" or the number of problems, so tests take it off or compare it apart.
 * Expected line numbers rest on the exact length of kCleanDefinitions, to which several tests
 * append sections.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sstream>

#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// A step number holds the machine in its thousands and that machine's step in the rest: 1003 is
// step 3 of M1 and asks for the text @MaterialChange.M1.3, 2005 is step 5 of M2 and asks for
// @MaterialChange.M2.5. The closing 0 asks for no text, since the clean area below passes with
// just those two.
const char* const kScenario = R"({"fileArea": "area",
  "variables": {"parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1",
                "parameter<.maschinenbez_2>": "M2", "Ch1.T_zyk_linie<.mw_schritt_am>": 1003},
  "events": [{"at": 100, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2005}},
             {"at": 200, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 0}}]})";

// The constructor writes only the scenario; the area folder comes into being with the first
// picture or file put in it. Both streams keep growing, so a second Check on the same Area would
// add to the first listing.
struct Area {
  Area() { WriteFile(dir.path() / "s.json", kScenario); }
  std::filesystem::path area() const { return dir.path() / "area"; }
  int Check(bool withScenario = true) {
    return CheckCommand(area().string(), withScenario ? (dir.path() / "s.json").string() : "", out, err);
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  TempFolder dir;
  std::ostringstream out, err;
};

TEST(Check, FindsEachKindOfProblemAndNamesItsFileAndLine) {
  Area a;
  // M2 is left out although the scenario names it, and no configured symbol is passed, which makes
  // the missing symbols of M2 and of Glue part of the expected problems.
  testing::WriteAllPictures(a.area(), {"M1"});
  std::filesystem::remove(a.area() / "Standard" / "OK_1024.gif");
  // The signature is right but what follows is no image, so a look at the first bytes alone would
  // let it pass. Writing truncates, so this replaces the good picture.
  WriteFile(a.area() / "Standard" / "Empty.gif", "GIF89a but nothing after it");
  WriteFile(a.area() / "Texts" / "en.json", R"({"@MaterialChange.M1.3": "Check the glue"})");
  WriteFile(a.area() / "Texts" / "de.json", "{\"@MaterialChange.M1.3\": }");
  WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat",
            "Stray=1\n"                       // 1
            "[M1_Function_1]\n"               // 2
            "Program=notepad.exe\n"           // 3
            "PosMode=3\n"                     // 4
            "PosLeft=abc\n"                   // 5
            "Colour=red\n"                    // 6
            "EndWhenExitWindow=yes\n"         // 7
            "PosTop=70000\n"                  // 8
            "[M1_Function_2]\n"               // 9
            "Program=mstsc\n"                 // 10
            "RemoteDeskTop=TRUE\n"            // 11
            "EndWhenExitWindow=TRUE\n"        // 12
            "SymbolName=Symbols\\Glue.gif\n"  // 13
            "this is not an entry\n"          // 14
            "program=again\n"                 // 15
            "[M1_Function_3]\n"               // 16
            "Parameter=x\n"                   // 17
            "[Settings]\n"                    // 18
            "Picture=Main\n"                  // 19
            "[m1_function_1]\n"               // 20
            "[X9_Function_1]\n"               // 21
            "Picture=Other\n");               // 22
  EXPECT_EQ(a.Check(), kExitProblems) << a.err.str();

  const std::string dat = "MaterialChange/MaterialChange.dat:";
  // These are beginnings of lines in no special order; the order of a listing is compared in a
  // later test. For M2, X9 and Glue one width each is named, though all three are missing.
  const std::vector<std::string> expected = {
      dat + "1: Stray lies before the first section: never read",
      dat + "14: 'this is not an entry' is neither [section] nor key=value",
      dat + "4: PosMode 3 is not 0, 1 or 2 in [M1_Function_1]: the program is not started",
      dat + "5: PosLeft 'abc' is not a number (read as 0)",
      dat + "6: unknown key 'Colour' in [M1_Function_1]",
      dat + "7: EndWhenExitWindow 'yes' is neither TRUE nor FALSE (read as FALSE)",
      dat + "8: PosTop 70000 is out of range (read as 4464)",
      dat + "9: PosMode is missing in [M1_Function_2] (read as -1): the program is not started",
      dat + "9: EndMode is missing in [M1_Function_2]: EndWhenExitWindow is TRUE",
      dat + "11: RemoteDeskTop is TRUE but [M1_Function_2] has no WindowName2",
      dat + "15: program repeats line 10 and is never read",
      dat + "16: section [M1_Function_3] has neither Program nor Picture",
      dat + "18: section [Settings] is not named <designation>_Function_<number>",
      dat + "20: section [m1_function_1] repeats the one at line 2 and is never read",
      dat + "21: section [X9_Function_1]: no machine of the scenario is designated 'X9'",
      "Standard/Empty.gif: not a GIF the control can load",
      "Standard/OK_1024.gif: missing (OK key at 1024 pixels)",
      "Standard/MachineSymbol_M2_800.gif: missing (symbol of machine M2 at 800 pixels)",
      "Standard/MachineSymbol_X9_1280.gif: missing",
      "Symbols/Glue_1024.gif: missing (function key symbol of [M1_Function_2] (" + dat + "13))",
      "Texts/de.json:1: invalid JSON",
      "Texts/en.json: no text for @MaterialChange.M2.5 (step 2005 of the scenario)",
  };
  const auto lines = a.Lines();
  for (const auto& want : expected) {
    // rfind with position 0 can match only at the start of the line. Lines beyond the expected
    // ones do not fail here.
    bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; });
    EXPECT_TRUE(found) << "no line starts with: " << want << "\n" << a.out.str();
  }
  // The summary is itself a line, hence the minus one.
  EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " problems");
  EXPECT_EQ(a.out.str().find("@MaterialChange.M1.3"), std::string::npos) << "that text is there";
}

const char* const kCleanDefinitions =
            "; functions of the line\n"
            "[M1_Function_1]\nProgram=notepad.exe\nPosMode=2\nPosLeft=10\nPosTop=10\nPosWidth=600\nPosHeight=400\n"
            "EndWhenExitWindow=TRUE\nEndMode=16\nEndTime=5\nEndWindowName=Editor*\nWindowName=Editor*\n"
            "SymbolName=Symbols\\Glue.gif\n\n"
            "[M2_Function_2]\nProgram=mstsc\nPosMode=0\nRemoteDeskTop=true\nWindowName=Connect*\n"
            "WindowName2=Remote*\nLoginKey=dummy{ENTER}\nWaitBeforeLogin=500\n"
            "[M2_Function_3]\nPicture=Overview\nChangePic=TRUE\nPasswordLevel=2\n";

// Satisfies kScenario and kCleanDefinitions together: pictures for both machines, the texts of
// steps 1003 and 2005, and the Glue symbol. That name is passed without .gif because the fixture
// appends width and extension, giving Symbols/Glue_800.gif and so on.
void WriteCleanArea(Area& a) {
  testing::WriteAllPictures(a.area(), {"M1", "M2"}, {"Symbols\\Glue"});
  WriteFile(a.area() / "Texts" / "en.json", R"({"@MaterialChange.M1.3": "Glue", "@MaterialChange.M2.5": "Cut"})");
  WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat", kCleanDefinitions);
}

TEST(Check, PassesACleanFileAreaAndStopsOnABadScenario) {
  Area a;
  WriteCleanArea(a);
  EXPECT_EQ(a.Check(), kExitOk);
  EXPECT_EQ(a.out.str(), "clean\n");

  // Fresh streams, as a.out already holds "clean" from the first check.
  std::ostringstream out, err;
  WriteFile(a.dir.path() / "bad.json", R"({"fileArea": "area", "events": [{"at": 0, "press": "Ok"}]})");
  EXPECT_EQ(CheckCommand(a.area().string(), (a.dir.path() / "bad.json").string(), out, err), kExitBadInput);
  EXPECT_NE(err.str().find("events[0].press: expected"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

// A file area or scenario that check cannot even begin with is bad input, not a problem it found.
TEST(Check, ExitsTwoAndListsNothingForAFileAreaOrScenarioItCannotBeginWith) {
  struct Case {
    const char* name;
    std::string area, scenario;  // relative to the test's folder; "" = none
    std::string message;         // what stderr starts with, after the test's folder
  };
  // The second case takes the scenario that Area writes as its file area: it exists but is no
  // folder. The last two have a good file area, so only the scenario can stop them.
  const Case cases[] = {
      {"no such folder", "nowhere", "", "/nowhere: no such file area folder"},
      {"a file, not a folder", "s.json", "", "/s.json: not a folder"},
      {"a scenario that is not there", "area", "missing.json", "/missing.json: no such scenario file"},
      {"a scenario of bad JSON", "area", "bad.json", "/bad.json: invalid JSON"},
  };
  for (const auto& c : cases) {
    Area a;
    WriteCleanArea(a);
    WriteFile(a.dir.path() / "bad.json", "{\"fileArea\": ");
    std::ostringstream out, err;
    // Joining the folder with an empty name would give the folder itself as the scenario, so "" is
    // passed on unchanged.
    const std::string scenario = c.scenario.empty() ? "" : (a.dir.path() / c.scenario).string();
    EXPECT_EQ(CheckCommand((a.dir.path() / c.area).string(), scenario, out, err), kExitBadInput) << c.name;
    EXPECT_EQ(err.str().rfind(a.dir.path().string() + c.message, 0), 0u) << c.name << ": " << err.str();
    EXPECT_EQ(out.str(), "") << c.name;
  }
}

// check reads with the control's readers and limits: it sees what the control sees.
TEST(Check, AgreesWithTheControlsReadersAndLimits) {
  struct Case {
    const char* name;
    void (*spoil)(Area& a);
    std::vector<std::string> lines;  // every problem line, in order
  };
  const std::string dat = "MaterialChange/MaterialChange.dat";
  // The symbol width is chosen at the limit: at 15 twips a pixel, 2184 pixels make 32760 and still
  // fit 32767, while 2185 make 32775.
  const Case cases[] = {
      {"UTF-16 definitions",
       [](Area& a) {
         // A little-endian byte order mark, then a zero byte after each character, which is right
         // UTF-16 only because the definitions are plain ASCII. The zero is added as a char; as a
         // string literal it would count as empty.
         std::string utf16 = "\xFF\xFE";
         for (const char* c = kCleanDefinitions; *c; ++c) utf16 += std::string(1, *c) + '\0';
         WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat", utf16);
       },
       {}},
      {"definitions over the cap",
       [](Area& a) {
         // One byte over the limit of 16777216. The good definitions still stand at the start, so
         // the size alone makes the control read nothing.
         std::filesystem::resize_file(a.area() / "MaterialChange" / "MaterialChange.dat", (16u << 20) + 1);
       },
       {dat + ": is larger than the 16 MiB the control reads: the control reads nothing from it, every function key "
              "shows the default symbol"}},
      {"definitions a directory",
       [](Area& a) {
         std::filesystem::remove(a.area() / "MaterialChange" / "MaterialChange.dat");
         std::filesystem::create_directories(a.area() / "MaterialChange" / "MaterialChange.dat");
       },
       {dat + ": is a directory, not a file: the control reads nothing from it, every function key shows the "
              "default symbol"}},
      {"a symbol too wide for the row",
       [](Area& a) { testing::WritePicture(a.area(), "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Hand_800.gif", 2185); },
       {"Standard/OvreltSchrittleiste/OvreltSchrittleiste_Hand_800.gif: is 2185 pixels wide, 32775 twips: beyond the "
        "symbol row's 32767, the control reports an overflow (hand symbol at 800 pixels)"}},
      {"a picture that is a FIFO",
       [](Area& a) {
         // mkfifo fails on a name that exists, so the good picture has to go first.
         std::filesystem::remove(a.area() / "Standard" / "OK_800.gif");
         ASSERT_EQ(::mkfifo((a.area() / "Standard" / "OK_800.gif").c_str(), 0600), 0);
       },
       {"Standard/OK_800.gif: is a FIFO, not a regular file (OK key at 800 pixels)"}},
      {"control characters",
       [](Area& a) {
         WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat",
                   std::string(kCleanDefinitions) + "[M1_Function_9]\nPicture=P\nColour\x1b[2J\x9d=1\n");
       },
       {dat + ":30: unknown key 'Colour\\x1b[2J\\u009d' in [M1_Function_9]: the control never reads it"}},
  };
  for (const auto& c : cases) {
    Area a;
    WriteCleanArea(a);
    c.spoil(a);
    a.Check();
    std::vector<std::string> lines = a.Lines();
    if (!lines.empty()) lines.pop_back();  // "clean" or the count
    EXPECT_EQ(lines, c.lines) << c.name << "\n" << a.out.str();
  }
}

TEST(Check, AMissingDefinitionsFileAndTextsFileAreProblems) {
  Area a;
  testing::WriteAllPictures(a.area(), {"M1", "M2"});
  // Without a texts file the texts of the two steps are not told one by one: the missing file is
  // the one problem.
  EXPECT_EQ(a.Check(), kExitProblems);
  const auto lines = a.Lines();
  ASSERT_EQ(lines.size(), 3u) << a.out.str();
  EXPECT_EQ(lines[0].rfind("MaterialChange/MaterialChange.dat: missing", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Texts/en.json: missing", 0), 0u);
  EXPECT_EQ(lines[2], "2 problems");
}

// Problems read like the file: by file, then line; a fault is told once, where it lies.
TEST(Check, TellsEachFaultOnceInTheOrderOfTheFile) {
  Area a;
  WriteCleanArea(a);
  // Replaces the scenario with one fault of each kind: a third designation where the count is 2,
  // step 4001 on machine 4, beyond the count, and step 7002 on machine 7, beyond the 5 a line can
  // have.
  WriteFile(a.dir.path() / "s.json", R"({"fileArea": "area",
    "variables": {"parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1",
                  "parameter<.maschinenbez_2>": "M2", "parameter<.maschinenbez_3>": "M3",
                  "Ch1.T_zyk_linie<.mw_schritt_am>": 1003},
    "events": [{"at": 100, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 4001}},
               {"at": 200, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 7002}}]})");
  WriteFile(a.area() / "Texts" / "de.json", "{\"a\": }");
  WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat",
            std::string(kCleanDefinitions) +                  // 1 to 27
                "[Tools]\nProgram=x.exe\nPosMode=7\n"         // 28: never read, so PosMode 7 does not matter
                "[M1_Function_4]\nPicture=P\nPosMode=9\n"     // 31
                "[M1_Function_5]\nPicture=P\nEndTime=-3\n");  // 34
  std::filesystem::remove(a.area() / "Standard" / "OK_800.gif");
  a.Check();
  const std::string dat = "MaterialChange/MaterialChange.dat:";
  const std::string s = (a.dir.path() / "s.json").string() + ": ";
  // Scenario faults come first, then the files by name, and within the definitions by line.
  const std::vector<std::string> expected = {
      s + "parameter<.maschinenbez_3> is set but parameter<.maschinenanzahl> is 2: the control never reads that "
          "designation",
      s + "step 4001 is on machine 4 but parameter<.maschinenanzahl> is 2: the machine has no designation, so its "
          "text, acknowledgement word and symbol are looked up without one",
      s + "step 7002 is on machine 7 but the line has at most 5 machines: the control reports an index error",
      dat + "28: section [Tools] is not named <designation>_Function_<number>: the control never reads it",
      dat +
          "33: PosMode 9 is not 0, 1 or 2 in [M1_Function_4]: the program is not started and its window is not "
          "placed",
      dat +
          "36: EndTime -3 in [M1_Function_5] is negative: the control does not wait, it tests the window right "
          "after the close message (0 waits without limit)",
      "Standard/OK_800.gif: missing (OK key at 800 pixels)",
      "Texts/de.json:1: invalid JSON",
  };
  std::vector<std::string> lines = a.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), std::to_string(expected.size()) + " problems");
  lines.pop_back();
  ASSERT_EQ(lines.size(), expected.size()) << a.out.str();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // 7 is the index of the Texts/de.json entry and has to move with it.
    if (i == 7) {  // the JSON reader's own words follow
      EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
      continue;
    }
    EXPECT_EQ(lines[i], expected[i]);
  }
}

// The values the control gives a meaning to: -1 reads as missing and passes, what lies beyond is told.
TEST(Check, TellsValuesBeyondTheirMeaning) {
  struct Case {
    const char* keys;
    std::string problem;  // "" for none
  };
  // A value matters only where it is used: EndMode -16 is told with EndWhenExitWindow TRUE and
  // passes with FALSE, and a width of 0 is told under PosMode 2 and passes under 1.
  const Case cases[] = {
      {"EndTime=-1", ""},
      {"EndTime=0", ""},
      {"EndTime=-2", "EndTime -2 in [M1_Function_7] is negative: the control does not wait"},
      {"WaitBeforeLogin=-500", "WaitBeforeLogin -500 in [M1_Function_7] is negative: counts as 0"},
      {"PasswordLevel=-4", "PasswordLevel -4 in [M1_Function_7] is negative: counts as 0"},
      {"EndWhenExitWindow=TRUE\nEndMode=-16", "EndMode -16 in [M1_Function_7] is no window message number"},
      {"EndWhenExitWindow=FALSE\nEndMode=-16", ""},
      {"Program=p\nPosMode=2\nPosLeft=0\nPosTop=0\nPosWidth=0\nPosHeight=300",
       "PosWidth 0 in [M1_Function_7] is no width: PosMode 2 sizes the window with it"},
      {"Program=p\nPosMode=1\nPosLeft=0\nPosTop=0\nPosWidth=0\nPosHeight=0", ""},
  };
  for (const auto& c : cases) {
    Area a;
    WriteCleanArea(a);
    // Picture=P keeps the section from being reported as having neither Program nor Picture, so a
    // problem can only come from the keys of the case.
    WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat",
              std::string(kCleanDefinitions) + "[M1_Function_7]\nPicture=P\n" + c.keys + "\n");
    a.Check();
    std::vector<std::string> lines = a.Lines();
    lines.pop_back();
    if (c.problem.empty()) {
      EXPECT_TRUE(lines.empty()) << c.keys << "\n" << a.out.str();
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << c.keys << "\n" << a.out.str();
    EXPECT_NE(lines[0].find(c.problem), std::string::npos) << lines[0];
  }
}

}  // namespace
}  // namespace ovrelt::simtool
