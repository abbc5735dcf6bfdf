#include <sys/stat.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Steps read as machine times 1000 plus step number: 1003 is step 3 of M1 and needs the text
// @MaterialChange.M1.3, 2005 is step 5 of M2 and needs @MaterialChange.M2.5, and 0 means no step.
// No event starts the control or calls WerteLesen, so no refresh happens and the hand-input and
// acknowledgement words left out here are not reported. Adding a start event would make the clean
// tests list them.
const char* const kScenario = R"({"fileArea": "area",
  "variables": {"parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1",
                "parameter<.maschinenbez_2>": "M2", "parameter<.aufloesung>": 1280,
                "Ch-1.param_client<.arabisch>": false, "Ch1.T_zyk_linie<.mw_schritt_am>": 1003},
  "events": [{"at": 100, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2005}},
             {"at": 200, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 0}}]})";

// One test's folder, with the streams that CheckCommand writes to. Construction writes only
// s.json. The area folder holds nothing until the test writes into it, so a test that needs a
// clean start calls WriteCleanArea first.
struct Area {
  Area() { WriteFile(dir.path() / "s.json", kScenario); }
  std::filesystem::path area() const { return dir.path() / "area"; }
  // Returns the exit code and appends the report to out and the errors to err. Neither stream is
  // cleared here, so a second call on the same Area would leave both reports in out; Problems
  // empties out first for that reason. An empty scenario path means checking without a scenario.
  int Check(bool withScenario = true) {
    return CheckCommand(area().string(), withScenario ? (dir.path() / "s.json").string() : "", out, err);
  }
  // Splits a copy of what out holds, so it can be called repeatedly and does not consume the
  // stream. The newline that ends the report adds no empty last element, which is why back() is
  // the closing line: "clean" or the problem count.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }
  // Declared below the constructor but still built before its body runs, so dir.path() is valid
  // when s.json is written.
  TempFolder dir;
  std::ostringstream out, err;
};

TEST(Check, FindsEachKindOfProblemAndNamesItsFileAndLine) {
  Area a;
  // Pictures are written for M1 only, although the scenario also has M2. That is what makes the
  // symbol of M2 count as missing below.
  testing::WriteFittingPictures(a.area(), {"M1"});
  std::filesystem::remove(a.area() / "Standard" / "OK_1024.gif");
  // The file has a GIF signature but no image data, so it shows that check tries to load the
  // picture and does not stop at the first bytes.
  WriteFile(a.area() / "Standard" / "Empty.gif", "GIF89a but nothing after it");
  // Covers step 1003 but not step 2005, so exactly one of the scenario's two texts is missing.
  WriteFile(a.area() / "Texts" / "en.json", R"({"@MaterialChange.M1.3": "Check the glue"})");
  WriteFile(a.area() / "Texts" / "de.json", "{\"@MaterialChange.M1.3\": }");
  // The number behind each entry is its line in the written file, and the expected messages quote
  // it; inserting a line shifts all that follow. The lower-case "program" and "[m1_function_1]"
  // must be recognised as repeats, so keys and section names are matched without regard to case.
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
  // Even invalid JSON in Texts and an unreadable picture are findings, not bad input, so the run
  // goes through to the end and reports problems.
  EXPECT_EQ(a.Check(), kExitProblems) << a.err.str();

  const std::string dat = "MaterialChange/MaterialChange.dat:";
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
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // The rest of the message may change without breaking this test.
    bool found = std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(want, 0) == 0; });
    EXPECT_TRUE(found) << "no line starts with: " << want << "\n" << a.out.str();
  }
  // Every line but the last must be a problem, so the printed count has to equal the number of
  // lines before it.
  EXPECT_EQ(lines.back(), std::to_string(lines.size() - 1) + " problems");
  // The text exists in en.json, so no line may mention it, not even because de.json could not be
  // parsed.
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

// Gives the area all that kScenario and kCleanDefinitions ask for: pictures for both machines and
// the Glue symbol, a text for each of the two steps, and the definitions. The scenario itself is
// not touched; it comes from Area's constructor. Call this before spoiling anything, since it
// writes these files anew.
void WriteCleanArea(Area& a) {
  testing::WriteFittingPictures(a.area(), {"M1", "M2"}, {"Symbols\\Glue"});
  WriteFile(a.area() / "Texts" / "en.json", R"({"@MaterialChange.M1.3": "Glue", "@MaterialChange.M2.5": "Cut"})");
  WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat", kCleanDefinitions);
}

