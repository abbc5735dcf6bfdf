// Idle ticks folded: what is folded is only ticks that read again what the tick before read, every other
// line stays where it was, and unfolding gives back the trace line for line.
#include "tools/scenario/trace_folding.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "backends/sim/sim_text.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"
#include "tools/sim/runner.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// The two variables a tick of these stories reads, in this order. The stories give them freely
// chosen values; folding is tested on whether reads repeat, not on what they mean.
constexpr char kStep[] = "Ch1.T_zyk_linie<.mw_schritt_am>";
constexpr char kAck[] = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>";

// A trace written event by event: ticks with their two reads, and whatever comes between them.
struct Story {
  std::vector<sim::TraceEvent> events;
  // The reads carry the tick's own time, which is what makes them belong to it. Each call returns
  // the story, so a case can be written as one chain and copied into its table.
  Story& Tick(std::int64_t t, json step, json ack = 0) {
    events.push_back({t, "tick", json::object()});
    events.push_back({t, "read", {{"name", kStep}, {"value", step}}});
    events.push_back({t, "read", {{"name", kAck}, {"value", ack}}});
    return *this;
  }
  // Both ends count and ticks are 500 apart: 500 to 3000 gives six ticks, 2000 to 2000 gives one.
  Story& Ticks(std::int64_t from, std::int64_t to, json step) {
    for (std::int64_t t = from; t <= to; t += 500) Tick(t, step);
    return *this;
  }
  // Appends at the end whatever the time is, so calls must come in the order the trace would have.
  Story& Event(std::int64_t t, const std::string& ev, json fields = json::object()) {
    events.push_back({t, ev, std::move(fields)});
    return *this;
  }
};

std::vector<json> Lines(const std::vector<sim::TraceEvent>& events) {
  std::vector<json> out;
  for (const auto& e : events) {
    // An event that the trace file leaves out gives null here and is dropped, so stories and
    // folded traces are compared as they would be written.
    json line = TraceLine(e, {});
    // Passing through text gives the values that a reader of the file would get.
    if (!line.is_null()) out.push_back(json::parse(line.dump()));
  }
  return out;
}

// The folded trace in short: "tick@t", "read@t=value", "idle@t-last*n", "kind@t".
std::vector<std::string> Shape(const std::vector<json>& lines) {
  // Names of variables are not shown, so a swapped name would not be seen here; the comparison
  // after unfolding covers that.
  std::vector<std::string> out;
  for (const auto& l : lines) {
    const std::string ev = l["ev"], t = std::to_string(l["t"].get<std::int64_t>());
    // The value is kept as text, so 0.0 and -0.0 stay apart, although they are equal as numbers. A
    // read line without a value shows as null.
    if (ev == "read")
      out.push_back("read@" + t + "=" + l.value("value", json()).dump());
    else if (ev == kIdleKind)
      out.push_back("idle@" + t + "-" + l["last"].dump() + "*" + l["ticks"].dump());
    else
      out.push_back(ev + "@" + t);
  }
  return out;
}

