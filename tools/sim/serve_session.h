#pragma once
// The world of `schrittleiste-sim serve`: the same simulated line, desktop and container as `run`, on
// virtual time that the page drives, recording what was done as a scenario that `run` plays back to the
// same trace.
#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tools/scenario/definitions_file.h"
#include "tools/sim/runner.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/trace_folding.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {

// The trace lines the page can ask for; a week of virtual time has millions.
inline constexpr std::size_t kServeTraceLines = 2000;

class ServeSession {
 public:
  // `start` is the scenario the session begins from; `startJson` its document (fileArea, variables,
  // desktop, events...). The recorded scenario is saved in `outDir`. Throws InputError or OutputError.
  ServeSession(const Scenario& start, nlohmann::ordered_json startJson, std::filesystem::path outDir,
               RunHooks hooks);
  ~ServeSession();
  ServeSession(const ServeSession&) = delete;
  ServeSession& operator=(const ServeSession&) = delete;

  // One event in the scenario's format without "at": it happens now and is recorded. InputError when it
  // is not a valid event.
  void Perform(const nlohmann::json& event);
  // Plays `ms` of virtual time.
  void Advance(std::int64_t ms);

  std::int64_t Now() const;
  bool Alive() const;
  // The session ends as a container does: what is due now runs, the control terminates, and what it does
  // then is traced exactly as `run` of the saved scenario traces it at its `until` (now). The whole trace
  // is then written to trace.jsonl in the output folder, as `run` writes it; returns that file. Ending an
  // ended session does nothing more. After it nothing more can be done or played; Save still saves.
  // OutputError when the trace cannot be written.
  std::filesystem::path End();
  bool Ended() const { return endedAt_.has_value(); }
  // From any thread: the call the control is inside now (in a worker's action) ends at its next poll, and
  // the session ends there, its trace written, as when endWaitMs passes; what starts later is not touched.
  void Interrupt() { ++interrupts_; }
  // Whether the session ended inside a call that Interrupt cut short.
  bool EndedByInterrupt() const { return endedByInterrupt_; }
  std::int64_t EndedAt() const { return endedAt_.value_or(Now()); }
  // The trace as trace.jsonl writes it, from line `from` on (or the oldest one kept, TraceOmitted()); the
  // last lines may still change (a burst of keys counted up, idle ticks folded) until they are settled.
  // `words`, when given, gets each line in the report's plain words: {"text", "actor", "problem"}; `actions`
  // the scenario's own events (the start's and those done here), which trace.jsonl does not hold, each in
  // words with the line it comes before: {"before", "t", "words"}.
  std::vector<nlohmann::ordered_json> TraceLines(std::size_t from, std::vector<nlohmann::json>* words = nullptr,
                                                 std::vector<nlohmann::json>* actions = nullptr) const;
  // The settled lines: where the next TraceLines should start.
  std::size_t TraceSize() const { return omitted_ + lines_.size(); }
  // Only the newest lines are kept: how many earlier ones are gone.
  std::size_t TraceOmitted() const { return omitted_; }
  nlohmann::json Panel();
  // The line's variables as they stand now: the start's, then those events brought in, in that order.
  nlohmann::ordered_json Variables() const;
  // The host's properties as it last set them (16-bit values, BackColor 32-bit); null until set.
  nlohmann::ordered_json Host() const;
  // The panel drawn now as PNG bytes; "" with `error` set when it cannot be.
  std::string PanelPng(std::string* error);

  // What was done, as a scenario document: the start's header, its events played so far and the
  // recorded ones, `until` now. Settles the clock first (at most 1 ms).
  nlohmann::ordered_json Recorded();
  // Writes Recorded() to `name` (a plain file name) in the output folder; returns its path.
  std::filesystem::path Save(const std::string& name);

  // Stopping ends the recording at this instant: Save then writes what was done up to here, while the
  // world plays on. Recording again takes it up with everything done in between, as the world is one run.
  void Record(bool on);
  bool Recording() const { return !stopped_; }
  // The virtual time the saved scenario ends at; null while recording.
  nlohmann::json RecordingEnd() const { return stopped_ ? nlohmann::json(stopped_->until) : nlohmann::json(nullptr); }

  // The simulated desktop now: its windows from the top down and the programs started.
  nlohmann::ordered_json Desktop();
  // What the line's values select for `machine`: the step's language text and the function's section of
  // the definitions file (login keys hidden as in the trace); null where there is none.
  nlohmann::ordered_json Lookup(int machine, int step, int function) const;

  // A text as any answer may show it (an error that quotes a name or a value): the login keys hidden, long
  // input shortened as on the terminal.
  std::string Shown(const std::string& text) const;

  const std::filesystem::path& outDir() const { return outDir_; }
  float TwipsPerPixel() const { return start_.screen.twipsPerPixel; }
  const ScreenSpec& Screen() const { return start_.screen; }
  // The file area's folder name, as the page's title shows it (never its path on this machine).
  std::string AreaName() const;

 private:
  void AdvanceTo(std::int64_t at);
  // Runs what may call the control; a call still running endWaitMs after `from` ends the session there.
  template <class F>
  void Guarded(std::int64_t from, F&& f);
  // The whole trace written, as far as the session got.
  void CommitTrace();
  void CheckDesktopTarget(const DesktopAction& action);
  void Settle();
  // Keeps what an event does to the variables' names and the host's properties, for the page.
  void Note(const ScenarioEvent& event);

  nlohmann::ordered_json startJson_;
  RunHooks hooks_;
  Scenario start_;
  std::filesystem::path outDir_;
  OutputFolder out_;  // outDir_, held while the session writes in it
  std::filesystem::path fileArea_;
  std::string fileAreaSaved_;  // the file area as the saved scenario names it, relative to outDir_
  TraceWriteOptions output_;
  TraceWriteOptions secretsOnly_;
  TraceFolder folder_{nullptr};
  TraceFileWriter traceFile_;  // the whole trace, as `run` writes it, made whole at the end
  std::optional<std::int64_t> endedAt_;
  struct ShownLine {
    nlohmann::ordered_json line;
    nlohmann::json words;
  };
  std::deque<ShownLine> lines_;         // the newest settled ones
  std::deque<nlohmann::json> actions_;  // the newest of the scenario's events, as TraceLines gives them
  std::size_t omitted_ = 0;
  std::size_t settledEvents_ = 0;              // of every kind, written or not
  std::vector<nlohmann::ordered_json> recorded_;  // in order, each with its "at"
  // When no code has run since the clock reached its time, an action now comes first at this time in a
  // replay too, and is not run from inside a wait of an earlier one.
  bool clean_ = false;
  int guards_ = 0;
  std::atomic<std::uint64_t> interrupts_{0};
  bool endedByInterrupt_ = false;
  struct Stop {
    std::int64_t until = 0;
    std::size_t recorded = 0;
  };
  std::optional<Stop> stopped_;
  std::vector<std::string> variableNames_;
  nlohmann::ordered_json host_;
  DefinitionsFile definitions_;
  std::unique_ptr<Stage> stage_;
};

// The scenario `serve AREA` starts from without --scenario: three machines at 1280 pixels, nothing to do,
// the host starting the control and allowing the hand OK.
nlohmann::ordered_json DefaultStartScenario(const std::string& fileArea);

}  // namespace ovrelt::simtool
