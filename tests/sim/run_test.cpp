/*
 * Plays whole scenarios and checks what a run leaves behind: the exit code, the printed text, the
 * trace, the storyboard and the snapshots' pictures. The Line fixture writes a file area with the
 * scenario beside it, runs the command with its hooks, and reads the trace back as JSON, which
 * Line::Of filters by kind of event. Files and hooks have to be changed before the run, as one
 * call plays the scenario to its end. The streams and the list of drawn pictures add up over the
 * life of a Line, so the tests use a new one for each run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "backends/sim/sim_world.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"
#include "tools/sim/runner.h"
#include "tools/scenario/trace_folding.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The variables of a line with the machines M1 and M2, as the inside of a JSON object: no braces,
// and no comma at the end, since the closing brace or further entries follow. The step code
// mw_schritt_am is the machine times 1000 plus the step, so 2003 is step 3 of machine 2, and 0 is
// no step.
const char* const kLine = R"(
    "parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1", "parameter<.maschinenbez_2>": "M2",
    "parameter<.aufloesung>": 1280, "Ch-1.param_client<.arabisch>": false,
    "Ch1.T_zyk_linie<.mw_schritt_am>": 0, "Ch1.T_zyk_linie<.mw_handein>": 0,
    "Ch1.T_zyk_linie<.mw_schritt_customer>": 0, "Ch1.T_zyk_linie<.mw_funktion>": 0,
    "Ch1.T_zyk_linie<.mw_handein2>": 0,
    "Ch1.M1_T_zyk_allge<.mM1_mw_visubits>": 0, "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>": 0)";

// A file area for two machines with every picture, and a renderer that only notes what it was asked to draw.
struct Line {
  Line() {
    testing::WriteAllPictures(area(), {"M1", "M2"});
    WriteFile(area() / "Texts" / "en.json", R"({"@MaterialChange.M2.3": "Change the blade"})");
    // The hook holds a pointer to this Line, so a Line has to stay where it was built: a copy's
    // hook would still note its drawings in the first object.
    hooks.render = [this](sim::SimPanelFactory&, float twipsPerPixel, const std::string& png, std::string*) {
      drawn.push_back(std::filesystem::path(png).filename().string());
      EXPECT_EQ(twipsPerPixel, 15);
      WriteFile(png, "not really a PNG");
      return true;
    };
  }
  std::filesystem::path area() const { return dir.path() / "area"; }
  std::filesystem::path out() const { return dir.path() / "out"; }

  // extraVariables is pasted straight behind kLine, so it has to begin with a comma. It may name a
  // variable of kLine again, as the tests do with the step code; they count on the later value.
  // The file area is given relative to the scenario's folder, where area() lies.
  int Run(const std::string& events, const std::string& extraVariables = "") {
    return RunScenario(std::string(R"({"fileArea": "area", "variables": {)") + kLine + extraVariables +
                       R"(}, "events": [)" + events + "]}");
  }
  // A whole scenario of the test's own, written beside the area and run.
  int RunScenario(const std::string& scenario) {
    // Inside Line this name hides the runner's free RunScenario. This one takes the scenario as
    // JSON text and goes through RunCommand, so a failure comes back as an exit code and text in
    // stderrText.
    WriteFile(dir.path() / "s.json", scenario);
    return RunCommand((dir.path() / "s.json").string(), out().string(), hooks, stdoutText, stderrText);
  }

  // Reads the file the run has written and not the events in memory, so the tests see paths and
  // secrets as a reader of the trace does. A line that is not JSON throws, and so fails the test.
  std::vector<json> Trace() const {
    std::vector<json> lines;
    std::istringstream in(ReadFile(out() / "trace.jsonl"));
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }
  // Every tick again, as the trace stood before its idle ticks were folded.
  std::vector<json> UnfoldedTrace() const {
    std::vector<json> lines;
    std::string error;
    EXPECT_TRUE(UnfoldTraceLines(Trace(), lines, &error)) << error;
    return lines;
  }
  // Returns copies in the trace's order, so it may be called on a temporary such as line.Trace(),
  // and index n is the nth event of that kind.
  static std::vector<json> Of(const std::vector<json>& trace, const std::string& ev) {
    std::vector<json> out;
    for (const auto& l : trace)
      if (l["ev"] == ev) out.push_back(l);
    return out;
  }

  TempFolder dir;
  RunHooks hooks;
  std::vector<std::string> drawn;
  std::ostringstream stdoutText, stderrText;
};

TEST(Run, ATypicalStepIsShownAcknowledgedByOkAndRecorded) {
  Line line;
  // Machine 2 moves to step 3 and asks for the OK key and hand action; the operator presses OK.
  int rc = line.Run(R"(
      {"at": 0, "set": {"HandOkErlaubt": true, "start": true}},
      {"at": 1000, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2003, "Ch1.T_zyk_linie<.mw_handein>": 257}},
      {"at": 1700, "snapshot": "typical event"},
      {"at": 2000, "press": "SchrittOkKey"},
      {"at": 2700, "snapshot": "acknowledged"})");
  ASSERT_EQ(rc, kExitOk) << line.stderrText.str();
  // A picture's file name is the snapshot's number in two digits and its name, with the space
  // turned into a hyphen.
  EXPECT_EQ(line.drawn, (std::vector<std::string>{"01-typical-event.png", "02-acknowledged.png"}));

  const auto trace = line.Trace();
  // A closed list: an event of a kind that is not named here fails the test until it is added.
  const std::set<std::string> kinds = {"read",          "write",    "report", "closeReport",  "message",     "picture",
                                       "lookupText",    "status",   "launch", "setWindowPos", "postMessage", "keys",
                                       "changePicture", "snapshot", "tick",   "press",        "hostError",
                                       "idle",          "windowOpened"};
  for (const auto& l : trace) {
    ASSERT_TRUE(l.contains("t") && l["t"].is_number_integer()) << l;
    EXPECT_TRUE(kinds.count(l["ev"].get<std::string>())) << l;
  }

  const auto writes = Line::Of(trace, "write");
  // One write in the whole run: the acknowledgement, at the very time of the press, and to the
  // word of machine 2, as step code 2003 names it.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0]["t"], 2000);
  EXPECT_EQ(writes[0]["name"], "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>");
  EXPECT_EQ(writes[0]["value"], 8);

  const auto snapshots = Line::Of(trace, "snapshot");
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0]["name"], "typical event");
  EXPECT_EQ(snapshots[0]["png"], "01-typical-event.png");
  const json& typical = snapshots[0]["panel"];
  EXPECT_EQ(typical["visible"], true);
  EXPECT_EQ(typical["backColor"], 0xFFFF) << "yellow while the operator is asked to act";
  EXPECT_EQ(typical["machineSymbol"], "Standard\\MachineSymbol_M2_1280.gif");
  EXPECT_EQ(typical["symbols"], json::array({"Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Hand_1280.gif"}));
  // The text is found under @MaterialChange.M2.3, for machine 2 and step 3, and shown with the
  // step's number before it. It fits on the first line, so the second stays empty and hidden.
  EXPECT_EQ(typical["text"], json::array({"3:Change the blade", ""}));
  EXPECT_EQ(typical["text2Visible"], false);
  EXPECT_EQ(typical["okKey"]["visible"], true);
  EXPECT_EQ(typical["okKey"]["picture"], "Standard\\OK_1280.gif");
  EXPECT_EQ(typical["okKey"]["down"], false);
  EXPECT_EQ(typical["okKey"]["ready"], true);
  EXPECT_EQ(typical["okKey"]["enabled"], true);
  EXPECT_EQ(typical["okKey"]["color"], 0xFFFF);
  // In twips: at 15 to the pixel, 17700 is pixel 1180.
  EXPECT_EQ(typical["okKey"]["left"], 17700);
  EXPECT_EQ(typical["funcKey"]["visible"], false);

  const json& acknowledged = snapshots[1]["panel"];
  // Once acknowledged, the key stays down with the empty picture and takes no further press. The
  // step text remains, as the step code has not changed.
  EXPECT_EQ(acknowledged["okKey"]["picture"], "Standard\\Empty.gif");
  EXPECT_EQ(acknowledged["okKey"]["down"], true);
  EXPECT_EQ(acknowledged["okKey"]["ready"], false);
  EXPECT_EQ(acknowledged["text"][0], "3:Change the blade");

  // Pictures are named by the file area as the scenario names it, so traces compare across machines.
  bool sawOk = false;
  for (const auto& p : Line::Of(trace, "picture"))
    sawOk = sawOk || (p["file"] == "Standard\\OK_1280.gif" && p["path"] == "area/Standard/OK_1280.gif");
  EXPECT_TRUE(sawOk);
  // Searched in the raw text, so that the temporary folder is found in whatever field it might
  // stand.
  EXPECT_EQ(ReadFile(line.out() / "trace.jsonl").find(line.dir.path().string()), std::string::npos);

  const std::string html = ReadFile(line.out() / "index.html");
  EXPECT_NE(html.find("<img src=\"01-typical-event.png\""), std::string::npos);
  EXPECT_NE(html.find("<img src=\"02-acknowledged.png\""), std::string::npos);
  EXPECT_NE(html.find("Ch1.M2_T_zyk_allge&lt;.mM2_mw_visubits&gt;"), std::string::npos) << "escaped";
  EXPECT_LT(html.find("SchrittOkKey"), html.find("02-acknowledged.png")) << "the press belongs to the second snapshot";
  EXPECT_GT(html.find("SchrittOkKey"), html.find("01-typical-event.png"));

  // The summary counts the ticks that ran, while the trace folds idle ones together, so the trace
  // has to be unfolded before its ticks are counted.
  std::vector<json> unfolded;
  ASSERT_TRUE(UnfoldTraceLines(trace, unfolded, nullptr));
  std::size_t ticks = Line::Of(unfolded, "tick").size();
  // The run ends a second after its last event: 2700 + 1000 ms is 3.700 s.
  EXPECT_EQ(line.stdoutText.str(), line.out().string() + ": 3.700 s virtual time, " + std::to_string(ticks) +
                                       " ticks, 0 reports, 0 messages\n");
}

TEST(Run, AFailureThatEscapesTheControlIsAHostErrorAndTheRunGoesOn) {
  Line line;
  // A step of a sixth machine: KopfzeileGedrueckt hands its index error to the host.
  int rc = line.Run(R"(
      {"at": 0, "call": "WerteLesen"},
      {"at": 10, "set": {"KopfzeileGedrueckt": true}},
      {"at": 20, "snapshot": "after"})",
                    R"(, "Ch1.T_zyk_linie<.mw_schritt_am>": 6001)");
  // A host error does not change the exit code: it is told in the trace and in the summary.
  ASSERT_EQ(rc, kExitOk) << line.stderrText.str();
  const auto trace = line.Trace();
  const auto errors = Line::Of(trace, "hostError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["during"], "KopfzeileGedrueckt");
  EXPECT_EQ(errors[0]["number"], 9);
  EXPECT_EQ(errors[0]["t"], 10);
  EXPECT_EQ(Line::Of(trace, "snapshot").size(), 1u);
  // Host errors are named in the summary only when there are some: the line of the typical step
  // above ends after its messages.
  EXPECT_NE(line.stdoutText.str().find(", 1 host error\n"), std::string::npos) << line.stdoutText.str();
}

// As the Windows control does, the simulator keeps a control whose initialisation ended in a failed report.
TEST(Run, AControlWhoseInitialisationsReportFailedIsKeptAndRuns) {
  Line line;
  // The first failure gives the initialisation something to report, and the second makes that
  // report fail in its turn. So it is number 429, not 5, that reaches the host.
  line.hooks.configure = [](sim::SimWorld& w) {
    w.failures.Add({"ReadVariable", "parameter<.maschinenbez_2>", 5, "server busy", 1});
    w.failures.Add({"ErrMessage", "", 429, "ActiveX component can't create object", 1});
  };
  int rc = line.Run(R"(
      {"at": 0, "set": {"start": true}},
      {"at": 1000, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 1003}},
      {"at": 1700, "snapshot": "shown"})");
  ASSERT_EQ(rc, kExitOk) << line.stderrText.str();
  const auto trace = line.Trace();
  const auto errors = Line::Of(trace, "hostError");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]["during"], "UserControl_Initialize");
  EXPECT_EQ(errors[0]["number"], 429);
  const auto snapshots = Line::Of(trace, "snapshot");
  ASSERT_EQ(snapshots.size(), 1u);
  // A null panel is what the trace shows for a control that no longer exists.
  EXPECT_FALSE(snapshots[0]["panel"].is_null()) << "the control is gone";
  std::size_t polls = 0;
  for (const auto& r : Line::Of(trace, "read")) polls += r["name"] == "Ch1.T_zyk_linie<.mw_schritt_am>";
  EXPECT_GE(polls, 3u) << "start refreshed, and the timer went on";
}

// The function key shows the symbol of the definition it opens: the step's machine's.
TEST(Run, AStepOfAnotherMachineWithTheSameFunctionShowsThatMachinesSymbol) {
  Line line;
  // Called again because the constructor's call named no function symbols. They are given as in
  // SymbolName but without the ending; the panel shows the file for its resolution, such as
  // Glue_1280.gif.
  testing::WriteAllPictures(line.area(), {"M1", "M2"}, {"Symbols\\Glue", "Symbols\\Remote"});
  // Both machines define function 3, each with its own symbol; a section is named by the machine
  // and the function's number.
  WriteFile(line.area() / "MaterialChange" / "MaterialChange.dat",
            "[M1_Function_3]\nSymbolName=Symbols\\Glue.gif\n[M2_Function_3]\nSymbolName=Symbols\\Remote.gif\n");
  // At 2000 only the step code changes, from machine 1 to machine 2, while the function number
  // stays 3. A control that loaded the symbol anew only for a new number would go on showing Glue.
  int rc = line.Run(R"(
      {"at": 0, "set": {"start": true}},
      {"at": 1000, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 1003, "Ch1.T_zyk_linie<.mw_funktion>": 3,
                                 "Ch1.T_zyk_linie<.mw_handein2>": 512}},
      {"at": 1700, "snapshot": "machine 1"},
      {"at": 2000, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2004}},
      {"at": 2700, "snapshot": "machine 2"})");
  ASSERT_EQ(rc, kExitOk) << line.stderrText.str();
  const auto snapshots = Line::Of(line.Trace(), "snapshot");
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0]["panel"]["funcKey"]["picture"], "Symbols\\Glue_1280.gif");
  EXPECT_EQ(snapshots[1]["panel"]["funcKey"]["picture"], "Symbols\\Remote_1280.gif");
  EXPECT_EQ(snapshots[1]["panel"]["funcKey"]["down"], false);
  EXPECT_EQ(snapshots[1]["panel"]["funcKey"]["ready"], true);
}

TEST(Run, TheFailingErrorReportExampleNeverFreezesThePanelNorTheKey) {
  Line line;
  const std::string scenario = std::string(OVRELT_SOURCE_DIR) + "/examples/scenarios/failing-error-report.json";
  // The example is run from where it lies, with the file area it names itself; Line lends the
  // output folder, the hooks and the streams.
  ASSERT_EQ(RunCommand(scenario, line.out().string(), line.hooks, line.stdoutText, line.stderrText), kExitOk)
      << line.stderrText.str();
  const auto trace = line.Trace();

  // Failing once: the tick's own report made a new object, nothing reached the host.
  const auto reports = Line::Of(trace, "report");
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0]["text"], "###U:### ###B:false### ###F:0###Timer_Timer");
  EXPECT_EQ(reports[0]["number"], 429);
  EXPECT_EQ(reports[0]["first"], true);

  // Failing for a while: a tick and a key press reach the host, and the control goes on.
  const auto errors = Line::Of(trace, "hostError");
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0]["during"], "Timer_Timer");
  EXPECT_EQ(errors[1]["during"], "SchrittFunkKey_MouseUp");
  std::vector<std::int64_t> ticks;
  // Taken from the unfolded trace, as a tick folded into an idle event would be missed and the gap
  // after an error look too long.
  for (const auto& t : Line::Of(line.UnfoldedTrace(), "tick")) ticks.push_back(t["t"].get<std::int64_t>());
  for (const auto& e : errors) {
    // upper_bound finds the first tick strictly after the error, so a tick at the error's own time
    // does not pass for the next one. It needs the times in ascending order, which is how the
    // trace gives them.
    const auto next = std::upper_bound(ticks.begin(), ticks.end(), e["t"].get<std::int64_t>());
    ASSERT_NE(next, ticks.end());
    EXPECT_LE(*next - e["t"].get<std::int64_t>(), 500) << "the timer was re-armed";
  }
  std::vector<int> statuses;
  for (const auto& st : Line::Of(trace, "status")) statuses.push_back(st["code"].get<int>());
  EXPECT_EQ(statuses, (std::vector<int>{11, 1, 2})) << "the key came back up, and opened and closed at the next presses";
  const auto snapshots = Line::Of(trace, "snapshot");
  // Found by its name, so that another snapshot in the example does not shift the one meant here.
  const auto up = std::find_if(snapshots.begin(), snapshots.end(),
                               [](const json& snap) { return snap["name"] == "the key is up and ready again"; });
  ASSERT_NE(up, snapshots.end());
  EXPECT_EQ((*up)["panel"]["funcKey"]["down"], false);
  EXPECT_EQ((*up)["panel"]["funcKey"]["ready"], true);
}

TEST(Run, AKeyThatIsNotShownCannotBePressed) {
  Line line;
  // Only the OK key is offered: the function key is hidden; then no step, and the OK key goes too.
  ASSERT_EQ(line.Run(R"(
      {"at": 0, "set": {"HandOkErlaubt": true, "start": true}},
      {"at": 200, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 2003, "Ch1.T_zyk_linie<.mw_handein>": 257,
                                "Ch1.T_zyk_linie<.mw_funktion>": 1}},
      {"at": 700, "press": "SchrittFunkKey"},
      {"at": 800, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 0}},
      {"at": 1200, "press": "SchrittOkKey"})"),
            kExitOk)
      << line.stderrText.str();
  const auto trace = line.Trace();
  EXPECT_EQ(Line::Of(trace, "press").size(), 2u) << "each press is traced";
  EXPECT_TRUE(Line::Of(trace, "status").empty()) << "the hidden function key opened nothing";
  EXPECT_TRUE(Line::Of(trace, "message").empty());
  EXPECT_TRUE(Line::Of(trace, "write").empty()) << "the hidden OK key acknowledged nothing";
}

// A wait without end time for a program that ignores the close message never returns: the end waits
// endWaitMs for it, then the run stops there with what it has. A wait that does end in that time is waited for.
TEST(Run, TheEndWaitsAWhileForACallTheControlIsInsideThenStopsThere) {
  struct Case {
    const char* name;
    const char* program;   // editor.exe's desktop entry
    const char* events;    // after the step with the function key
    // With the second press at 1700 the run ends at 2700, with only the one at 700 it ends at
    // 1700.
    std::int64_t until;    // the run's end: a second after the last event
    int exit;
  } cases[] = {
      {"the key's close waits for ever", R"("ignoresClose": true)",
       R"({"at": 700, "press": "SchrittFunkKey"}, {"at": 1700, "press": "SchrittFunkKey"})", 2700, kExitProblems},
      {"the container's end waits for ever", R"("ignoresClose": true)", R"({"at": 700, "press": "SchrittFunkKey"})",
       1700, kExitProblems},
      {"the container's end waits 1.5 s", R"("closeAfterMs": 1500)", R"({"at": 700, "press": "SchrittFunkKey"})",
       1700, kExitOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line;
    // EndTime=0 is the wait without end time. EndWhenExitWindow=TRUE has the container's end close
    // a program that is still open, which the second and third case need, as they press the key
    // only once.
    WriteFile(line.area() / "MaterialChange" / "MaterialChange.dat",
              "[M1_Function_1]\nProgram=editor.exe\nWindowName=Editor*\nPosMode=0\nEndWindowName=Editor*\n"
              "EndMode=16\nEndTime=0\nEndWhenExitWindow=TRUE\n");
    const std::string scenario = std::string(R"({"fileArea": "area", "variables": {)") + kLine + R"(},
      "desktop": {"programs": {"editor.exe": {"title": "Editor - new", "appearsAfterMs": 300, )" + c.program + R"(}}},
      "endWaitMs": 2000,
      "events": [
        {"at": 0, "set": {"HandOkErlaubt": true, "start": true}},
        {"at": 200, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 1001, "Ch1.T_zyk_linie<.mw_handein>": 256,
                                  "Ch1.T_zyk_linie<.mw_handein2>": 512, "Ch1.T_zyk_linie<.mw_funktion>": 1}},
        )" + c.events + "]}";
    ASSERT_EQ(line.RunScenario(scenario), c.exit) << line.stderrText.str();
    const auto trace = line.Trace();
    ASSERT_FALSE(Line::Of(trace, "postMessage").empty()) << "the close was asked for";
    // The storyboard is written for a run that was cut short as well.
    EXPECT_TRUE(std::filesystem::exists(line.out() / "index.html"));
    // The third program goes 1500 ms after it is asked, within the 2000 ms of endWaitMs, so that
    // run ends in the ordinary way. The two that ignore the close use up the whole wait.
    if (c.exit == kExitOk) {
      EXPECT_EQ(line.stderrText.str(), "");
      EXPECT_EQ(Line::Of(trace, "windowClosed").size(), 1u) << "the end waited until the window had gone";
    } else {
      EXPECT_EQ(line.stderrText.str(),
                "schrittleiste-sim: the control was still inside a call 2000 ms after the run's end at " +
                    std::to_string(c.until) +
                    " ms (a wait without end time?): the trace and storyboard stop there, the container not closed "
                    "(endWaitMs sets how long the end waits)\n");
      EXPECT_TRUE(Line::Of(trace, "windowClosed").empty());
      // An end at 2700 gives 4.700 s, one at 1700 gives 3.700 s: the time waited counts as virtual
      // time of the run.
      char stoppedAt[32];
      std::snprintf(stoppedAt, sizeof stoppedAt, "%.3f s virtual time", static_cast<double>(c.until + 2000) / 1000);
      EXPECT_NE(line.stdoutText.str().find(stoppedAt), std::string::npos)
          << line.stdoutText.str() << ": it waited endWaitMs, then stopped";
    }
  }
}

TEST(Run, TheLoginIsTypedInTheScenariosCodePage) {
  // A login ending in "č", which Central European has (0xE8) and Western European has not.
  for (const int codePage : {1250, 1252}) {
    SCOPED_TRACE(codePage);
    Line line;
    // The file begins with the UTF-8 byte order mark, and C4 8D is the letter in UTF-8. The
    // definition is thus the same in both rounds, and only the typing depends on the code page.
    WriteFile(line.area() / "MaterialChange" / "MaterialChange.dat",
              "\xEF\xBB\xBF[M1_Function_1]\nProgram=mstsc\nPosMode=0\nRemoteDeskTop=TRUE\nWindowName=Connect\n"
              "WindowName2=Remote*\nLoginKey=ab\xC4\x8D\n");
    const std::string scenario = std::string(R"({"fileArea": "area", "variables": {)") + kLine + R"(},
      "desktop": {"codePage": )" + std::to_string(codePage) + R"(,
                  "programs": {"mstsc": {"title": "Connect", "appearsAfterMs": 300,
                                         "secondTitle": "Remote M1", "secondAfterMs": 1200}}},
      "events": [
        {"at": 0, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": 1001, "Ch1.T_zyk_linie<.mw_handein2>": 512,
                                "Ch1.T_zyk_linie<.mw_funktion>": 1}},
        {"at": 0, "set": {"start": true}},
        {"at": 100, "press": "SchrittFunkKey"}]})";
    // The key of "č" on a Czech keyboard (ANSI 1250 0xE8, OEM 852 0x9F).
    line.hooks.configure = [](sim::SimWorld& world) { world.keyboard.AddLayoutChar(0xE8, 0x9F, 0x34, 0x05); };
    ASSERT_EQ(line.RunScenario(scenario), kExitOk) << line.stderrText.str();
    const auto trace = line.Trace();
    const auto keys = Line::Of(trace, "keys");
    ASSERT_EQ(keys.size(), 1u);
    // Three characters at two strokes each make 6; without the last one it is 4.
    EXPECT_EQ(keys[0]["count"], codePage == 1250 ? 6 : 4) << "a, b and, in 1250, the key of 0xE8, down and up";
    std::vector<std::string> descriptions;
    for (const auto& r : Line::Of(trace, "report")) descriptions.push_back(r["description"]);
    // In 1252 the letter that has no form is left out and reported, while the rest of the login is
    // still typed.
    EXPECT_EQ(descriptions, codePage == 1250 ? std::vector<std::string>{}
                                             : std::vector<std::string>{
                                                   "Text has a character with no form in the ANSI code page 1252"});
  }
}

// The full procedure types the definitions' login key into the remote desktop; here a step text and a
// window title carry it too. No output of the run may show it: not the trace, the storyboard, any other
// file of the output folder, nor what the command prints.
TEST(Run, TheLoginKeyNeverLeavesTheRunInAnyOutput) {
  const std::string key = "operator{TAB}dummy-not-a-password{ENTER}";
  const std::filesystem::path examples = std::filesystem::path(OVRELT_SOURCE_DIR) / "examples";
  // Ties the test to the example: were the key changed there, the searches below would look for a
  // text that nothing holds, and pass without proving a thing.
  ASSERT_NE(ReadFile(examples / "line" / "MaterialChange" / "MaterialChange.dat").find("LoginKey=" + key),
            std::string::npos);
  json scenario = json::parse(ReadFile(examples / "scenarios" / "full-procedure.json"));
  // The changed scenario is written to the temporary folder, from where the example's relative
  // file area would lead elsewhere, so the full path is put in.
  scenario["fileArea"] = (examples / "line").string();
  scenario["desktop"]["windows"].push_back({{"title", "notes on " + key}});
  scenario["events"].push_back({{"at", 33000}, {"call", "SchrittTextAnzeigen"}, {"text", "Type " + key}});
  scenario["events"].push_back({{"at", 33500}, {"snapshot", "the key as a step text"}});
  Line line;
  ASSERT_EQ(line.RunScenario(scenario.dump()), kExitOk) << line.stderrText.str();

  const auto trace = line.Trace();
  const auto keys = Line::Of(trace, "keys");
  ASSERT_FALSE(keys.empty()) << "the login was typed";
  const auto snapshots = Line::Of(trace, "snapshot");
  ASSERT_FALSE(snapshots.empty());
  // The text is broken over the panel's two lines at its space, and the second line, which is the
  // whole key, is written as ***.
  EXPECT_EQ(snapshots.back()["panel"]["text"], json::array({"Type", "***"})) << "shown, but hidden";

  std::vector<std::pair<std::string, std::string>> outputs = {{"stdout", line.stdoutText.str()},
                                                              {"stderr", line.stderrText.str()}};
  for (const auto& file : std::filesystem::recursive_directory_iterator(line.out()))
    if (file.is_regular_file()) outputs.emplace_back(file.path().filename().string(), ReadFile(file.path()));
  // The two streams are counted as well, so 4 means at least two files. Without this bound a run
  // that wrote nothing would pass.
  ASSERT_GE(outputs.size(), 4u) << "the trace and the storyboard at least";
  for (const auto& [name, text] : outputs) {
    // The middle part is searched for by itself too, as an output that drops or escapes the braces
    // would no longer hold the key in one piece.
    EXPECT_EQ(text.find("dummy-not-a-password"), std::string::npos) << name;
    EXPECT_EQ(text.find(key), std::string::npos) << name;
  }
}

TEST(Run, DestructionDuringAMessageBoxWaitsForTheControlsCallToReturn) {
  Line line;
  // The OK picture is missing: the first refresh shows a message for three seconds, pumping messages,
  // and the container is destroyed inside that wait. Freed at once, the control would go on in freed memory.
  std::filesystem::remove(line.area() / "Standard" / "OK_1280.gif");
  // The box comes up at 0 and is answered at 3000, so the destruction at 1000 falls inside the
  // wait, and the snapshot at 5000 comes when the control has gone.
  line.hooks.configure = [](sim::SimWorld& world) { world.messageBoxes.answerAfterMs = 3000; };
  int rc = line.Run(R"(
      {"at": 0, "set": {"start": true}},
      {"at": 1000, "destroy": true},
      {"at": 5000, "snapshot": "gone"})",
                    R"(, "Ch1.T_zyk_linie<.mw_schritt_am>": 2003)");
  EXPECT_EQ(rc, kExitOk) << line.stderrText.str();
  const auto trace = line.Trace();
  ASSERT_EQ(Line::Of(trace, "message").size(), 1u);
  EXPECT_TRUE(Line::Of(trace, "hostError").empty());
  EXPECT_TRUE(Line::Of(trace, "tick").empty()) << "a destroyed control's timer is gone with it";
  const auto snapshots = Line::Of(trace, "snapshot");
  ASSERT_EQ(snapshots.size(), 1u);
  // A snapshot without a control is still recorded, with neither panel nor picture, and the
  // renderer is not called for it.
  EXPECT_TRUE(snapshots[0]["panel"].is_null());
  EXPECT_TRUE(snapshots[0]["png"].is_null());
  EXPECT_TRUE(line.drawn.empty());
}

TEST(Run, APictureThatCannotBeDrawnIsReportedAndTheRestIsStillWritten) {
  Line line;
  line.hooks.render = [](sim::SimPanelFactory&, float, const std::string&, std::string* error) {
    *error = "no font";
    return false;
  };
  // The missing picture changes the exit code, but not the rest of the output: the snapshot keeps
  // its panel's state with a null png, and the storyboard gives the renderer's reason.
  EXPECT_EQ(line.Run(R"({"at": 0, "snapshot": "first"})"), kExitProblems);
  EXPECT_EQ(line.stderrText.str(), "schrittleiste-sim: snapshot 'first' has no picture: no font\n");
  const auto snapshots = Line::Of(line.Trace(), "snapshot");
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_TRUE(snapshots[0]["png"].is_null());
  EXPECT_FALSE(snapshots[0]["panel"].is_null());
  EXPECT_NE(ReadFile(line.out() / "index.html").find("no picture: no font"), std::string::npos);
}

// The operator closes windows and ends programs while the full procedure runs.
TEST(Run, TheOperatorClosesWindowsAndEndsProgramsOnTheDesktop) {
  const std::filesystem::path source = OVRELT_SOURCE_DIR;
  json doc = json::parse(ReadFile(source / "examples" / "scenarios" / "full-procedure.json"));
  doc["fileArea"] = (source / "examples" / "line").string();
  const json added = json::parse(R"([
      {"at": 6000, "desktop": {"close": "recipe.txt - Notepad"}},
      {"at": 6000, "desktop": {"close": "DCWINDOW"}},
      {"at": 6000, "desktop": {"close": "Line overview"}},
      {"at": 6000, "desktop": {"close": "Nothing here"}},
      {"at": 15000, "desktop": {"close": "Remote Desktop Connection"}},
      {"at": 17000, "desktop": {"end": "mstsc.exe"}},
      {"at": 17000, "desktop": {"end": "mstsc.exe"}},
      {"at": 24100, "desktop": {"end": "C:\\Line\\GlueControl\\glue.exe"}}])");
  // The added events go to the end of the list whatever their time, so the test relies on the run
  // playing events by `at` and not by their place in the list.
  for (const auto& e : added) doc["events"].push_back(e);
  TempFolder dir;
  RunHooks hooks;
  hooks.keepTrace = true;
  // Played by the runner without the command, as the test reads the events from the result, which
  // keepTrace asks for, and not from the trace file.
  const RunResult r =
      RunScenario(ParseScenario(doc.dump(), "s.json", "/", sim::SimText::Known), dir.path() / "out", hooks);

  // The times of the events of one kind whose field `key` is exactly `value`. An event without
  // that field counts as having an empty one, so it does not match a title.
  auto at = [&](const std::string& ev, const std::string& key, const std::string& value) {
    std::vector<std::int64_t> times;
    for (const auto& e : r.events)
      if (e.ev == ev && e.fields.value(key, std::string()) == value) times.push_back(e.t);
    return times;
  };
  using Times = std::vector<std::int64_t>;
  std::vector<std::string> done;
  for (const auto& e : r.events)
    if (e.ev == "closeWindow" || e.ev == "endProgram") {
      // The event is written as a line of the trace would have it, then its kind is moved to the
      // front. This json type sorts its keys, which is why the expected lines read ok, t, window
      // and processes, program, t.
      json line = TraceLine(e, r.output);
      line.erase("ev");
      done.push_back(e.ev + " " + line.dump());
    }
  // Asking for what is not there is no error: a title that no window has gives ok false, and the
  // second end of mstsc.exe at the same time finds 0 processes left.
  EXPECT_EQ(done, (std::vector<std::string>{
                      R"(closeWindow {"ok":true,"t":6000,"window":"recipe.txt - Notepad"})",
                      R"(closeWindow {"ok":false,"t":6000,"window":"DCWINDOW"})",  // the host's own stays
                      R"(closeWindow {"ok":true,"t":6000,"window":"Line overview"})",
                      R"(closeWindow {"ok":false,"t":6000,"window":"Nothing here"})",
                      R"(closeWindow {"ok":true,"t":15000,"window":"Remote Desktop Connection"})",
                      R"(endProgram {"processes":1,"program":"mstsc.exe","t":17000})",
                      R"(endProgram {"processes":0,"program":"mstsc.exe","t":17000})",
                      R"(endProgram {"processes":1,"program":"C:\\Line\\GlueControl\\glue.exe","t":24100})"}));
  EXPECT_EQ(at("windowClosed", "window", "recipe.txt - Notepad"), Times{6000}) << "at once, not after its 800 ms";
  EXPECT_TRUE(at("windowClosed", "window", "DCWINDOW").empty());
  // Its first window closed, the remote connection went on and opened its second; its end took that one.
  EXPECT_EQ(at("windowOpened", "window", "m2-terminal - Remote Desktop"), Times{16500});
  EXPECT_EQ(at("windowClosed", "window", "m2-terminal - Remote Desktop"), Times{17000});
  // Ended while starting: its window never comes.
  EXPECT_TRUE(at("windowOpened", "window", "Glue Control 4.2").empty());
}

TEST(Run, TheSummaryCountsInWordsAndNamesAMissingLanguageFile) {
  Line line;
  // The constructor has written this file, so it is taken away before the run. It makes the second
  // problem, next to the failed read.
  std::filesystem::remove(line.area() / "Texts" / "en.json");
  // One failed read: one report.
  ASSERT_EQ(
      line.Run(
          R"({"at": 0, "fail": {"op": "ReadVariable", "name": "Ch1.T_zyk_linie<.mw_funktion>", "number": 5, "description": "busy"}},
                        {"at": 0, "call": "WerteLesen"})"),
      kExitOk)
      << line.stderrText.str();
  const std::string text = line.stdoutText.str();
  EXPECT_NE(text.find(", 1 report, 0 messages\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTexts/en.json is missing in the file area: a step shows its text key"), std::string::npos)
      << text;
  const std::string html = ReadFile(line.out() / "index.html");
  // The storyboard counts the missing file as a problem beside the report, where the printed
  // summary counts the report alone and names the file on a line of its own.
  EXPECT_NE(html.find("2 problems: 1 report, the language file missing."), std::string::npos);
  EXPECT_NE(html.find("Report to the host: 5 in WerteLesen: busy"), std::string::npos);
  EXPECT_NE(html.find("Texts/en.json is missing in the file area"), std::string::npos);
}

}  // namespace
}  // namespace ovrelt::simtool
