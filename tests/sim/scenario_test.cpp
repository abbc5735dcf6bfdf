/*
 * Checks how scenario JSON is turned into a Scenario and how bad input is refused. Refusals go
 * through RunCommand on files on disk, so the exit code, both output streams and the absence of
 * the output folder can be checked together. Accepted input goes straight to ParseScenario as a
 * string, and the resulting fields are compared; the name "s.json" passed there has no file behind
 * it. Each test works in its own TempFolder with an "area" folder inside, because fileArea must
 * name an existing folder and is resolved against the folder passed in or the one holding the
 * scenario.
 */
#include "tools/scenario/scenario.h"

#include <gtest/gtest.h>

#include <sstream>

#include "backends/sim/sim_text.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Events around a bad one, so that the message has to name the right index.
std::string WithEvents(const std::string& events) { return R"({"fileArea": "area", "events": [)" + events + "]}"; }

// Builds the path of a value inside nested arrays: DeepPath(2) gives "comment[0][0]". The nesting
// row uses 63 because the top object is level 1 and the array at "comment" is level 2, so
// "comment" with n steps is level n + 2. With 63 steps that is level 65, the first one past the
// limit of 64, although the input goes on for 3000 arrays.
std::string DeepPath(int arrays) {
  std::string path = "comment";
  for (int i = 0; i < arrays; ++i) path += "[0]";
  return path;
}