TEST(TraceFolding, OnlyTicksThatReadWhatTheTickBeforeReadAreFoldedAndEveryOtherLineStays) {
  using Shapes = std::vector<std::string>;
  struct Case {
    const char* what;
    // The trace before folding; the shape expected after it follows.
    Story story;
    Shapes folded;
  };
  // The first case has ticks at 500 to 3000. The one at 500 is written with its reads and the
  // other five become idle@1000-3000*5. In the second, 2000 reads 8 and is kept; 2500 reads 0
  // again, which differs from the tick before it, so it is kept too, and only 3000 folds. A press
  // at 1700 ends a run, but the reads need not be written again: the next run starts at once with
  // 2000. A report at 1000 belongs right behind that tick's reads, so the tick stays whole.
  const Case cases[] = {
      {"an idle stretch is one line after the tick it repeats",
       Story().Ticks(500, 3000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-3000*5"}},
      {"one changed read interrupts it and is kept, with the tick it belongs to",
       Story().Ticks(500, 1500, 2003).Tick(2000, 2003, 8).Ticks(2500, 3000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1500*2", "tick@2000", "read@2000=2003", "read@2000=8",
        "tick@2500", "read@2500=2003", "read@2500=0", "idle@3000-3000*1"}},
      {"a press between two ticks splits the run: the tick before it is the run's last",
       Story().Ticks(500, 1500, 2003).Event(1700, "press", {{"key", "SchrittOkKey"}}).Ticks(2000, 3000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1500*2", "press@1700", "idle@2000-3000*3"}},
      {"so does a write, also right after the tick the run repeats",
       Story().Ticks(500, 1000, 2003).Event(1200, "write", {{"name", kAck}, {"value", 8}}).Ticks(1500, 2000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "write@1200", "idle@1500-2000*2"}},
      {"a tick that reads what the one before read, then a press and a changed read",
       Story()
           .Tick(500, 2003)
           .Tick(1000, 2003)
           .Event(1200, "press", {{"key", "SchrittOkKey"}})
           .Event(1200, "read", {{"name", kAck}, {"value", 0}})
           .Event(1200, "write", {{"name", kAck}, {"value", 8}})
           .Tick(1500, 2003, 8)
           .Tick(2000, 2003, 8),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "press@1200", "read@1200=0", "write@1200",
        "tick@1500", "read@1500=2003", "read@1500=8", "idle@2000-2000*1"}},
      {"a report at the tick's own time keeps that tick whole",
       Story().Ticks(500, 1000, 2003).Event(1000, "report", {{"number", 6}}).Ticks(1500, 2000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "tick@1000", "read@1000=2003", "read@1000=0", "report@1000",
        "idle@1500-2000*2"}},
      {"a snapshot at the end of the trace",
       Story().Ticks(500, 2000, 2003).Event(2100, "snapshot", {{"name", "s"}}),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-2000*3", "snapshot@2100"}},
      {"a read of the host's own refresh after a tick is not the tick's",
       Story().Ticks(500, 1000, 2003).Event(1200, "read", {{"name", kStep}, {"value", 2003}}).Ticks(1500, 2000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "read@1200=2003", "idle@1500-2000*2"}},
      {"a tick that reads more than the one before, then a line of a later time, is written in full",
       Story()
           .Ticks(500, 1000, 2003)
           .Event(1500, "tick")
           .Event(1500, "read", {{"name", kStep}, {"value", 2003}})
           .Event(1500, "read", {{"name", kAck}, {"value", 0}})
           .Event(1500, "read", {{"name", kAck}, {"value", 0}})
           .Event(1700, "press", {{"key", "SchrittOkKey"}}),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "tick@1500", "read@1500=2003", "read@1500=0",
        "read@1500=0", "press@1700"}},
      {"events never written do not split a run",
       Story().Ticks(500, 1000, 2003).Event(1200, "scenario", {{"index", 3}}).Ticks(1500, 2000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-2000*3"}},
      {"0 and -0 are different reads",
       Story().Tick(500, 0.0).Tick(1000, -0.0).Tick(1500, -0.0),
       {"tick@500", "read@500=0.0", "read@500=0", "tick@1000", "read@1000=-0.0", "read@1000=0", "idle@1500-1500*1"}},
      {"a tick that reads less than the one before is no idle tick",
       Story()
           .Ticks(500, 1000, 2003)
           .Event(1500, "tick")
           .Event(1500, "read", {{"name", kStep}, {"value", 2003}})
           .Ticks(2000, 2000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "tick@1500", "read@1500=2003", "tick@2000",
        "read@2000=2003", "read@2000=0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Folding works on events, unfolding on written lines, so the result is turned into lines in
    // between.
    const std::vector<json> folded = Lines(FoldTrace(c.story.events));
    // Also the check that tells 0 from -0: as JSON numbers they compare equal, so the comparison
    // of unfolded lines would let a mix-up pass.
    EXPECT_EQ(Shape(folded), c.folded);
    std::vector<json> unfolded;
    std::string error;
    // Only the folded lines are given, so they alone must hold all that is needed to write the
    // ticks again.
    ASSERT_TRUE(UnfoldTraceLines(folded, unfolded, &error)) << error;
    // idle@1000-3000*5 must become ticks at 1000, 1500, 2000, 2500 and 3000, each with the reads
    // of the tick before the run. Events that are not written are missing on both sides.
    EXPECT_EQ(unfolded, Lines(c.story.events)) << "unfolding gives back every line";
  }
}

// A tick's reads are only those at its own time: a read of the same name and value a moment later, between
// two ticks, is a line of its own and never completes the tick's reads or stands for one of them.
TEST(TraceFolding, ATicksReadsAreOnlyThoseAtItsOwnTime) {
  using Shapes = std::vector<std::string>;
  struct Case {
    const char* what;
    Story story;
    Shapes folded;
  };
  // The same names and values as in the reads of Tick, so that in most cases below only the time
  // tells a stray read from a tick's own.
  const json step = {{"name", kStep}, {"value", 2003}}, ack = {{"name", kAck}, {"value", 0}};
  // In the first case the tick at 1500 has one read of its own, and the second comes at 1700. One
  // read against two is no repeat, so 1500 is written in full; 2000 then has two against one and
  // is written too, and 2500 is the first to fold. In the fourth, the read at 700 does not count
  // for the tick at 500, so 1000 still repeats that tick and the run is 1000 to 2000.
  const Case cases[] = {
      {"a held tick's second read, the same name and value, after its time",
       Story()
           .Ticks(500, 1000, 2003)
           .Event(1500, "tick")
           .Event(1500, "read", step)
           .Event(1700, "read", ack)
           .Ticks(2000, 2500, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "tick@1500", "read@1500=2003", "read@1700=0",
        "tick@2000", "read@2000=2003", "read@2000=0", "idle@2500-2500*1"}},
      {"a held tick's first read, the same name and value, after its time",
       Story().Ticks(500, 1000, 2003).Event(1500, "tick").Event(1700, "read", step).Ticks(2000, 2500, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "tick@1500", "read@1700=2003", "tick@2000",
        "read@2000=2003", "read@2000=0", "idle@2500-2500*1"}},
      {"a held tick's second read of another value after its time",
       Story()
           .Ticks(500, 1000, 2003)
           .Event(1500, "tick")
           .Event(1500, "read", step)
           .Event(1700, "read", {{"name", kAck}, {"value", 8}})
           .Ticks(2000, 2500, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "idle@1000-1000*1", "tick@1500", "read@1500=2003", "read@1700=8",
        "tick@2000", "read@2000=2003", "read@2000=0", "idle@2500-2500*1"}},
      {"a read after a tick written in full is not what the next tick must read again",
       Story().Tick(500, 2003).Event(700, "read", step).Ticks(1000, 2000, 2003),
       {"tick@500", "read@500=2003", "read@500=0", "read@700=2003", "idle@1000-2000*3"}},
      {"nor does it complete that tick's reads",
       Story().Event(500, "tick").Event(500, "read", step).Event(700, "read", ack).Ticks(1000, 1500, 2003),
       {"tick@500", "read@500=2003", "read@700=0", "tick@1000", "read@1000=2003", "read@1000=0", "idle@1500-1500*1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<json> folded = Lines(FoldTrace(c.story.events));
    // A read taken for a tick's own would show here as a tick folded too early or too late.
    EXPECT_EQ(Shape(folded), c.folded);
    std::vector<json> unfolded;
    std::string error;
    ASSERT_TRUE(UnfoldTraceLines(folded, unfolded, &error)) << error;
    // A stray read must come back at its own time and place, not moved to the tick.
    EXPECT_EQ(unfolded, Lines(c.story.events)) << "unfolding gives back every line";
  }
}

TEST(TraceFolding, AnIdleLineWithoutATickBeforeItIsRefused) {
  std::vector<json> out;
  std::string error;
  // An idle line does not hold the reads it stands for; they come from the tick before it. As the
  // first line it has nothing to repeat, and the call must return false.
  EXPECT_FALSE(UnfoldTraceLines({json{{"t", 500}, {"ev", "idle"}, {"last", 1000}, {"ticks", 2}}}, out, &error));
  // Lines are counted from 1 in the message.
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
}

// Through `run`: an idle stretch of the example line interrupted by a changed read that changes nothing on
// the panel, a press, a snapshot and a failing read. The written trace unfolds to the whole trace.
TEST(TraceFolding, ARunWritesItsIdleStretchesFoldedAndNothingElseChanges) {
  TempFolder dir;
  json s = json::parse(ReadFile(OVRELT_SOURCE_DIR "/examples/scenarios/typical-event.json"));
  // The changed scenario is saved in a temporary folder, so the file area is given by its full
  // place in the source tree.
  s["fileArea"] = OVRELT_SOURCE_DIR "/examples/line";
  s["until"] = 12000;
  // Apart from the start at 0, the events fall between the ticks, which come at multiples of 500.
  // The variable set at 4200 is therefore first read at 4500, and the press and snapshot stand on
  // lines between ticks.
  s["events"] = json::array({
      {{"at", 0}, {"set", {{"HandOkErlaubt", true}, {"start", true}}}},
      {{"at", 200}, {"variables", {{kStep, 2003}, {"Ch1.T_zyk_linie<.mw_handein>", 257}}}},
      {{"at", 4200}, {"variables", {{"Ch1.T_zyk_linie<.mw_handein2>", 1}}}},
      {{"at", 6100}, {"press", "SchrittOkKey"}},
      {{"at", 8100}, {"snapshot", "acknowledged"}},
      {{"at", 10100}, {"fail", {{"op", "ReadVariable"}, {"name", kStep}, {"number", 6}, {"description", "Overflow"}}}},
  });
  WriteFile(dir.path() / "s.json", s.dump());
  std::ostringstream out, err;
  // This run writes the folded trace to its file, the first of the two sides compared.
  ASSERT_EQ(RunCommand((dir.path() / "s.json").string(), (dir.path() / "out").string(), {}, out, err), kExitOk)
      << err.str();
  std::vector<json> folded;
  std::istringstream in(ReadFile(dir.path() / "out" / "trace.jsonl"));
  for (std::string line; std::getline(in, line);) folded.push_back(json::parse(line));

  // A second run of the same scenario keeps its events in memory, not folded. It gets an output
  // folder of its own so that the two runs do not mix.
  RunHooks keep;
  keep.keepTrace = true;
  const RunResult whole =
      RunScenario(LoadScenario((dir.path() / "s.json").string(), sim::SimText::Known), dir.path() / "whole", keep);
  std::vector<json> unfolded;
  std::string error;
  ASSERT_TRUE(UnfoldTraceLines(folded, unfolded, &error)) << error;
  // Two separate runs must agree line for line, so nothing in a trace may depend on the real time
  // or on the output folder.
  EXPECT_EQ(unfolded, Lines(whole.events));
  // Guards against a trace that unfolds correctly only because hardly anything was folded: the
  // file must have fewer than half the lines.
  EXPECT_LT(folded.size() * 2, unfolded.size());

  // Compares whole lines, so an additional or missing field counts as not found.
  const auto has = [&](const json& line) { return std::find(folded.begin(), folded.end(), line) != folded.end(); };
  EXPECT_TRUE(has({{"t", 4500}, {"ev", "read"}, {"name", "Ch1.T_zyk_linie<.mw_handein2>"}, {"value", 1}}))
      << "the changed read is kept";
  std::int64_t now = 0, idle = 0;
  for (const auto& l : folded) {
    const auto t = l["t"].get<std::int64_t>();
    // `now` is the last moment covered so far. After idle@1000-1500 a line at 1700 is in order,
    // while one at 1200 would belong inside the run and fail.
    EXPECT_GE(t, now) << "a line before the idle ticks it follows: " << l;
    // An idle line reaches to its last tick, not just to its own time.
    now = l["ev"] == kIdleKind ? l["last"].get<std::int64_t>() : t;
    idle += l["ev"] == kIdleKind;
  }
  // A lower bound only: further reads that change may split the stretches more often.
  EXPECT_GE(idle, 5) << "before the change, after it, and after each of the press, snapshot and report";
  // Without this the checks above would also pass for a run in which the press or the failing read
  // had no effect.
  for (const char* ev : {"press", "write", "snapshot", "report"})
    EXPECT_TRUE(std::any_of(folded.begin(), folded.end(), [&](const json& l) { return l["ev"] == ev; })) << ev;
}

}  // namespace
}  // namespace ovrelt::simtool
