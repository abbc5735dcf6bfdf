#pragma once
// index.html: the dry run's report. Its header names the scenario, the file area, the control, the tool and
// the time of the run; the summary tells the outcome in plain words, problems first, each linked to its
// moment; the timeline draws the run; then one moment per snapshot: what happened since the one before,
// in plain words (the trace lines folded away), then the panel as the operator saw it, beside it the
// message boxes shown meanwhile. Routine traffic (ticks, reads, text look-ups, idle ticks folded as in the
// trace) is only counted, and a moment lists at most its newest kListedEvents other events, counting the
// earlier ones by kind: a long run gives a short page. Pictures are relative links, so the folder can move.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include "tools/scenario/page_style.h"
#include "tools/scenario/report_header.h"
#include "tools/scenario/report_moment.h"
#include "tools/scenario/run_digest.h"
#include "tools/scenario/run_result.h"
#include "tools/scenario/temp_file.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {

inline constexpr std::size_t kListedEvents = 200;

// Builds the moments as the run goes; only the open moment's events are kept, and the digest.
class StoryboardSections {
 public:
  using MomentSink = std::function<void(const ReportMoment&)>;
  StoryboardSections(std::ostream& out, TraceWriteOptions options)
      : out_(out), options_(options), digest_(std::move(options)) {}
  // Gets each moment once it is written (the PDF keeps them).
  void SetMomentSink(MomentSink sink) { sink_ = std::move(sink); }

  void Event(const sim::TraceEvent& event);
  // Closes the moment of the events since the snapshot before with this snapshot's picture; the panel it
  // showed comes with the snapshot's own event next.
  void Snapshot(const SnapshotRecord& snapshot);
  // The moment after the last snapshot, when anything happened there; the digest's end.
  void End(std::int64_t virtualTime);

  const RunDigest& digest() const { return digest_; }
  std::size_t snapshots() const { return number_; }

 private:
  void Close(ReportMoment& moment);
  void Flush();
  std::string Raw(const sim::TraceEvent& event) const;

  std::ostream& out_;
  TraceWriteOptions options_;
  RunDigest digest_;
  MomentSink sink_;
  std::size_t number_ = 0;
  std::int64_t from_ = 0;
  std::optional<ReportMoment> pending_;  // closed, waiting for its snapshot's panel

  std::deque<sim::TraceEvent> listed_;           // the newest other events
  std::map<std::string, std::size_t> unlisted_;  // the earlier ones by kind
  std::map<std::string, std::size_t> routine_;
  std::size_t reads_ = 0, ticks_ = 0;  // routine too, the most frequent
  std::size_t idleRuns_ = 0, idleTicks_ = 0;
  std::vector<MomentProblem> problems_;
  std::vector<MomentLine> messages_;
  std::size_t moreMessages_ = 0;
  bool any_ = false;
};

// The page around the moments: the header, the summary and the timeline, and the end.
std::string StoryboardHead(const ReportHeader& header, const RunResult& result, const RunDigest& digest);
std::string StoryboardFoot();

// The whole page of a run that kept its trace (RunResult::events).
std::string StoryboardHtml(const ReportHeader& header, const RunResult& result);
bool WriteStoryboard(const std::filesystem::path& file, const ReportHeader& header, const RunResult& result,
                     std::string* error);

// index.html written as the run goes: the moments to a temporary folder of its own beside FILE, the page
// to a temporary file at Commit, which then replaces FILE. Not committed (a failed run), it leaves nothing
// behind.
class StoryboardFileWriter {
 public:
  StoryboardFileWriter() = default;
  StoryboardFileWriter(const StoryboardFileWriter&) = delete;
  StoryboardFileWriter& operator=(const StoryboardFileWriter&) = delete;
  ~StoryboardFileWriter();

  bool Open(const OutputFolder& folder, const std::string& name, const TraceWriteOptions& options, std::string* error);
  bool Open(const std::filesystem::path& file, const TraceWriteOptions& options, std::string* error);
  void SetMomentSink(StoryboardSections::MomentSink sink) { sections_->SetMomentSink(std::move(sink)); }
  void Event(const sim::TraceEvent& event) { sections_->Event(event); }
  void Snapshot(const SnapshotRecord& snapshot) { sections_->Snapshot(snapshot); }
  // The moments end; the digest is then complete (the PDF is made from it before the page is committed).
  void End(std::int64_t virtualTime) {
    sections_->End(virtualTime);
    ended_ = true;
  }
  const RunDigest& digest() const { return sections_->digest(); }
  bool Commit(const ReportHeader& header, const RunResult& result, std::string* error);

 private:
  void RemoveTemporaries();

  OutputFolder out_;
  std::string name_;
  std::filesystem::path sectionsFile_;
  std::unique_ptr<TempFolder> folder_;
  TempFile page_;
  std::ofstream sectionsOut_;
  std::unique_ptr<StoryboardSections> sections_;
  bool ended_ = false;
};

}  // namespace ovrelt::simtool
