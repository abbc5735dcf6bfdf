// A long run streams its output: the world keeps a window of its trace, trace.jsonl and index.html are
// written as the run goes, and a run that runs out of memory leaves no half-written file.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <sstream>

#include "backends/sim/sim_world.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"
#include "tools/sim/runner.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/storyboard.h"

namespace ovrelt::simtool {
namespace {

using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Checks that long runs stay bounded in memory while nothing is lost from the counts or the
// streamed output. Two tests drive the parts alone: a Trace with a clock set by hand, then the
// host and message boxes of a SimWorld. The others send whole scenarios from LongLine through
// RunCommand and read back the files it leaves. The streaming test also repeats the scenario with
// the full trace kept in memory, and so relies on equal scenarios giving equal events.
TEST(Trace, AWindowKeepsTheNewestEventsAndTheSinkGetsEachOneOnceSettled) {
  std::int64_t now = 0;
  sim::Trace trace([&] { return now; });
  std::vector<sim::TraceEvent> sunk;
  trace.SetSink([&](const sim::TraceEvent& e) { sunk.push_back(e); });
  trace.SetWindow(8);
  for (int i = 0; i < 100; ++i) {
    now = i;
    trace.Add("tick", {{"i", i}});
    trace.AddOrMerge("keys");
    // Settled in the middle of a burst, the event handed on stays as it was handed: the rest is a new one.
    if (i % 10 == 0) trace.Settle();
    trace.AddOrMerge("keys");
    // The bound is twice the window of 8: older events may pile up for a while before they are
    // dropped.
    EXPECT_LE(trace.events().size(), 16u);
  }
  // The last round's keys event is still open for merging; settling hands it to the sink, which
  // must have all events before they are compared below.
  trace.Settle();
  // Each of the 100 rounds adds a tick and a keys event, and the 10 rounds that settle midway add
  // a second keys event: 100 + 100 + 10 = 210.
  ASSERT_EQ(trace.size(), 210u);
  EXPECT_EQ(trace.Mark(), 210u);
  EXPECT_EQ(trace.dropped() + trace.events().size(), trace.size());
  EXPECT_GE(trace.events().size(), 8u);
  // Counting starts at event 204, and the last six events are the tick and keys pairs of rounds
  // 97, 98 and 99, hence 3 ticks.
  EXPECT_EQ(trace.Count("tick", trace.Mark() - 6), 3u) << "numbers count from the first event, not the window";

  ASSERT_EQ(sunk.size(), 210u);
  std::size_t at = 0;
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(sunk[at].ev, "tick");
    EXPECT_EQ(sunk[at++].fields["i"], i);
    // A round settled midway, such as 0 or 10, yields two keys events of count 1; any other merges
    // both calls into one of count 2.
    for (int count : i % 10 == 0 ? std::vector<int>{1, 1} : std::vector<int>{2}) {
      ASSERT_EQ(sunk[at].ev, "keys");
      EXPECT_EQ(sunk[at].t, i);
      EXPECT_EQ(sunk[at++].fields["count"], count);
    }
  }
}

TEST(Trace, TheHostAndTheMessageBoxesKeepTheirNewestRecordsAndCountThemAll) {
  sim::SimWorld world;
  world.host.KeepOnlyNewest(4);
  world.messageBoxes.KeepOnlyNewest(4);
  auto report = world.host.CreateErrorReportObject();
  for (int i = 0; i < 20; ++i) {
    double number = i;
    std::string description = "failure " + std::to_string(i), source = "test";
    report->ErrMessage(number, description, source, "text", i == 0 ? True : False);
    world.messageBoxes.MsgBox("message " + std::to_string(i));
    // Here too the number held may reach twice the 4 asked for, while the counts below still cover
    // all 20.
    EXPECT_LE(world.host.reports().size(), 8u);
    EXPECT_LE(world.messageBoxes.shown().size(), 8u);
  }
  EXPECT_EQ(world.host.reportCount(), 20u);
  EXPECT_EQ(world.messageBoxes.shownCount(), 20u);
  EXPECT_EQ(world.host.reports().back().description, "failure 19");
  EXPECT_EQ(world.messageBoxes.shown().back(), "message 19");
  EXPECT_GE(world.host.reports().size(), 4u);
}

// Ten minutes of a two-machine line whose step changes every two seconds: far more events than the window.
struct LongLine {
  LongLine() {
    testing::WriteAllPictures(dir.path() / "area", {"M1", "M2"});
    WriteFile(dir.path() / "area" / "Texts" / "en.json", R"({"@MaterialChange.M2.3": "Change the blade"})");
    std::string events = R"({"at": 0, "set": {"HandOkErlaubt": true, "start": true}})";
    // Changes fall at 1000, 3000 and so on up to 599000, which makes 300 of them. Odd n gives step
    // 2003 and even n a value from 1000 to 1006, so two neighbouring changes always differ.
    for (int at = 1000, n = 0; at < kUntil; at += 2000, ++n)
      events += R"(, {"at": )" + std::to_string(at) + R"(, "variables": {"Ch1.T_zyk_linie<.mw_schritt_am>": )" +
                std::to_string(n % 2 ? 2003 : 1000 + n % 7) + R"(, "Ch1.T_zyk_linie<.mw_handein>": )" +
                std::to_string(n % 3 ? 257 : 0) + "}}";
    // The scenario lies beside the area folder, which it names by a relative path. The member dir
    // is already constructed when this body runs, so file() can be used here.
    WriteFile(file(), R"({"fileArea": "area", "until": )" + std::to_string(kUntil) + R"(, "variables": {
        "parameter<.maschinenanzahl>": 2, "parameter<.maschinenbez_1>": "M1", "parameter<.maschinenbez_2>": "M2",
        "parameter<.aufloesung>": 1280, "Ch-1.param_client<.arabisch>": false,
        "Ch1.T_zyk_linie<.mw_schritt_am>": 0, "Ch1.T_zyk_linie<.mw_handein>": 0,
        "Ch1.T_zyk_linie<.mw_schritt_customer>": 0, "Ch1.T_zyk_linie<.mw_funktion>": 0,
        "Ch1.T_zyk_linie<.mw_handein2>": 0,
        "Ch1.M1_T_zyk_allge<.mM1_mw_visubits>": 0, "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>": 0},
      "events": [)" + events + "]}");
  }
  std::string file() const { return (dir.path() / "s.json").string(); }
  std::filesystem::path out() const { return dir.path() / "out"; }

  // Virtual milliseconds; the last change at 599000 leaves one more second to run.
  static constexpr int kUntil = 600000;
  TempFolder dir;
};