TEST(Check, PassesACleanFileAreaAndStopsOnABadScenario) {
  Area a;
  WriteCleanArea(a);
  EXPECT_EQ(a.Check(), kExitOk);
  EXPECT_EQ(a.out.str(), "clean\n");

  // Separate streams, because a.out still holds "clean" from the first run and the check for empty
  // output would fail on it.
  std::ostringstream out, err;
  WriteFile(a.dir.path() / "bad.json", R"({"fileArea": "area", "events": [{"at": 0, "press": "Ok"}]})");
  EXPECT_EQ(CheckCommand(a.area().string(), (a.dir.path() / "bad.json").string(), out, err), kExitBadInput);
  // The message has to give the path to the offending entry inside the scenario, here the press of
  // the first event.
  EXPECT_NE(err.str().find("events[0].press: expected"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

// A file area or scenario that check cannot even begin with is bad input, not a problem it found.
TEST(Check, ExitsTwoAndListsNothingForAFileAreaOrScenarioItCannotBeginWith) {
  // Each case is run in a fresh, clean area, so the bad path or the bad scenario is the only
  // reason to refuse.
  struct Case {
    const char* name;
    std::string area, scenario;  // relative to the test's folder; "" = none
    std::string message;         // what stderr starts with, after the test's folder
  };
  const Case cases[] = {
      {"no such folder", "nowhere", "", "/nowhere: no such file area folder"},
      {"a file, not a folder", "s.json", "", "/s.json: not a folder"},
      {"a scenario that is not there", "area", "missing.json", "/missing.json: no such scenario file"},
      {"a scenario of bad JSON", "area", "bad.json", "/bad.json: invalid JSON"},
  };
  for (const auto& c : cases) {
    Area a;
    WriteCleanArea(a);
    // Cut off after the colon, so the parser meets the end of the file where a value should be.
    // Only the case that names bad.json reads it.
    WriteFile(a.dir.path() / "bad.json", "{\"fileArea\": ");
    std::ostringstream out, err;
    // An empty name has to stay empty. Joined to the folder it would become the folder's own path,
    // and check would be given a scenario that cannot be read instead of none.
    const std::string scenario = c.scenario.empty() ? "" : (a.dir.path() / c.scenario).string();
    EXPECT_EQ(CheckCommand((a.dir.path() / c.area).string(), scenario, out, err), kExitBadInput) << c.name;
    // The message begins with the full path as it was passed in, so the expected text is the test
    // folder followed by c.message, which therefore starts with a slash.
    EXPECT_EQ(err.str().rfind(a.dir.path().string() + c.message, 0), 0u) << c.name << ": " << err.str();
    EXPECT_EQ(out.str(), "") << c.name;
  }
}

// check reads with the control's readers and limits: it sees what the control sees.
TEST(Check, AgreesWithTheControlsReadersAndLimits) {
  // spoil is a plain function pointer, so the lambdas below cannot capture anything and reach the
  // area only through their parameter.
  struct Case {
    const char* name;
    void (*spoil)(Area& a);
    std::vector<std::string> lines;  // every problem line, in order
  };
  const std::string dat = "MaterialChange/MaterialChange.dat";
  // The expected lines are complete and in order, and an empty list means clean. The width 2185 is
  // the first to exceed the limit: at 15 twips a pixel it gives 32775, above 32767, while 2184
  // pixels give 32760 and still fit.
  const Case cases[] = {
      {"UTF-16 definitions",
       [](Area& a) {
         // The two bytes are the little-endian byte order mark, by which the reader can tell
         // UTF-16 from single-byte text.
         std::string utf16 = "\xFF\xFE";
         // In little-endian UTF-16 an ASCII character is its own byte followed by a zero byte. The
         // zero is added as a char, because a string literal "\0" would count as empty and add
         // nothing.
         for (const char* c = kCleanDefinitions; *c; ++c) utf16 += std::string(1, *c) + '\0';
         WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat", utf16);
       },
       {}},
      {"definitions over the cap",
       [](Area& a) {
         // One byte more than 16 MiB (16777216 + 1). Growing the file keeps the valid definitions
         // at its start, so the report shows that an oversized file is refused whole and not read
         // up to the limit.
         std::filesystem::resize_file(a.area() / "MaterialChange" / "MaterialChange.dat", (16u << 20) + 1);
       },
       {dat + ": is larger than the 16 MiB the control reads: the control reads nothing from it, every function key "
              "shows the default symbol"}},
      {"definitions a directory",
       [](Area& a) {
         // The file has to go first, since a directory cannot be created under a name that a
         // regular file holds.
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
         // mkfifo fails when the name already exists, so the picture is removed before it.
         std::filesystem::remove(a.area() / "Standard" / "OK_800.gif");
         // Opening a FIFO for reading normally blocks until a writer appears, and none does here.
         // A check that opened the picture before looking at the file's type would hang this test.
         // A failed assertion leaves only the lambda; the case then goes on and fails in the
         // comparison.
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
    // The exit code is not looked at, because some cases expect problems and others none; the
    // lines tell them apart.
    a.Check();
    std::vector<std::string> lines = a.Lines();
    // The closing line is dropped, so c.lines can be compared as it stands.
    if (!lines.empty()) lines.pop_back();  // "clean" or the count
    EXPECT_EQ(lines, c.lines) << c.name << "\n" << a.out.str();
  }
}

TEST(Check, AMissingDefinitionsFileAndTextsFileAreProblems) {
  Area a;
  // Only the pictures are written, so neither the definitions nor the texts exist.
  testing::WriteFittingPictures(a.area(), {"M1", "M2"});
  EXPECT_EQ(a.Check(), kExitProblems);
  const auto lines = a.Lines();
  // Two problems and the count. The missing text file is told once and not again for steps 1003
  // and 2005. The assertion also protects the indexing below.
  ASSERT_EQ(lines.size(), 3u) << a.out.str();
  EXPECT_EQ(lines[0].rfind("MaterialChange/MaterialChange.dat: missing", 0), 0u);
  EXPECT_EQ(lines[1].rfind("Texts/en.json: missing", 0), 0u);
  EXPECT_EQ(lines[2], "2 problems");
}

// Problems read like the file: by file, then line; a fault is told once, where it lies.
TEST(Check, TellsEachFaultOnceInTheOrderOfTheFile) {
  Area a;
  WriteCleanArea(a);
  // Replaces the scenario from the constructor. With two machines, step 4001 belongs to machine 4,
  // beyond the count but within the five a line can have, and step 7002 to machine 7, beyond even
  // that. The two get different messages, and neither is also told as a missing text.
  WriteFile(a.dir.path() / "s.json", R"({"fileArea": "area",
    "variables": {"parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1",
                  "parameter<.maschinenbez_2>": "M2", "parameter<.maschinenbez_3>": "M3",
                  "parameter<.aufloesung>": 1280, "Ch-1.param_client<.arabisch>": false,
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
  // The order is part of the test: first the scenario, then the files of the area by path, and
  // within the definitions by line. The faults are planted in another order above, so a report in
  // order of discovery would fail.
  const std::vector<std::string> expected = {
      s + "parameter<.maschinenbez_3> is set but parameter<.maschinenanzahl> is 2: the control never reads that "
          "designation",
      s + "step 4001 is on machine 4 but parameter<.maschinenanzahl> is 2: the machine has no designation, so its "
          "text, acknowledgement word and symbol are looked up without one",
      s + "step 7002 is on machine 7 but the line has at most 5 machines: the control reports an index error",
      dat + "28: section [Tools] is not named <designation>_Function_<number>: the control never reads it",
      dat +
          "33: PosMode 9 is not 0, 1 or 2 in [M1_Function_4]: the program is not started and its window is not "
          "placed; give 0 (centred), 1 (at PosLeft and PosTop) or 2 (also sized to PosWidth and PosHeight)",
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
  // Stops here on a different number of lines, since the loop indexes both vectors with the same
  // i.
  ASSERT_EQ(lines.size(), expected.size()) << a.out.str();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Index 7 is the last entry, Texts/de.json. Anything inserted before it in the expected list
    // moves this index.
    if (i == 7) {  // the JSON reader's own words follow
      EXPECT_EQ(lines[i].rfind(expected[i], 0), 0u) << lines[i];
      continue;
    }
    EXPECT_EQ(lines[i], expected[i]);
  }
}

// The values the control gives a meaning to: -1 reads as missing and passes, what lies beyond is told.
TEST(Check, TellsValuesBeyondTheirMeaning) {
  // The keys go into an extra section [M1_Function_7] behind the clean definitions.
  struct Case {
    const char* keys;
    std::string problem;  // "" for none
  };
  // Whether a value matters depends on the other keys. EndMode=-16 is a problem only while
  // EndWhenExitWindow is TRUE, and PosWidth=0 only with PosMode 2, which sizes the window; PosMode
  // 1 just places it. EndTime=0 means waiting without limit and passes, while -2 is the first
  // value below the -1 that stands for missing.
  const Case cases[] = {
      {"EndTime=-1", ""},
      {"EndTime=0", ""},
      {"EndTime=-2", "EndTime -2 in [M1_Function_7] is negative: the control does not wait"},
      {"WaitBeforeLogin=-500", "WaitBeforeLogin -500 in [M1_Function_7] is negative: counts as 0"},
      {"PasswordLevel=-4", "PasswordLevel -4 in [M1_Function_7] is negative: counts as 0"},
      {"EndWhenExitWindow=TRUE\nEndMode=-16", "EndMode -16 in [M1_Function_7] is no window message number"},
      {"EndWhenExitWindow=FALSE\nEndMode=-16", ""},
      {"Program=p\nWindowName=w\nPosMode=2\nPosLeft=0\nPosTop=0\nPosWidth=0\nPosHeight=300",
       "PosWidth 0 in [M1_Function_7] is no width: PosMode 2 sizes the window with it"},
      {"Program=p\nWindowName=w\nPosMode=1\nPosLeft=0\nPosTop=0\nPosWidth=0\nPosHeight=0", ""},
  };
  for (const auto& c : cases) {
    Area a;
    WriteCleanArea(a);
    // Picture=P gives the section something to show. Without it, cases that have no Program would
    // also be told for having neither Program nor Picture.
    WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat",
              std::string(kCleanDefinitions) + "[M1_Function_7]\nPicture=P\n" + c.keys + "\n");
    a.Check();
    std::vector<std::string> lines = a.Lines();
    lines.pop_back();
    if (c.problem.empty()) {
      EXPECT_TRUE(lines.empty()) << c.keys << "\n" << a.out.str();
      continue;
    }
    // Exactly one line, so a bad value may not cause a second finding about the same section.
    ASSERT_EQ(lines.size(), 1u) << c.keys << "\n" << a.out.str();
    EXPECT_NE(lines[0].find(c.problem), std::string::npos) << lines[0];
  }
}

// The problem lines of a check, without the count.
std::vector<std::string> Problems(Area& a) {
  // Empties out first, so the result holds only this run's lines even if the area was checked
  // before.
  a.out.str("");
  a.Check();
  std::vector<std::string> lines = a.Lines();
  if (!lines.empty()) lines.pop_back();
  return lines;
}

// A line whose every variable the control reads is given, from creation and from its first refresh on.
nlohmann::json FullLine() {
  // Tests change this scenario by position: events[0] starts the cyclic refresh and events[2]
  // brings the first step of M2 at 200 ms. Keep that order when adding events. Each call parses a
  // new object, so a change does not carry over to another case.
  return nlohmann::json::parse(R"({"fileArea": "area",
    "variables": {"parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1",
                  "parameter<.maschinenbez_2>": "M2", "parameter<.aufloesung>": 1280,
                  "Ch-1.param_client<.arabisch>": false, "Ch1.T_zyk_linie<.mw_schritt_am>": 0,
                  "Ch1.T_zyk_linie<.mw_handein>": 0, "Ch1.T_zyk_linie<.mw_schritt_customer>": 0,
                  "Ch1.T_zyk_linie<.mw_funktion>": 0, "Ch1.T_zyk_linie<.mw_handein2>": 0,
                  "Ch1.M1_T_zyk_allge<.mM1_mw_visubits>": 0, "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>": 0},
    "events": [{"at": 0, "set": {"start": true}},
               {"at": 100, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 1003}},
               {"at": 200, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2005}},
               {"at": 300, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 0}}]})");
}

// Every variable the control reads that the scenario does not give when it reads it, by name, with what the
// control does without it; what the control never reads (no refresh, a machine no step visits) is no problem.
TEST(Check, NamesEachVariableTheScenarioDoesNotGiveWhenTheControlReadsIt) {
  using Json = nlohmann::json;
  // The name contains the designation M2, so the control can form it only once it knows
  // parameter<.maschinenbez_2>.
  const std::string ackM2 = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>";
  // change is a std::function and not a pointer because several lambdas capture ackM2.
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    std::vector<std::string> lines;  // after "s.json: ", each as it starts
  };
  // What counts is the time of the first read. The step of M2 comes at 200 ms, so its
  // acknowledgement word given at 250 ms is too late, and the screen width is read at creation, so
  // an event at 50 ms is too late as well. Without a refresh, or without a step of M2, the same
  // gaps give no line.
  const Case cases[] = {
      {"all given", [](Json&) {}, {}},
      {"an acknowledgement word",
       [&](Json& s) { s["variables"].erase(ackM2); },
       {ackM2 + ", the acknowledgement word of machine M2, is not given: every refresh while a step of M2 is "
                "active reports the failed read, both keys stay blank and latched down, the OK key writes nothing "
                "and the function key's first press closes (status 2) instead of opening; give it in \"variables\", "
                "0 for not acknowledged"}},
      {"an acknowledgement word given after its machine's first step",
       [&](Json& s) {
         s["variables"].erase(ackM2);
         // Appended behind the event at 300 ms although it happens at 250 ms, so check has to go
         // by the time and not by the place in the list. The nested braces become JSON objects,
         // because each inner pair starts with a string.
         s["events"].push_back({{"at", 250}, {"variables", {{ackM2, 0}}}});
       },
       {ackM2 + ", the acknowledgement word of machine M2, is given only from 250 ms, but the control reads it "
                "from 200 ms on: until then every refresh while a step of M2 is active reports the failed read"}},
      {"an acknowledgement word of a machine no step visits",
       [&](Json& s) {
         s["variables"].erase(ackM2);
         // Turns the only step of M2 into one of M1, so the acknowledgement word of M2 is not read
         // at all.
         s["events"][2]["variables"]["Ch1.T_zyk_linie<.mw_schritt_am>"] = 1003;
       },
       {}},
      {"a cyclic value",
       [](Json& s) { s["variables"].erase("Ch1.T_zyk_linie<.mw_handein2>"); },
       {"Ch1.T_zyk_linie<.mw_handein2>, the second hand-input word, is not given: every refresh reports the "
        "failed read and its bit 9 counts as clear: the function key is never offered; give it in \"variables\""}},
      {"a cyclic value, with the host's WerteLesen as the only refresh",
       [](Json& s) {
         s["variables"].erase("Ch1.T_zyk_linie<.mw_handein>");
         // Replaces the start event. The single call at 150 ms is then the only refresh, and it is
         // enough to read the hand-input word.
         s["events"][0] = {{"at", 150}, {"call", "WerteLesen"}};
       },
       {"Ch1.T_zyk_linie<.mw_handein>, the hand-input word, is not given: every refresh reports the failed read "
        "and the word stays 0"}},
      {"cyclic values and acknowledgement words without a refresh",
       [&](Json& s) {
         s["variables"].erase("Ch1.T_zyk_linie<.mw_handein>");
         s["variables"].erase(ackM2);
         // Removes the start event, so nothing is read cyclically and the two words erased above
         // are not missed.
         s["events"].erase(0);
       },
       {}},
      {"a screen width set by an event, after creation",
       [](Json& s) {
         s["variables"].erase("parameter<.aufloesung>");
         s["events"].push_back({{"at", 50}, {"variables", {{"parameter<.aufloesung>", 1024}}}});
       },
       {"parameter<.aufloesung>, the screen width, is given only by the event at 50 ms, but the control reads it "
        "once, at creation: the control reports the failed read at creation and scales the panel to 1280 pixels"}},
      {"a designation: told once, not again as an acknowledgement word without it",
       [&](Json& s) { s["variables"].erase("parameter<.maschinenbez_2>"); },
       {"parameter<.maschinenbez_2>, the designation of machine 2, is not given: the control reports the failed "
        "read at creation and machine 2 has none"}},
      {"the machine count: told once, not again for each step",
       [](Json& s) { s["variables"].erase("parameter<.maschinenanzahl>"); },
       {"parameter<.maschinenanzahl>, the machine count, is not given: the control reports the failed read at "
        "creation and reads no designation"}},
      {"more machines than a line has",
       [](Json& s) {
         s["variables"]["parameter<.maschinenanzahl>"] = 6;
         // Gives machines 3 to 6 a designation too; otherwise each missing one would add a line of
         // its own. They all share "M1", whose pictures exist.
         for (int n = 3; n <= 6; ++n) s["variables"]["parameter<.maschinenbez_" + std::to_string(n) + ">"] = "M1";
       },
       {"parameter<.maschinenanzahl> is 6 but a line has at most 5 machines: the control reads the designations "
        "above the fifth too and reports an index error for each"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Area a;
    WriteCleanArea(a);
    Json scenario = FullLine();
    c.change(scenario);
    WriteFile(a.dir.path() / "s.json", scenario.dump());
    const std::vector<std::string> lines = Problems(a);
    ASSERT_EQ(lines.size(), c.lines.size()) << a.out.str();
    const std::string s = (a.dir.path() / "s.json").string() + ": ";
    // The expected texts are beginnings only, but their number was asserted above, so an extra
    // finding still fails the case.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(s + c.lines[i], 0), 0u) << lines[i];
  }
}

// Each machine number a line can have against each count: a designation and a step of a machine beyond the
// count are told, a machine within it is not.
TEST(Check, NamesAMachineBeyondTheCountForEveryMachineUpToFive) {
  // Thirty combinations, from no machine to a full line.
  for (int count = 0; count <= 5; ++count)
    for (int machine = 1; machine <= 5; ++machine) {
      SCOPED_TRACE("count " + std::to_string(count) + ", machine " + std::to_string(machine));
      Area a;
      WriteCleanArea(a);
      // There are no events, so only the values read at creation and the one step matter. Machine
      // 4 gets step 4 * 1000 + 3 = 4003, which is also how the expected message is put together:
      // the number followed by "003".
      nlohmann::json variables = {{"parameter<.maschinenanzahl>", count},
                                  {"parameter<.aufloesung>", 1280},
                                  {"Ch-1.param_client<.arabisch>", false},
                                  {"Ch1.T_zyk_linie<.mw_schritt_am>", machine * 1000 + 3}};
      for (int n = 1; n <= count; ++n) variables["parameter<.maschinenbez_" + std::to_string(n) + ">"] = "M1";
      // Sets the designation of the machine under test even when it lies beyond the count, which
      // is the first of the two faults. Within the count it repeats the value the loop has set.
      variables["parameter<.maschinenbez_" + std::to_string(machine) + ">"] = "M1";
      WriteFile(a.dir.path() / "s.json", nlohmann::json{{"fileArea", "area"}, {"variables", variables}}.dump());
      const std::string s = (a.dir.path() / "s.json").string() + ": ";
      std::vector<std::string> told;
      // Keeps only the lines about the scenario. The clean definitions also have sections for M2,
      // which no machine is called here, so findings about other files are expected and left out.
      for (const auto& line : Problems(a))
        if (line.rfind(s, 0) == 0) told.push_back(line.substr(s.size()));
      const std::string n = std::to_string(machine),
                        countText = "parameter<.maschinenanzahl> is " + std::to_string(count);
      std::vector<std::string> expected;
      // With count 2 and machine 4 both messages are due; with count 4 and machine 4 the list
      // stays empty.
      if (machine > count)
        expected = {
            "parameter<.maschinenbez_" + n + "> is set but " + countText + ": the control never reads that designation",
            "step " + n + "003 is on machine " + n + " but " + countText +
                ": the machine has no designation, so its text, acknowledgement word and symbol are looked "
                "up without one"};
      EXPECT_EQ(told, expected) << a.out.str();
    }
}

// --variables: what the control reads and writes for the line, with what the scenario leaves out.
TEST(Check, ListsTheVariablesOfTheLineAndWhichTheScenarioLeavesOut) {
  Area a;
  WriteCleanArea(a);
  nlohmann::json scenario = FullLine();
  // One word is left out, so the listing can be checked with and without the remark that the
  // scenario does not give it.
  scenario["variables"].erase("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>");
  WriteFile(a.dir.path() / "s.json", scenario.dump());
  std::ostringstream out, err;
  // The last argument turns on the variable listing. Problems are still looked for and decide the
  // exit code, so the missing word gives kExitProblems.
  EXPECT_EQ(CheckCommand(a.area().string(), (a.dir.path() / "s.json").string(), out, err, true), kExitProblems);
  const std::string listed = out.str();
  // Each text ends in a newline, so the line for M1 matches only if no remark follows it, while
  // the one for M2 must end with the remark.
  for (const char* line : {
           "read at creation: parameter<.maschinenanzahl>, the machine count\n",
           "read at creation: parameter<.maschinenbez_2>, the designation of machine 2 (M2)\n",
           "read on every refresh: Ch1.T_zyk_linie<.mw_handein2>, the second hand-input word\n",
           "read on every refresh while a step of M1 is active, written when OK is pressed: "
           "Ch1.M1_T_zyk_allge<.mM1_mw_visubits>, the acknowledgement word of machine M1\n",
           "read on every refresh while a step of M2 is active, written when OK is pressed: "
           "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>, the acknowledgement word of machine M2 - not given by the "
           "scenario\n",
       })
    EXPECT_NE(listed.find(line), std::string::npos) << line << "\n" << listed;
  // The newline in front makes this match a whole line, so "11 problem" would not pass. The
  // singular is used for a count of one.
  EXPECT_NE(listed.find("\n1 problem\n"), std::string::npos) << listed;

  // Without a scenario: the machines the definitions and the texts name.
  std::ostringstream areaOut;
  // Having no scenario is not a problem, so a clean area gives kExitOk even with the listing.
  EXPECT_EQ(CheckCommand(a.area().string(), "", areaOut, err, true), kExitOk) << areaOut.str();
  // Without a scenario the machine count is unknown, so the designations are listed once with <n>
  // in place of a number.
  EXPECT_NE(areaOut.str().find("parameter<.maschinenbez_<n>>, the designation of machine n"), std::string::npos);
  EXPECT_NE(areaOut.str().find("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>, the acknowledgement word of machine M2\n"),
            std::string::npos)
      << areaOut.str();
  // With no scenario to compare against, nothing may be marked as left out.
  EXPECT_EQ(areaOut.str().find("not given"), std::string::npos);
}

// A key that a function's other keys make needed, missing, with what the control then does; an unknown key
// beside a missing known one names that one.
TEST(Check, NamesTheKeyAFunctionNeedsAndTheKnownKeyATypoMeant) {
  struct Case {
    const char* keys;                // of [M1_Function_7], from line 29 on
    std::vector<std::string> lines;  // after "MaterialChange/MaterialChange.dat:", in full
  };
  const std::string s = "[M1_Function_7]";
  const Case cases[] = {
      {"Program=p\nWindowName=w\nPosMode=2\nPosLeft=10\nPosTop=10\nPosWidth=300\nPosHieght=200",
       {"28: PosHeight is missing in " + s +
            ": PosMode 2 sizes the window with it, read as -1: the window gets the system's least height; give the "
            "height in pixels",
        "35: unknown key 'PosHieght' in " + s +
            ": the control never reads it; did you mean PosHeight, which the section lacks?"}},
      {"Program=p\nWindowName=w\nPosMode=0\nProgramm=q",
       {"32: unknown key 'Programm' in " + s + ": the control never reads it"}},
      {"Program=p\nPosMode=0",
       {"28: WindowName is missing in " + s +
        ": the program is started but no window can match, so after about 3 s the function key comes back up "
        "(status 11); give the title pattern of its window"}},
      {"Program=p\nRemoteDeskTop=TRUE\nWindowName2=r\nPosMode=0", {}},
      {"Program=p\nWindowName=w\nPosMode=1\nPosTop=5",
       {"28: PosLeft is missing in " + s +
        ": PosMode 1 places the window with it, read as -1: its left edge one pixel left of the screen; give it "
        "in pixels"}},
      {"Program=p\nWindowName=w\nPosMode=0\nEndWhenExitWindow=TRUE\nEndMode=16\nEndTime=5",
       {"28: EndWindowName is missing in " + s +
        ": EndWhenExitWindow is TRUE, but no window gets the close message: closing reports status 12 and the "
        "application stays open; give the title pattern of the window to close"}},
      {"Program=p\nWindowName=w\nPosMode=0\nEndWhenExitWindow=TRUE\nEndMode=16\nEndWindowName=w",
       {"28: EndTime is missing in " + s +
        ": EndWhenExitWindow is TRUE and -1 means no wait: the window is tested right after the close message, "
        "and status 12 follows unless it is gone at once; give the seconds to wait (0: without limit)"}},
      {"Program=p\nWindowName=w\nWindowName2=r\nRemoteDeskTop=TRUE\nPosMode=0\nEndWhenExitWindow=TRUE\nEndMode=16\n"
       "EndTime=5\nEndWindowName=w",
       {"28: EndWindowName2 is missing in " + s +
        ": RemoteDeskTop and EndWhenExitWindow are TRUE, but the connection's window gets no close message: "
        "closing reports status 12 for it and leaves it open; give its title pattern"}},
      {"Program=p\nWindowName=w\nPosMode=0\nEndWhenExitWindow=FALSE", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Area a;
    WriteCleanArea(a);
    WriteFile(a.area() / "MaterialChange" / "MaterialChange.dat",
              std::string(kCleanDefinitions) + s + "\n" + c.keys + "\n");
    std::vector<std::string> expected;
    for (const auto& l : c.lines) expected.push_back("MaterialChange/MaterialChange.dat:" + l);
    // Compares whole lines in order, so a missing, extra or reworded message fails.
    EXPECT_EQ(Problems(a), expected) << a.out.str();
  }
}

// A picture of 0 and 1 in every pixel, or transparent in every pixel.
void WriteSized(const std::filesystem::path& area, const std::string& name, int w, int h, bool transparent = false) {
  // One palette index per pixel, row after row; the size has to be exactly w * h.
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  // Alternating indices use both colours, so an opaque picture counts as drawn over its full size.
  // In a transparent one every pixel has index 0, which is then passed as the transparent index,
  // so nothing is drawn whatever its size.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = transparent ? 0 : static_cast<std::uint8_t>(i % 2);
  std::string error;
  // Passing -1 marks no index as transparent. A failed assertion returns only from this helper,
  // not from the test that called it.
  ASSERT_TRUE(render::WriteGif(testing::Under(area, name).string(), w, h, pixels, {{0, 0, 0}, {255, 255, 255}},
                               transparent ? 0 : -1, &error))
      << error;
}

// A picture the panel cuts, with its size and its slot's; one whose drawing leaves its slot looking empty.
TEST(Check, TellsAPictureThePanelCutsOrLeavesLookingEmpty) {
  // Shared start of the step symbols' names; kind and screen width follow. Names use backslashes
  // as in the definitions, while the report prints slashes.
  const std::string kind = "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_";
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
    std::vector<std::string> lines;  // in full
  };
  // A picture may be as large as its slot: 84x84 passes, 85x84 is cut. It looks empty if it draws
  // less than a third both ways: for 84x84 the limit is 84 / 3 = 28, so 20x20 is told. Empty.gif
  // serves all three screen widths, so 64x64 is told at 800 and 1024 pixels but fits the 80x80 at
  // 1280.
  const Case cases[] = {
      {"a machine symbol too large",
       [](const auto& area) { WriteSized(area, "Standard\\MachineSymbol_M1_1280.gif", 200, 160); },
       {"Standard/MachineSymbol_M1_1280.gif: is 200x160 pixels, larger than the machine symbol's box at 1280 "
        "pixels (135x104): the panel cuts it; make it at most 135x104 (symbol of machine M1 at 1280 pixels)"}},
      {"a function key symbol too large",
       [](const auto& area) { WriteSized(area, "Symbols\\Glue_1280.gif", 120, 120); },
       {"Symbols/Glue_1280.gif: is 120x120 pixels, larger than a key's face when latched down at 1280 pixels "
        "(80x80): the panel cuts it; make it at most 80x80 (function key symbol of [M1_Function_1] "
        "(MaterialChange/MaterialChange.dat:14))"}},
      {"an OK key picture as large as its slot",
       [](const auto& area) { WriteSized(area, "Standard\\OK_1280.gif", 84, 84); },
       {}},
      {"one pixel wider",
       [](const auto& area) { WriteSized(area, "Standard\\OK_1280.gif", 85, 84); },
       {"Standard/OK_1280.gif: is 85x84 pixels, larger than the OK key's face at 1280 pixels (84x84): the panel "
        "cuts it; make it at most 84x84 (OK key at 1280 pixels)"}},
      {"an OK key picture that leaves its slot empty",
       [](const auto& area) { WriteSized(area, "Standard\\OK_1280.gif", 20, 20); },
       {"Standard/OK_1280.gif: draws only 20x20 pixels (of 20x20), less than a third of the OK key's face at 1280 "
        "pixels (84x84) either way: the slot looks empty; draw it at least 28 pixels wide or 28 high (OK key at "
        "1280 pixels)"}},
      {"a machine symbol that draws nothing",
       [](const auto& area) { WriteSized(area, "Standard\\MachineSymbol_M2_800.gif", 60, 50, true); },
       {"Standard/MachineSymbol_M2_800.gif: draws nothing (every pixel is transparent), less than a third of the "
        "machine symbol's box at 800 pixels (84x60) either way: the slot looks empty; draw it at least 28 pixels "
        "wide or 20 high (symbol of machine M2 at 800 pixels)"}},
      {"a blank face that shows: cut where the keys are smaller",
       [](const auto& area) { WriteSized(area, "Standard\\Empty.gif", 64, 64); },
       {"Standard/Empty.gif: is 64x64 pixels, larger than a key's face when latched down at 800 pixels (46x42): "
        "the panel cuts it; make it at most 46x42 (blank key face)",
        "Standard/Empty.gif: is 64x64 pixels, larger than a key's face when latched down at 1024 pixels (62x57): "
        "the panel cuts it; make it at most 62x57 (blank key face)"}},
      {"a blank face that draws nothing cuts nothing",
       [](const auto& area) { WriteSized(area, "Standard\\Empty.gif", 200, 200, true); },
       {}},
      {"one wide step kind still leaves the row room",
       [&](const auto& area) { WriteSized(area, kind + "Hand_1280.gif", 120, 56); },
       {}},
      {"two do not",
       [&](const auto& area) {
         // The numbers fit plus symbols of 24 pixels and ordinary step kinds of 56. One wide kind
         // gives 120 + 56 + 56 + 48 = 280, within the row's 288; two give 120 + 120 + 56 + 48 =
         // 344. Both wide pictures are then told, HandS_ before Hand_ because S sorts before the
         // underscore.
         WriteSized(area, kind + "Hand_1280.gif", 120, 56);
         WriteSized(area, kind + "HandS_1280.gif", 120, 56);
       },
       {"Standard/OvreltSchrittleiste/OvreltSchrittleiste_HandS_1280.gif: is 120x56 pixels, wider than a step "
        "kind's share of the symbol row at 1280 pixels (80): a full row of the three widest step kinds and two "
        "plus symbols is then 344 pixels, the row holds 288, so the panel cuts the row at both ends; make it at "
        "most 80 pixels wide (hand S symbol at 1280 pixels)",
        "Standard/OvreltSchrittleiste/OvreltSchrittleiste_Hand_1280.gif: is 120x56 pixels, wider than a step "
        "kind's share of the symbol row at 1280 pixels (80): a full row of the three widest step kinds and two "
        "plus symbols is then 344 pixels, the row holds 288, so the panel cuts the row at both ends; make it at "
        "most 80 pixels wide (hand symbol at 1280 pixels)"}},
      {"a plus symbol higher than the row",
       [&](const auto& area) { WriteSized(area, kind + "Plus_1024.gif", 19, 79); },
       {"Standard/OvreltSchrittleiste/OvreltSchrittleiste_Plus_1024.gif: is 19x79 pixels, higher than the symbol "
        "row at 1024 pixels (78): the panel cuts it at top and bottom; make it at most 78 pixels high (plus symbol "
        "at 1024 pixels)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Area a;
    WriteCleanArea(a);
    // Overwrites one or two pictures of the clean area. Those left alone fit their slots, so only
    // the changed ones can appear in the report.
    c.spoil(a.area());
    EXPECT_EQ(Problems(a), c.lines) << a.out.str();
  }
}

}  // namespace
}  // namespace ovrelt::simtool
