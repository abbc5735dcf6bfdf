// The report's digest of a run, gathered event by event.
#include "tools/scenario/run_digest.h"

#include <string_view>

#include "backends/portable/command_line.h"
#include "tools/scenario/page_style.h"

namespace ovrelt::simtool {
namespace {

// Folds a run into bounded lists and running totals, one event at a time. Event sorts by the
// event's name: reads update the current step, function and machine designations, status events
// become program calls and spans, and problems get numbered entries. What earlier events left
// behind names later ones; a launch, for instance, sets the program the next status is credited
// to. Events must therefore come in trace order, and End last, since it closes the spans still
// open.
const nlohmann::json& Field(const sim::TraceEvent& e, const char* key) {
  // Static, so the reference returned for a missing field stays valid after the call.
  static const nlohmann::json kNull;
  if (!e.fields.is_object()) return kNull;
  auto it = e.fields.find(key);
  return it == e.fields.end() ? kNull : *it;
}

// A field that is no string gives empty text, not its JSON form, so a number never passes for a
// name.
std::string StringField(const sim::TraceEvent& e, const char* key, const TraceWriteOptions& o) {
  const nlohmann::json& v = Field(e, key);
  return v.is_string() ? Clean(v.get<std::string>(), o) : std::string();
}

}  // namespace

// The kinds compared here must match the strings that Event and SnapshotProblem pass to Problem.
// An unmatched kind, such as "report", is simply counted under its own name.
std::string ProblemCount(const std::string& kind, std::size_t n) {
  if (kind == "picture") return CountOf(n, "picture") + " not loaded";
  if (kind == "program") return CountOf(n, "program") + " not opened or not closed";
  if (kind == "host error") return CountOf(n, "failure") + " that reached the host";
  if (kind == "snapshot") return CountOf(n, "snapshot") + " without a picture";
  return CountOf(n, kind);
}

std::string MomentAnchor(std::size_t moment, std::size_t snapshots) {
  // With 3 snapshots, moment 3 gives "moment-3", while 4 and 0 both give the closing section's
  // anchor.
  return moment >= 1 && moment <= snapshots ? "moment-" + std::to_string(moment) : "after-the-last-snapshot";
}

void RunDigest::Keep(std::vector<TimedMark>& marks, std::size_t& count, TimedMark mark) {
  // Counted before the limit is tested, so the total stays exact once the list is full and the
  // difference tells how many marks were dropped.
  ++count;
  if (marks.size() < kDigestMarks) marks.push_back(std::move(mark));
}

std::optional<std::size_t> RunDigest::Problem(std::int64_t t, std::size_t moment, const std::string& kind,
                                              const std::string& text) {
  ++problemCount_;
  ++problemsByKind_[kind];
  // Totals are already updated here, so problem 101 still counts but gets no entry and no id. Ids
  // run from 1 to 100 without gaps, because an id is the entry's position plus one.
  if (problems_.size() >= kListedProblems) return std::nullopt;
  problems_.push_back({problems_.size() + 1, t, moment, kind, text});
  return problems_.back().id;
}

std::optional<std::size_t> RunDigest::SnapshotProblem(std::int64_t t, std::size_t moment, const std::string& text) {
  return Problem(t, moment, "snapshot", text);
}

std::string RunDigest::StepText(int machine, int step) const {
  auto d = designations_.find(machine);
  if (d == designations_.end()) return {};
  // The key needs the machine's designation, so the text is found only after both the designation
  // was read and the text looked up. Machine 1 called "M1" at step 3 gives "@MaterialChange.M1.3".
  auto it = stepTexts_.find("@MaterialChange." + d->second + "." + std::to_string(step));
  return it == stepTexts_.end() ? std::string() : it->second;
}

void RunDigest::Read(const sim::TraceEvent& e) {
  const nlohmann::json& name = Field(e, "name");
  if (!name.is_string()) return;
  const std::string& n = name.get_ref<const std::string&>();
  const nlohmann::json& value = Field(e, "value");
  if (n == kStepCodeVariable) {
    if (!value.is_number()) return;  // a failed read changes nothing the control shows
    const std::int64_t code =
        value.is_number_float() ? static_cast<std::int64_t>(value.get<double>()) : value.get<std::int64_t>();
    // The same code read again is no change; without this return each repeated read would start a
    // new span and raise the step's count.
    if (stepCode_ && *stepCode_ == code) return;
    stepCode_ = code;
    // The previous span ends where the new one begins, so spans do not overlap. The test for an
    // open end matters once the list is full: the last kept span closes at the first change not
    // kept, and later changes must not stretch it.
    if (!steps_.empty() && steps_.back().to < 0) steps_.back().to = e.t;
    if (steps_.size() < kDigestMarks)
      steps_.push_back({e.t, -1, code});
    else
      ++stepsNotKept_;
    if (code > 999) {
      const std::int64_t machine = code / 1000;
      // Code 3012 counts under machine 3, step 12; code 7004 goes under 0, as 7 is outside 1 to 5.
      // The count goes on after the span list is full.
      ++stepsShown_[machine >= 1 && machine <= 5 ? static_cast<int>(machine) : 0][static_cast<int>(code % 1000)];
    }
    return;
  }
  if (n == "Ch1.T_zyk_linie<.mw_funktion>" && value.is_number_integer()) {
    function_ = value.get<std::int64_t>();
    return;
  }
  constexpr std::string_view kDesignation = "parameter<.maschinenbez_";
  if (n.size() == kDesignation.size() + 2 && n.starts_with(kDesignation) && value.is_string()) {
    // The character after the prefix becomes a number, '3' giving 3. Anything but '1' to '5' falls
    // outside the range and is ignored. A later read replaces the designation.
    const int machine = n[kDesignation.size()] - '0';
    if (machine >= 1 && machine <= 5) designations_[machine] = Clean(value.get<std::string>(), options_);
  }
}

// Finds the program a status speaks of, in this order: the one started or placed since the last
// status, for a closing code the span it closes, then the last call kept, and finally the function
// number.
void RunDigest::Status(const sim::TraceEvent& e, std::size_t moment) {
  const nlohmann::json& c = Field(e, "code");
  const int code = c.is_number() ? c.get<int>() : 0;
  ++statusCounts_[code];
  std::string program = lastProgram_;
  if (code == 2 || code == 12) {
    // The newest one still open: a remote desktop reports its two windows' closing one by one.
    for (auto it = programSpans_.rbegin(); it != programSpans_.rend(); ++it)
      if (it->to < 0) {
        it->to = e.t;
        // The closing code is kept in the span, since after End it alone tells a closed program
        // from one still open at the end.
        it->closedWith = code;
        if (program.empty()) program = it->label;
        break;
      }
    if (program.empty() && !programCalls_.empty()) program = programCalls_.back().program;
  }
  if (program.empty()) {
    // Nothing was started or found: the function's definition names it.
    program = "function " + std::to_string(function_);
    // With function 4, step code 2005 and machine 2 called "M2", the name becomes "function 4 of
    // M2". With no step active or no designation read, it stays "function 4".
    if (stepCode_ && *stepCode_ > 999) {
      auto d = designations_.find(static_cast<int>(*stepCode_ / 1000));
      if (d != designations_.end()) program += " of " + d->second;
    }
  }
  ++programCallCount_;
  if (programCalls_.size() < kDigestMarks) programCalls_.push_back({e.t, moment, code, program});
  // Only code 1 opens a span; any other status is recorded as a call alone.
  if (code == 1 && programSpans_.size() < kDigestMarks) programSpans_.push_back({e.t, -1, program, 0, moment});
  // Cleared so that the next status is not credited to a program that this one has already
  // accounted for.
  lastProgram_.clear();
}

std::optional<std::size_t> RunDigest::Event(const sim::TraceEvent& e, std::size_t moment) {
  const std::string& ev = e.ev;
  if (ev == "read") {
    Read(e);
    return std::nullopt;
  }
  if (ev == "tick" || ev == kIdleKind) return std::nullopt;
  if (ev == "lookupText") {
    const std::string key = StringField(e, "key", options_);
    // A later lookup of the same key replaces its text until the map is full; from then on the map
    // no longer changes.
    if (key.starts_with("@MaterialChange.") && stepTexts_.size() < kDigestMarks)
      stepTexts_[key] = StringField(e, "text", options_);
    return std::nullopt;
  }
  if (ev == "press") {
    const std::string key = StringField(e, "key", options_);
    if (key == "SchrittOkKey") Keep(okPresses_, okPressCount_, {e.t, moment, kOkKeyWord});
    if (key == "SchrittFunkKey") Keep(functionPresses_, functionPressCount_, {e.t, moment, kFunctionKeyWord});
    return std::nullopt;
  }
  if (ev == "write") {
    std::string designation;
    const nlohmann::json& value = Field(e, "value");
    // Writes that leave the bit unset, and values that are not integers, are no acknowledgement.
    // The count per designation has no limit of its own, unlike the list of marks.
    if (IsAcknowledgementWord(StringField(e, "name", options_), &designation) && value.is_number_integer() &&
        (value.get<std::int64_t>() & kAcknowledgedBit)) {
      ++acksBy_[designation];
      Keep(acks_, ackCount_, {e.t, moment, designation});
    }
    return std::nullopt;
  }
  if (ev == "launch") {
    lastProgram_ = portable::ProgramToken(StringField(e, "cmdline", options_));
    return std::nullopt;
  }
  if (ev == "setWindowPos" || ev == "setActiveWindow") {
    // A window's title is only a stand-by name: a program launched since the last status keeps its
    // own when its window is then placed or activated.
    if (lastProgram_.empty()) lastProgram_ = StringField(e, "window", options_);
    return std::nullopt;
  }
  if (ev == "changePicture") {
    Keep(hostPictures_, hostPictureCount_, {e.t, moment, StringField(e, "name", options_)});
    return std::nullopt;
  }
  if (ev == "status") {
    // Must run before the problem is worded, because the text below takes the program's name from
    // the call recorded here.
    Status(e, moment);
    const int code = Field(e, "code").is_number() ? Field(e, "code").get<int>() : 0;
    if (!StatusCodeIsProblem(code)) return std::nullopt;
    return Problem(e.t, moment, "program",
                   programCalls_.empty() ? WordsOf(e, options_).text
                                         : "Status " + std::to_string(code) + " (" + StatusCodeWord(code) + "): " +
                                               StatusCodeMeaning(code) + " (" + programCalls_.back().program + ")");
  }
  if (ev == "report") {
    const std::string text = ReportText(e.fields, options_);
    // The mark and the problem entry have separate limits, so a report can still be kept as a mark
    // after the problem list is full.
    Keep(reports_, reportCount_, {e.t, moment, text});
    return Problem(e.t, moment, "report", "Report to the host: " + text);
  }
  if (ev == "message") {
    const std::string text = StringField(e, "text", options_);
    Keep(messages_, messageCount_, {e.t, moment, text});
    return Problem(e.t, moment, "message box", "Message box: \u201C" + text + "\u201D");
  }
  if (ev == "hostError") {
    const std::string text = WordsOf(e, options_).text;
    Keep(hostErrors_, hostErrorCount_, {e.t, moment, text});
    return Problem(e.t, moment, "host error", text);
  }
  // Only an explicit false is a failure. A loaded picture, or an event without the field, adds
  // nothing, in line with the wording in WordsOf.
  if (ev == "picture" && Field(e, "ok").is_boolean() && !Field(e, "ok").get<bool>()) {
    const std::string file = StringField(e, "file", options_);
    Keep(failedPictures_, failedPictureCount_, {e.t, moment, file});
    return Problem(e.t, moment, "picture", WordsOf(e, options_).text);
  }
  return std::nullopt;
}

void RunDigest::Snapshot(const SnapshotMark& mark) {
  if (snapshots_.size() < kDigestMarks) snapshots_.push_back(mark);
}

void RunDigest::End(std::int64_t virtualTime, bool endMoment) {
  end_ = virtualTime;
  endMoment_ = endMoment;
  // Only the newest step can still be open, as each change closes the one before. Several programs
  // may be open at once, so the loop below goes through all their spans; their closing code stays
  // 0.
  if (!steps_.empty() && steps_.back().to < 0) steps_.back().to = virtualTime;
  for (auto& p : programSpans_)
    if (p.to < 0) p.to = virtualTime;
}

}  // namespace ovrelt::simtool