TEST(LongRun, TheTraceIsStreamedAsTheWholeTraceWouldBeWrittenWhileTheWorldKeepsAWindow) {
  LongLine line;
  RunHooks hooks;
  sim::SimWorld* world = nullptr;
  std::size_t mostKept = 0;
  // The pointer is good only while the run lasts, so the progress hook alone uses it, and nothing
  // reads it after RunCommand returns.
  hooks.configure = [&](sim::SimWorld& w) { world = &w; };
  hooks.progress = [&](std::int64_t, std::int64_t) {
    if (world) mostKept = std::max(mostKept, world->trace.events().size());
  };
  std::ostringstream out, err;
  ASSERT_EQ(RunCommand(line.file(), line.out().string(), hooks, out, err), kExitOk) << err.str();
  const std::string streamed = ReadFile(line.out() / "trace.jsonl");

  RunHooks keep;
  keep.keepTrace = true;
  const RunResult whole = RunScenario(LoadScenario(line.file(), sim::SimText::Known), line.dir.path() / "whole", keep);
  // Without this the comparison could pass on a run so short that the window had dropped nothing.
  ASSERT_GT(whole.events.size(), 4 * mostKept) << "the run outgrows the window";
  ASSERT_TRUE(WriteTraceFile(line.dir.path() / "whole.jsonl", whole.events, whole.output, nullptr));
  // Both files are read in binary, so the comparison is byte for byte.
  EXPECT_EQ(streamed, ReadFile(line.dir.path() / "whole.jsonl"));
  EXPECT_LE(mostKept, 2048u);

  // With default hooks the result carries no events, but its tick count must still cover the whole
  // run rather than the window.
  const RunResult kept = RunScenario(LoadScenario(line.file(), sim::SimText::Known), line.dir.path() / "again", {});
  EXPECT_TRUE(kept.events.empty());
  EXPECT_EQ(kept.ticks, whole.ticks);
  EXPECT_GT(kept.ticks, 1000u);
}