// Table test for refusals. A new rule in the scenario format needs a row here with the smallest
// JSON that breaks it, and the path in the message must lead to the offending key or value. Since
// one message is expected per run, a row should hold a single fault; with two, the result would
// depend on which check comes first.
TEST(Scenario, EveryBadScenarioStopsWithOneMessageNamingItsPlaceAndWritesNothing) {
  struct Case {
    std::string json;
    // Compared as a prefix, so a row may stop early where the rest varies or belongs to the JSON
    // reader, as "fileArea: no folder " does.
    std::string message;  // the message after "scenario.json: "
  };
  // A valid event to put before a bad one. Three copies push the bad event to position 3, so its
  // message must say events[3]; a reader that always reported index 0 would fail that row.
  const std::string ok = R"({"at": 0, "call": "WerteLesen"})";
  // Some rows depend on exact numbers. The first JSON text is 20 characters long and breaks off
  // after the comma, so the error lies at column 21, just past the end. In the row with a press at
  // 900 and a destroy at 500, the press is written first but happens later: the check for a
  // destroyed control follows time, while the message keeps the positions in the file, events[0]
  // and events[1]. The limit 604800000 is 7 * 24 * 3600 * 1000 ms.
  const Case cases[] = {
      {R"({"fileArea": "area",)", "invalid JSON: line 1, column 21"},
      {"[]", "expected an object at the top, got an array"},
      {"{}", "fileArea: missing"},
      {R"({"fileArea": 7})", "fileArea: expected a string, got an integer"},
      {R"({"fileArea": "nowhere"})", "fileArea: no folder "},
      {R"({"fileArea": "area", "evnts": []})", "evnts: unknown key"},
      {R"({"fileArea": "area", "events": {}})", "events: expected an array, got an object"},
      {WithEvents(R"({"press": "SchrittOkKey"})"), "events[0].at: missing"},
      {WithEvents(ok + R"(, {"at": "soon", "press": "SchrittOkKey"})"),
       "events[1].at: expected a non-negative integer (ms) up to 604800000 (a week), got a string"},
      {WithEvents(R"({"at": -5, "press": "SchrittOkKey"})"),
       "events[0].at: expected a non-negative integer (ms) up to 604800000 (a week), got -5"},
      {WithEvents(R"({"at": 0, "press": "SchrittOkKey", "snapshot": "x"})"),
       "events[0].snapshot: an event has exactly one action, and this one also has \"press\""},
      {WithEvents(R"({"at": 0, "preess": "SchrittOkKey"})"), "events[0].preess: unknown action"},
      {WithEvents(R"({"at": 0})"), "events[0]: no action"},
      {WithEvents(ok + "," + ok + "," + ok + R"(, {"at": 9, "press": "OkKey"})"),
       "events[3].press: expected \"SchrittOkKey\" or \"SchrittFunkKey\""},
      {WithEvents(R"({"at": 0, "set": {"Start": true}})"), "events[0].set.Start: unknown property"},
      {WithEvents(R"({"at": 0, "set": {}})"), "events[0].set: expected at least one property"},
      {WithEvents(R"({"at": 0, "set": {"HandOkErlaubt": 70000}})"),
       "events[0].set.HandOkErlaubt: expected true, false or a 16-bit integer, got 70000"},
      {WithEvents(R"({"at": 0, "set": {"start": "yes"}})"),
       "events[0].set.start: expected true, false or a 16-bit integer, got a string"},
      {WithEvents(R"({"at": 0, "call": "Refresh"})"),
       "events[0].call: expected \"WerteLesen\" or \"SchrittTextAnzeigen\""},
      {WithEvents(R"({"at": 0, "call": "SchrittTextAnzeigen"})"), "events[0].text: missing"},
      {WithEvents(R"({"at": 0, "call": "WerteLesen", "text": "x"})"), "events[0].text: only SchrittTextAnzeigen"},
      {WithEvents(R"({"at": 0, "press": "SchrittOkKey", "text": "x"})"), "events[0].text: unknown key"},
      {WithEvents(R"({"at": 0, "variables": {"Ch1.T_zyk_linie<.mw_handein>": null}})"),
       "events[0].variables[\"Ch1.T_zyk_linie<.mw_handein>\"]: expected a number, string or boolean, got null"},
      {WithEvents(R"({"at": 0, "fail": {"op": "Explode", "number": 5, "description": "d"}})"),
       "events[0].fail.op: expected \"ReadVariable\""},
      {WithEvents(R"({"at": 0, "fail": {"op": "ReadVariable", "description": "d"}})"),
       "events[0].fail.number: missing"},
      {WithEvents(R"({"at": 0, "fail": {"op": "CreateObject", "name": "Printer", "number": 429, "description": "d"}})"),
       "events[0].fail.name: expected \"VariableServer\", \"PathResolver\" or \"ErrorReport\""},
      {WithEvents(R"({"at": 0, "fail": {"op": "ErrMessage", "name": "WerteLesen", "number": 5, "description": "d"}})"),
       "events[0].fail.name: ErrMessage takes no name"},
      {WithEvents(R"({"at": 0, "fail": {"op": "ReadVariable", "number": 5, "description": "d", "count": 0}})"),
       "events[0].fail.count: expected a count 1..1000000, got 0"},
      {WithEvents(R"({"at": 0, "snapshot": ""})"), "events[0].snapshot: expected a name"},
      {WithEvents(R"({"at": 0, "destroy": false})"), "events[0].destroy: expected true"},
      {WithEvents(R"({"at": 0, "desktop": "Notepad"})"),
       "events[0].desktop: expected {\"close\": WINDOW TITLE} or {\"end\": PROGRAM}, got a string"},
      {WithEvents(R"({"at": 0, "desktop": {}})"), "events[0].desktop: expected {\"close\": WINDOW TITLE} or"},
      {WithEvents(R"({"at": 0, "desktop": {"close": "A", "end": "b.exe"}})"),
       "events[0].desktop: expected {\"close\": WINDOW TITLE} or"},
      {WithEvents(R"({"at": 0, "desktop": {"minimise": "A"}})"), "events[0].desktop.minimise: unknown key"},
      {WithEvents(R"({"at": 0, "desktop": {"close": 3}})"), "events[0].desktop.close: expected a string, got an integer"},
      {WithEvents(R"({"at": 0, "desktop": {"end": ""}})"),
       "events[0].desktop.end: expected the program's command-line token, got \"\""},
      // The operator's hand on the desktop needs no control: it may come after the destruction.
      {WithEvents(R"({"at": 0, "destroy": true}, {"at": 5, "desktop": {"end": "b.exe"}}, {"at": 9, "call": "WerteLesen"})"),
       "events[2].call: the control is already destroyed (events[0])"},
      {WithEvents(R"({"at": 900, "press": "SchrittOkKey"}, {"at": 500, "destroy": true})"),
       "events[0].press: the control is already destroyed (events[1])"},
      {R"({"fileArea": "area", "until": 10, "events": [{"at": 500, "call": "WerteLesen"}]})",
       "until: 10 ms lies before the last event at 500 ms"},
      {R"({"fileArea": "area", "screen": {"widthPixels": "wide"}})",
       "screen.widthPixels: expected a pixel count 1..16384, got a string"},
      // Values that pass as a double but not as what is stored, and bounds a dry run keeps to.
      {R"({"fileArea": "area", "screen": {"twipsPerPixel": 1e-300}})",
       "screen.twipsPerPixel: expected a number from 1 to 1440, got 1e-300"},
      {R"({"fileArea": "area", "screen": {"twipsPerPixel": 1e-40}})", "screen.twipsPerPixel: expected a number"},
      {R"({"fileArea": "area", "screen": {"twipsPerPixel": 0.5}})", "screen.twipsPerPixel: expected a number"},
      {R"({"fileArea": "area", "screen": {"heightPixels": 65535}})",
       "screen.heightPixels: expected a pixel count 1..16384, got 65535"},
      {R"({"fileArea": "area", "until": 2147483647})",
       "until: expected a non-negative integer (ms) up to 604800000 (a week), got 2147483647"},
      // Failures of the JSON reader itself, each with its path.
      {R"({"fileArea": "area", "until": 1e400})", "until: number overflow parsing '1e400'"},
      {R"({"fileArea": "area", "endWaitMs": -1})",
       "endWaitMs: expected a non-negative integer (ms) up to 604800000 (a week), got -1"},
      {WithEvents(ok + R"(, {"at": 1e999, "press": "SchrittOkKey"})"),
       "events[1].at: number overflow parsing '1e999'"},
      {R"({"fileArea": "area", "texts": {"@k": "caf)" "\xE9" R"("}})", "texts[\"@k\"]: invalid JSON: "},
      {R"({"fileArea": "area\u0000x"})", "fileArea: the folder's name holds a NUL character"},
      {R"({"comment": )" + std::string(3000, '[') + std::string(3000, ']') + R"(, "until": 1000})",
       DeepPath(63) + ": nested deeper than 64 levels"},
      {R"({"fileArea": "area", "language": "../etc"})", "language: expected a language name"},
      {R"({"fileArea": "area", "texts": {"@k": 3}})", "texts[\"@k\"]: expected a string, got an integer"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"appearsAfterMs": -1}}}})",
       "desktop.programs.mstsc.appearsAfterMs: expected a non-negative integer (ms), got -1"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"title": "Connect", "minimized": 1}}}})",
       "desktop.programs.mstsc.minimized: expected true or false, got an integer"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"minimized": true}}}})",
       "desktop.programs.mstsc.minimized: a program without a window (no title) has nothing to minimise"},
      {R"({"fileArea": "area", "desktop": {"windows": [{"title": "A", "active": true}, {"title": "B", "active": true}]}})",
       "desktop.windows[1].active: only one window can be the active one"},
      {R"({"fileArea": "area", "desktop": {"windows": [{"title": "A", "rect": {"left": 0, "top": 0, "width": 9}}]}})",
       "desktop.windows[0].rect.height: missing"},
      {R"({"fileArea": "area", "desktop": {"windows": [{"title": "A", "rect": {"left": 0, "top": 0, "width": -1, "height": 9}}]}})",
       "desktop.windows[0].rect.width: expected a pixel size from 0 to 32767, got -1"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"rect": [0, 0, 9, 9]}}}})",
       "desktop.programs.mstsc.rect: expected an object, got an array"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"closeMessages": 16}}}})",
       "desktop.programs.mstsc.closeMessages: expected an array of window message numbers, got an integer"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"closeMessages": [16, 16]}}}})",
       "desktop.programs.mstsc.closeMessages[1]: message 16 is listed twice"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"endMessages": [70000]}}}})",
       "desktop.programs.mstsc.endMessages[0]: expected a window message number from 0 to 65535, got 70000"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"closeMessages": [1234], "endMessages": [1234]}}}})",
       "desktop.programs.mstsc.endMessages: message 1234 cannot both close a window and end the program"},
      {R"({"fileArea": "area", "desktop": {"programs": {"mstsc": {"ignoresClose": true, "closeMessages": [16]}}}})",
       "desktop.programs.mstsc.closeMessages: a program that ignores every close (ignoresClose) has no close messages"},
      {R"({"fileArea": "area", "desktop": {"codePage": 70000}})",
       "desktop.codePage: expected a Windows code page number, got 70000"},
      {R"({"fileArea": "area", "desktop": {"codePage": 4242}})",
       "desktop.codePage: code page 4242 cannot be converted to here"},
      {R"({"fileArea": "area", "desktop": {"oemCodePage": 4242}})",
       "desktop.oemCodePage: code page 4242 cannot be converted to here"},
  };
  for (const auto& c : cases) {
    // A fresh folder for each row, so that an output folder left by one row cannot make the
    // existence check of the next one fail.
    TempFolder dir;
    // Most rows name this folder and must get past the folder check to reach their own fault. The
    // row with "nowhere" relies on no other folder being here.
    std::filesystem::create_directory(dir.path() / "area");
    WriteFile(dir.path() / "scenario.json", c.json);
    std::ostringstream out, err;
    // Only named, never created by the test, so if it exists afterwards the run made it.
    const auto outDir = dir.path() / "out";
    int rc = RunCommand((dir.path() / "scenario.json").string(), outDir.string(), {}, out, err);
    EXPECT_EQ(rc, kExitBadInput) << c.json;
    // The message starts with the scenario path exactly as it was handed to RunCommand, so both
    // are built from the same expression.
    const std::string expected = (dir.path() / "scenario.json").string() + ": " + c.message;
    // rfind with position 0 can match at the very start only, which makes this a "starts with"
    // test; any other result, including npos, fails.
    EXPECT_EQ(err.str().rfind(expected, 0), 0u) << "got: " << err.str() << "wanted: " << expected;
    const std::string message = err.str();
    // Exactly one newline means one complete line: no follow-up errors after the first, and no
    // line break carried in from the JSON reader's own text.
    EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(std::filesystem::exists(outDir)) << c.json;
  }
}

