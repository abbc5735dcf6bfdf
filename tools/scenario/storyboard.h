#pragma once
// index.html: the run as a storyboard. One section per snapshot: the events since the snapshot before, then
// its picture (a relative <img src>, so the folder can be moved). Routine traffic (ticks, reads, text
// look-ups, idle ticks folded as in the trace) is only counted, and a section lists at most its newest kListedEvents other events, counting
// the earlier ones by kind: a long run gives a short page.
#include <cstddef>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "tools/scenario/run_result.h"
#include "tools/scenario/temp_file.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {

inline constexpr std::size_t kListedEvents = 200;

std::string HtmlEscape(const std::string& text);

// "1 report", "3 reports": a count with its noun in the number it agrees with.
std::string CountOf(std::size_t count, const std::string& noun);

// Builds the sections as the run goes; only the open section's list is kept.
class StoryboardSections {
 public:
  StoryboardSections(std::ostream& out, TraceWriteOptions options) : out_(out), options_(std::move(options)) {}
  void Event(const sim::TraceEvent& event);
  // Closes the section of the events since the snapshot before with this snapshot's picture.
  void Snapshot(const SnapshotRecord& snapshot);
  // The section after the last snapshot, when anything happened there.
  void End(std::int64_t virtualTime);

 private:
  void List();

  std::ostream& out_;
  TraceWriteOptions options_;
  std::size_t number_ = 0;
  std::string Line(const sim::TraceEvent& event) const;

  std::deque<sim::TraceEvent> listed_;  // the newest other events
  std::map<std::string, std::size_t> unlisted_;             // the earlier ones by kind
  std::map<std::string, std::size_t> routine_;
  std::size_t reads_ = 0, ticks_ = 0;  // routine too, the most frequent
  std::size_t idleRuns_ = 0, idleTicks_ = 0;
  bool any_ = false;
};

// The page around the sections: the title and the run's figures, and the end.
std::string StoryboardHead(const std::string& title, const RunResult& result);
std::string StoryboardFoot();

// The whole page of a run that kept its trace (RunResult::events).
std::string StoryboardHtml(const std::string& title, const RunResult& result);
bool WriteStoryboard(const std::filesystem::path& file, const std::string& title, const RunResult& result,
                     std::string* error);

// index.html written as the run goes: the sections to a temporary folder of its own beside FILE, the page
// to a temporary file at Commit, which then replaces FILE. Not committed (a failed run), it leaves nothing
// behind.
class StoryboardFileWriter {
 public:
  StoryboardFileWriter() = default;
  StoryboardFileWriter(const StoryboardFileWriter&) = delete;
  StoryboardFileWriter& operator=(const StoryboardFileWriter&) = delete;
  ~StoryboardFileWriter();

  bool Open(const std::filesystem::path& file, const TraceWriteOptions& options, std::string* error);
  void Event(const sim::TraceEvent& event) { sections_->Event(event); }
  void Snapshot(const SnapshotRecord& snapshot) { sections_->Snapshot(snapshot); }
  bool Commit(const std::string& title, const RunResult& result, std::string* error);

 private:
  void RemoveTemporaries();

  std::filesystem::path file_, sectionsFile_;
  std::unique_ptr<TempFolder> folder_;
  TempFile page_;
  std::ofstream sectionsOut_;
  std::unique_ptr<StoryboardSections> sections_;
};

}  // namespace ovrelt::simtool