TEST(LongRun, AStoryboardSectionListsItsNewestEventsAndCountsTheEarlierOnes) {
  LongLine line;
  std::ostringstream out, err;
  ASSERT_EQ(RunCommand(line.file(), line.out().string(), {}, out, err), kExitOk) << err.str();
  const std::string html = ReadFile(line.out() / "index.html");
  // A fixed limit on the page shows that it does not grow with the thousands of events behind it.
  EXPECT_LT(html.size(), 100000u);
  // The moment lists its newest events, each in words and, folded away, as its trace line.
  const std::size_t pre = html.find("<pre>"), end = html.find("</pre>");
  ASSERT_NE(pre, std::string::npos);
  // Each listed event takes one line, so the line breaks inside the block give the number listed.
  EXPECT_EQ(std::count(html.begin() + static_cast<std::ptrdiff_t>(pre), html.begin() + static_cast<std::ptrdiff_t>(end),
                       '\n'),
            static_cast<std::ptrdiff_t>(kListedEvents));
  EXPECT_NE(html.find(">" + CountOf(kListedEvents, "trace line") + "</summary>"), std::string::npos);
  // The scenario's last step change is the last line listed; the first ones are only counted.
  EXPECT_NE(html.find("\"ev\":\"scenario\",\"index\":300,\"action\":\"variables\""), std::string::npos);
  // Index 0 is the opening set action, so 1 is the first step change and 300 the last. The comma
  // after the 1 keeps the search from matching 10 or 100.
  EXPECT_EQ(html.find("\"ev\":\"scenario\",\"index\":1,\"action\":\"variables\""), std::string::npos);
  const std::size_t before = html.find(">before these: ");
  ASSERT_NE(before, std::string::npos);
  // Cuts out the one list item that holds the counts, so that the next check cannot be met by text
  // elsewhere on the page.
  const std::string counted = html.substr(before, html.find("</li>", before) - before);
  EXPECT_NE(counted.find(" scenario events"), std::string::npos) << counted;
  EXPECT_NE(html.find(" ticks, "), std::string::npos) << "ticks are counted, not listed";
  EXPECT_NE(html.find(" idle ticks in "), std::string::npos) << "idle ticks are counted as the trace folds them";
  for (const auto& entry : std::filesystem::directory_iterator(line.out()))
    EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
}

TEST(LongRun, RunningOutOfMemoryEndsTheRunWithOneLineAndLeavesNoHalfWrittenFile) {
  LongLine line;
  // Put there beforehand to show that a stopped run leaves the earlier result as it was.
  WriteFile(line.out() / "trace.jsonl", "an earlier run's trace\n");
  RunHooks hooks;
  int events = 0;
  // From the thousandth event on, every allocation of the trace fails, as memory would once exhausted.
  hooks.progress = [&](std::int64_t, std::int64_t) {
    // The exception leaves the hook in the middle of the run, and RunCommand has to turn it into
    // an exit code. With >= any later call fails as well, not just the thousandth.
    if (++events >= 1000) throw std::bad_alloc();
  };
  std::ostringstream out, err;
  EXPECT_EQ(RunCommand(line.file(), line.out().string(), hooks, out, err), kExitProblems);
  EXPECT_EQ(err.str(), "schrittleiste-sim: out of memory: the run was stopped, its trace and storyboard are not written\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(ReadFile(line.out() / "trace.jsonl"), "an earlier run's trace\n");
  // No storyboard existed before the run, so none may exist after it.
  EXPECT_FALSE(std::filesystem::exists(line.out() / "index.html"));
  for (const auto& entry : std::filesystem::directory_iterator(line.out()))
    EXPECT_NE(entry.path().extension(), ".partial") << entry.path();
}

}  // namespace
}  // namespace ovrelt::simtool