// The scenario itself is valid here; the fault sits in the text file that its language selects.
// Loading the texts therefore has to come before the output folder is created.
TEST(Scenario, MalformedLanguageTextsStopTheRunBeforeAnythingIsWritten) {
  TempFolder dir;
  // The test creates neither folder itself and counts on WriteFile to make "area" and "Texts". The
  // stray word stands on the third line of the text, after the brace and the one good entry, which
  // is where the 3 in the expected message comes from.
  WriteFile(dir.path() / "area" / "Texts" / "de.json", "{\n  \"@MaterialChange.M1.1\": \"Messer\",\n  oops\n}");
  WriteFile(dir.path() / "s.json", R"({"fileArea": "area", "language": "de"})");
  std::ostringstream out, err;
  int rc = RunCommand((dir.path() / "s.json").string(), (dir.path() / "out").string(), {}, out, err);
  EXPECT_EQ(rc, kExitBadInput);
  // The place is given relative to the file area and with a line number, without the scenario's
  // path in front, since the scenario is not what needs correcting.
  EXPECT_EQ(err.str().rfind("Texts/de.json:3: invalid JSON", 0), 0u) << err.str();
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out"));
}

// Leaves out language, screen, until and the code pages to see their defaults, and lists its
// events out of time order.
TEST(Scenario, ReadsDefaultsAndOrdersEventsByTimeKeepingTheFileOrderOfEqualTimes) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "area");
  Scenario s = ParseScenario(R"({
    "fileArea": "area",
    "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2003, "parameter<.maschinenbez_1>": "M1", "x": 1.5, "b": true},
    "events": [
      {"at": 500, "snapshot": "second"},
      {"at": 100, "set": {"HandOkErlaubt": true, "start": -1, "BackColor": 4294967295}},
      {"at": 500, "call": "SchrittTextAnzeigen", "text": "hello"},
      {"at": 100, "fail": {"op": "LoadPicture", "number": 481, "description": "Invalid picture"}}
    ]})",
                             "s.json", dir.path(), sim::SimText::Known);
  EXPECT_EQ(s.language, "en");
  EXPECT_EQ(s.screen.widthPixels, 1280);
  EXPECT_EQ(s.screen.heightPixels, 1024);
  EXPECT_EQ(s.screen.twipsPerPixel, 15);
  // The relative name is resolved against the folder passed to ParseScenario, not the current
  // directory. Both sides must be in normal form, as path comparison goes by elements and not by
  // what is on disk.
  EXPECT_EQ(s.fileArea, (dir.path() / "area").lexically_normal());
  EXPECT_EQ(s.until, 1500) << "the last event plus a second";
  // ASSERT rather than EXPECT, because the lines below index into the list and would read past its
  // end if it were shorter.
  ASSERT_EQ(s.events.size(), 4u);
  // index keeps an event's position in the file after sorting. The file's times are 500, 100, 500,
  // 100, so the events at 100 come first as 1, 3 and those at 500 follow as 0, 2. An unstable sort
  // could swap the members of a pair.
  std::vector<std::size_t> order;
  for (const auto& e : s.events) order.push_back(e.index);
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 3, 0, 2}));

  // Positions here are those after sorting: events[0] is the file's second entry. std::get throws
  // if the event holds another kind of action, which the test framework reports as a failure.
  const auto& set = std::get<SetAction>(s.events[0].action);
  ASSERT_EQ(set.properties.size(), 3u);
  EXPECT_EQ(set.properties[0].name, "HandOkErlaubt") << "the file's order, not the alphabet's";
  // Three spellings arrive at -1: true becomes -1, the number -1 stays as it is, and 4294967295
  // has all 32 bits set, which is -1 when read as signed.
  EXPECT_EQ(set.properties[0].value, -1);
  EXPECT_EQ(set.properties[1].value, -1);
  EXPECT_EQ(set.properties[2].value, -1) << "a colour's unsigned 32-bit value";
  // The failure gave no count, so it applies once.
  EXPECT_EQ(std::get<FailAction>(s.events[1].action).failure.count, 1);
  EXPECT_EQ(std::get<CallAction>(s.events[3].action).text, "hello");

  // Copied into a map so that the checks look variables up by name and do not depend on their
  // order in the scenario.
  std::map<std::string, Variant> vars(s.variables.begin(), s.variables.end());
  EXPECT_EQ(vars["Ch1.T_zyk_linie<.mw_schritt_am>"], Variant(Integer{2003}));
  EXPECT_EQ(vars["parameter<.maschinenbez_1>"], Variant(std::string("M1")));
  EXPECT_EQ(vars["x"], Variant(1.5));
  // A boolean variable is expected back as a boolean, unlike true in a "set" event, which turns
  // into -1.
  EXPECT_EQ(vars["b"], Variant(true));
  // No "desktop" key was given, so these are the defaults for both code pages.
  EXPECT_EQ(s.codePage, 1252);
  EXPECT_EQ(s.oemCodePage, 437);
}

