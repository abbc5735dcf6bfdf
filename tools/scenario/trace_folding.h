#pragma once
// Idle ticks folded. A tick's reads are the read lines at its time that directly follow its tick line; a
// tick is idle when those are its only lines at its time and they read exactly what the tick before it
// read (names, values, errors: the same lines but for t). A run of idle ticks is written as one line,
// {"t": first tick, "ev": "idle", "last": last tick, "ticks": how many}. Any other line ends the run: one
// at the tick's own time (a changed or further read, a write, a report) keeps that tick in full; one of a
// later time (a press, a snapshot, a write between two ticks) follows the run, whose last tick is the one
// before it, so unfolding puts every line back where it was.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "backends/sim/trace.h"

namespace ovrelt::simtool {

inline constexpr char kIdleKind[] = "idle";

// Takes the world's events in order and hands on what the trace is to hold: the events, but each run of
// idle ticks as one idle event. Events that are never written pass straight through (the storyboard lists
// the scenario's markers); the rest come out in their order.
class TraceFolder {
 public:
  using Sink = std::function<void(const sim::TraceEvent&)>;
  explicit TraceFolder(Sink sink) : sink_(std::move(sink)) {}

  // A copy with another sink shows what a trace ending now would hold.
  void SetSink(Sink sink) { sink_ = std::move(sink); }

  void Add(const sim::TraceEvent& event);
  // The trace ends here: what is held is handed on. More events may follow; they start afresh but still
  // compare with the last tick's reads.
  void Finish();

 private:
  struct Tick {
    std::int64_t t = 0;
    std::vector<sim::TraceEvent> reads;
  };

  void StartTick(const sim::TraceEvent& tick);
  // The held tick's lines are all there: it joins the run when it read all the tick before it read, else
  // it breaks it.
  void SettleHeldTick();
  // The held tick is not idle after all: the run before it and its lines so far go out.
  void Break();
  void EndRun();
  void Emit(const sim::TraceEvent& event) { sink_(event); }

  Sink sink_;
  bool havePrevious_ = false;
  Tick previous_;  // the reads of the last tick: what an idle tick reads again
  enum class State { kNone, kHolding, kPassing } state_ = State::kNone;
  std::int64_t heldTick_ = 0;  // kHolding: the tick held back, with previous_.reads[0, matched_) after it
  std::size_t matched_ = 0;
  bool collecting_ = false;  // kPassing: the tick's reads still come, into next_
  Tick next_;
  std::int64_t runFirst_ = 0, runLast_ = 0;
  std::size_t runTicks_ = 0;
};

// The folded events of a whole trace.
std::vector<sim::TraceEvent> FoldTrace(const std::vector<sim::TraceEvent>& events);

// The lines of trace.jsonl as they were before folding, each idle line again its ticks with their reads;
// the ticks between the first and the last get evenly spaced times. False with a reason when an idle line
// has no tick before it or is malformed.
bool UnfoldTraceLines(const std::vector<nlohmann::json>& lines, std::vector<nlohmann::json>& out, std::string* error);

}  // namespace ovrelt::simtool
