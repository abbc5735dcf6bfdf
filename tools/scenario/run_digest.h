#pragma once
// What the report's summary and timeline tell of a run, gathered from its events as the trace holds them
// (idle ticks folded) while the run goes: the step of each machine over time, the operator's presses and
// acknowledgements, the programs opened and closed, reports, message boxes, failed picture loads and the
// snapshots. Bounded: a long run keeps the first kDigestMarks of each kind and counts the rest.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backends/sim/trace.h"
#include "tools/scenario/report_words.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {

inline constexpr std::size_t kDigestMarks = 2000;
inline constexpr std::size_t kListedProblems = 100;

// A moment of the report is the section of one snapshot: the events since the snapshot before, then its
// picture. Number 1 is the first snapshot's; the one after the last snapshot holds what came later.
std::string MomentAnchor(std::size_t moment, std::size_t snapshots);

// A count of one kind of problem in words: "2 message boxes", "1 picture not loaded".
std::string ProblemCount(const std::string& kind, std::size_t count);

struct StepSpan {
  std::int64_t from = 0, to = -1;  // to: -1 while it lasts
  std::int64_t code = 0;           // the step code; 999 or below: no step active
};

struct TimedMark {
  std::int64_t t = 0;
  std::size_t moment = 0;
  std::string label;  // not escaped
};

struct ProgramSpan {
  std::int64_t from = 0, to = -1;  // from status 1 to the status that closed it (-1: open at the end)
  std::string label;
  int closedWith = 0;  // 2, 12, or 0 while open
  std::size_t moment = 0;
};

struct ProgramCall {
  std::int64_t t = 0;
  std::size_t moment = 0;
  int code = 0;
  std::string program;  // what the control started or found
};

struct ProblemEntry {
  std::size_t id = 0;  // anchors problem-<id> in its moment
  std::int64_t t = 0;
  std::size_t moment = 0;
  std::string kind;  // "report", "message box", "host error", "picture", "program", "snapshot"
  std::string text;  // not escaped
};

struct SnapshotMark {
  std::int64_t t = 0;
  std::size_t number = 0;
  std::string name;
  enum class Panel { Unknown, Shown, Hidden, Gone } panel = Panel::Unknown;
  std::int64_t backColor = -1;
};

class RunDigest {
 public:
  explicit RunDigest(TraceWriteOptions options) : options_(std::move(options)) {}

  // An event of the moment `moment`. A problem the report lists gets an id, returned.
  std::optional<std::size_t> Event(const sim::TraceEvent& event, std::size_t moment);
  std::optional<std::size_t> SnapshotProblem(std::int64_t t, std::size_t moment, const std::string& text);
  void Snapshot(const SnapshotMark& mark);
  // The run's end: spans still open end here. `endMoment`: the report has a moment after the last snapshot.
  void End(std::int64_t virtualTime, bool endMoment);
  bool endMoment() const { return endMoment_; }

  const TraceWriteOptions& options() const { return options_; }
  std::int64_t end() const { return end_; }
  const std::vector<StepSpan>& steps() const { return steps_; }
  std::size_t stepChangesNotKept() const { return stepsNotKept_; }
  // Designations read, by machine number (1 to 5).
  const std::map<int, std::string>& designations() const { return designations_; }
  // The texts of the step texts' keys looked up ("@MaterialChange.M1.3").
  std::string StepText(int machine, int step) const;
  // The steps shown per machine number (0: a machine number outside 1 to 5), each with how often it came.
  const std::map<int, std::map<int, std::size_t>>& stepsShown() const { return stepsShown_; }

  const std::vector<TimedMark>& presses(bool okKey) const { return okKey ? okPresses_ : functionPresses_; }
  std::size_t pressCount(bool okKey) const { return okKey ? okPressCount_ : functionPressCount_; }
  const std::vector<TimedMark>& acknowledgements() const { return acks_; }
  const std::map<std::string, std::size_t>& acknowledgementsBy() const { return acksBy_; }
  std::size_t acknowledgementCount() const { return ackCount_; }

  const std::vector<ProgramSpan>& programSpans() const { return programSpans_; }
  const std::vector<ProgramCall>& programCalls() const { return programCalls_; }
  std::size_t programCallCount() const { return programCallCount_; }
  const std::map<int, std::size_t>& statusCounts() const { return statusCounts_; }
  const std::vector<TimedMark>& hostPictures() const { return hostPictures_; }
  std::size_t hostPictureCount() const { return hostPictureCount_; }

  const std::vector<TimedMark>& reports() const { return reports_; }
  std::size_t reportCount() const { return reportCount_; }
  const std::vector<TimedMark>& messages() const { return messages_; }
  std::size_t messageCount() const { return messageCount_; }
  const std::vector<TimedMark>& failedPictures() const { return failedPictures_; }
  std::size_t failedPictureCount() const { return failedPictureCount_; }
  const std::vector<TimedMark>& hostErrors() const { return hostErrors_; }
  std::size_t hostErrorCount() const { return hostErrorCount_; }

  const std::vector<ProblemEntry>& problems() const { return problems_; }
  std::size_t problemCount() const { return problemCount_; }
  const std::map<std::string, std::size_t>& problemsByKind() const { return problemsByKind_; }

  const std::vector<SnapshotMark>& snapshots() const { return snapshots_; }

 private:
  std::optional<std::size_t> Problem(std::int64_t t, std::size_t moment, const std::string& kind,
                                     const std::string& text);
  void Read(const sim::TraceEvent& e);
  void Status(const sim::TraceEvent& e, std::size_t moment);
  static void Keep(std::vector<TimedMark>& marks, std::size_t& count, TimedMark mark);

  TraceWriteOptions options_;
  std::int64_t end_ = 0;
  bool endMoment_ = false;

  std::vector<StepSpan> steps_;
  std::size_t stepsNotKept_ = 0;
  std::optional<std::int64_t> stepCode_;
  std::int64_t function_ = 0;  // the function number last read
  std::map<int, std::string> designations_;
  std::map<std::string, std::string> stepTexts_;
  std::map<int, std::map<int, std::size_t>> stepsShown_;

  std::vector<TimedMark> okPresses_, functionPresses_, acks_;
  std::size_t okPressCount_ = 0, functionPressCount_ = 0, ackCount_ = 0;
  std::map<std::string, std::size_t> acksBy_;

  std::vector<ProgramSpan> programSpans_;
  std::vector<ProgramCall> programCalls_;
  std::size_t programCallCount_ = 0;
  std::map<int, std::size_t> statusCounts_;
  std::string lastProgram_;  // started or placed since the last status
  std::vector<TimedMark> hostPictures_;
  std::size_t hostPictureCount_ = 0;

  std::vector<TimedMark> reports_, messages_, failedPictures_, hostErrors_;
  std::size_t reportCount_ = 0, messageCount_ = 0, failedPictureCount_ = 0, hostErrorCount_ = 0;

  std::vector<ProblemEntry> problems_;
  std::size_t problemCount_ = 0;
  std::map<std::string, std::size_t> problemsByKind_;

  std::vector<SnapshotMark> snapshots_;
};

}  // namespace ovrelt::simtool