TEST(Scenario, TheOemCodePageCanBeNamedApartFromTheAnsiOne) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "area");
  // 1252 goes with 437 by default, so 850 shows that a named OEM code page is not replaced by the
  // one that would otherwise accompany the ANSI page.
  Scenario s = ParseScenario(R"({"fileArea": "area", "desktop": {"oemCodePage": 850, "codePage": 1252}})", "s.json",
                             dir.path(), sim::SimText::Known);
  EXPECT_EQ(s.codePage, 1252);
  EXPECT_EQ(s.oemCodePage, 850);
}

// Covers ErrMessage, CloseMe, ChangePicture and CreateObject with each of its accepted names and
// with none; ReadVariable and LoadPicture appear in other tests of this suite. All events share
// time 0, so they stay in file order and can be compared as one list.
TEST(Scenario, EveryHostOperationCanBeMadeToFailAndTheCodePageCanBeNamed) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "area");
  Scenario s = ParseScenario(R"({
    "fileArea": "area",
    "desktop": {"codePage": 1256},
    "events": [
      {"at": 0, "fail": {"op": "ErrMessage", "number": 5, "description": "d", "count": 3}},
      {"at": 0, "fail": {"op": "CloseMe", "number": 5, "description": "d"}},
      {"at": 0, "fail": {"op": "ChangePicture", "name": "Maintenance", "number": 5, "description": "d"}},
      {"at": 0, "fail": {"op": "CreateObject", "name": "VariableServer", "number": 429, "description": "d"}},
      {"at": 0, "fail": {"op": "CreateObject", "name": "PathResolver", "number": 429, "description": "d"}},
      {"at": 0, "fail": {"op": "CreateObject", "name": "ErrorReport", "number": 429, "description": "d"}},
      {"at": 0, "fail": {"op": "CreateObject", "number": 429, "description": "any kind"}}
    ]})",
                             "s.json", dir.path(), sim::SimText::Known);
  EXPECT_EQ(s.codePage, 1256);
  // Only codePage was named; the OEM page is derived from it instead of staying at the default
  // 437.
  EXPECT_EQ(s.oemCodePage, 720) << "the OEM code page of an Arabic system";
  std::vector<std::string> ops;
  for (const auto& e : s.events) {
    const auto& f = std::get<FailAction>(e.action).failure;
    // An event without a name leaves an empty string, so its entry ends in the colon. That tells
    // "CreateObject:", which is for any kind, from the three entries naming one.
    ops.push_back(f.op + ":" + f.name);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"ErrMessage:", "CloseMe:", "ChangePicture:Maintenance",
                                           "CreateObject:VariableServer", "CreateObject:PathResolver",
                                           "CreateObject:ErrorReport", "CreateObject:"}));
  EXPECT_EQ(std::get<FailAction>(s.events[0].action).failure.count, 3);
}

// 65535 is 0xFFFF, which read as a signed 16-bit number is -1. Numbers that do not fit 16 bits,
// such as 70000, are refused for these properties in the table of bad scenarios.
TEST(Scenario, ARawSixteenBitValueKeepsItsBits) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "area");
  Scenario s =
      ParseScenario(R"({"fileArea": "area", "events": [{"at": 0, "set": {"start": 65535, "HandOkErlaubt": 1}}]})",
                    "s.json", dir.path(), sim::SimText::Known);
  const auto& set = std::get<SetAction>(s.events[0].action);
  EXPECT_EQ(set.properties[0].value, -1);
  // The number 1 must not be normalised to the -1 that a JSON true gives.
  EXPECT_EQ(set.properties[1].value, 1) << "any value reaches the control as it is";
}

// Pairs each optional key with an entry that omits it, so that given values and defaults are seen
// side by side.
TEST(Scenario, DesktopWindowsAndProgramsTakeTheirRectanglesAndMessages) {
  TempFolder dir;
  std::filesystem::create_directory(dir.path() / "area");
  Scenario s = ParseScenario(R"({"fileArea": "area", "desktop": {
    "windows": [{"title": "Toolbar", "rect": {"left": -5, "top": 0, "width": 300, "height": 40}}, {"title": "Plain"}],
    "programs": {"viewer.exe": {"title": "V", "closeMessages": [1234, 16], "endMessages": []},
                 "plain.exe": {"title": "P"}}}})",
                             "s.json", dir.path(), sim::SimText::Known);
  ASSERT_EQ(s.windows.size(), 2u);
  EXPECT_EQ(s.windows[0].rect.left, -5);
  // The file gives left, top, width and height, while the stored rectangle has edges: right is -5
  // + 300 = 295 and bottom is 0 + 40 = 40. A negative left is allowed, a negative width is not.
  EXPECT_EQ(s.windows[0].rect.right, 295);
  EXPECT_EQ(s.windows[0].rect.bottom, 40);
  EXPECT_EQ(s.windows[1].rect.left, sim::kDefaultWindowRect.left) << "where the system puts a new window";
  EXPECT_EQ(s.windows[1].rect.right, sim::kDefaultWindowRect.right);
  // The list keeps the file's order and is not sorted.
  EXPECT_EQ(s.programs["viewer.exe"].closeMessages, (std::vector<Long>{1234, 16}));
  // An empty list that is written out stays empty. It must not be treated like a missing key,
  // which yields kWmQuit as for plain.exe below.
  EXPECT_TRUE(s.programs["viewer.exe"].endMessages.empty());
  EXPECT_EQ(s.programs["plain.exe"].closeMessages, std::vector<Long>{sim::kWmClose}) << "a plain window program's";
  EXPECT_EQ(s.programs["plain.exe"].endMessages, std::vector<Long>{sim::kWmQuit});
}

}  // namespace
}  // namespace ovrelt::simtool
