// index.html: the run's sections, one per snapshot, written as the run goes or from a whole trace.
#include "tools/scenario/storyboard.h"

#include <cstdio>
#include <set>
#include <sstream>

#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

// Turns a run's trace events and snapshots into one HTML page. Event only collects, counting the
// frequent kinds and queuing others; Snapshot and End write a section by calling List, which
// prints what has gathered and empties it for the next one. StoryboardHtml replays a finished
// result through a TraceFolder into a string. StoryboardFileWriter takes events as they come and
// parks the sections in a temporary file, because the page's heading needs totals known only at
// the end. Its Open must succeed before Event, Snapshot or Commit, which use the sections object
// made there.
const std::set<std::string> kRoutine = {"tick", "read", "lookupText"};

// Three decimals keep each millisecond visible: 1234 becomes "1.234 s".
std::string Seconds(std::int64_t ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(ms) / 1000.0);
  return text;
}

// The map's key order fixes the sequence: 5 under "read" and 2 under "lookupText" give "2
// lookupText, 5 read". An empty map gives an empty string.
std::string Counts(const std::map<std::string, std::size_t>& counts) {
  std::string out;
  for (const auto& [ev, n] : counts) out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + ev;
  return out;
}

}  // namespace

// The plural is a bare "s", used for 0 as well ("0 ticks"), so the noun must be one that forms its
// plural that way.
std::string CountOf(std::size_t count, const std::string& noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Works in one pass, so the ampersands it adds are not escaped again: "R&D" becomes "R&amp;D".
// Both kinds of quote are covered because the result also goes into attribute values such as src
// and alt.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

void StoryboardSections::Event(const sim::TraceEvent& e) {
  // Scenario events skip the counting and filtering below and go straight to the list.
  if (e.ev != "scenario") {
    // Reads and ticks are nearly every event of a long run: counted without a look-up.
    if (e.ev == "read" || e.ev == "tick") {
      any_ = true;
      ++(e.ev == "read" ? reads_ : ticks_);
      return;
    }
    if (e.ev == kIdleKind) {
      any_ = true;
      ++idleRuns_;
      // value() throws on JSON that is not an object; such an event still counts as a run, with 0
      // ticks.
      idleTicks_ += e.fields.is_object() ? e.fields.value("ticks", std::size_t{0}) : 0;
      return;
    }
    // Returns before any_ is set, so a snapshot event or an unwritten kind cannot by itself make
    // End write a section.
    if (e.ev == "snapshot" || !IsWrittenKind(e.ev)) return;
    any_ = true;
    if (kRoutine.count(e.ev)) {
      ++routine_[e.ev];
      return;
    }
  }
  any_ = true;
  // The list is a sliding window: of 203 events that get this far in one section, the 3 oldest
  // survive only as counts by kind and the newest 200 stay.
  if (listed_.size() == kListedEvents) {
    ++unlisted_[listed_.front().ev];
    listed_.pop_front();
  }
  // Made a line only when listed: most events of a long section are pushed out by newer ones first.
  listed_.push_back(e);
}

std::string StoryboardSections::Line(const sim::TraceEvent& e) const {
  std::string detail;
  if (e.ev == "scenario") {
    // Gives text like "events[3] press" followed by the detail as compact JSON. The replace
    // handler matters: by default dump throws on invalid UTF-8, here the bad bytes are
    // substituted.
    detail = "events[" + std::to_string(e.fields.value("index", 0)) + "] " + e.fields.value("action", std::string()) +
             " " +
             CleanJson(e.fields.value("detail", nlohmann::json()), options_)
                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } else {
    detail = TraceLineFields(e, options_);
  }
  return "<li><span class=\"t\">" + Seconds(e.t) + "</span> <b>" + HtmlEscape(e.ev) + "</b> " + HtmlEscape(detail) +
         "</li>\n";
}

void StoryboardSections::List() {
  // The fast counters join the map only when nonzero, since += would otherwise create an entry and
  // print "0 read".
  if (reads_) routine_["read"] += reads_;
  if (ticks_) routine_["tick"] += ticks_;
  reads_ = ticks_ = 0;
  out_ << "<ul class=\"events\">\n";
  if (!unlisted_.empty())
    out_ << "<li class=\"routine\">" << HtmlEscape(Counts(unlisted_)) << " before these</li>\n";
  for (const auto& event : listed_) out_ << Line(event);
  std::string routine = Counts(routine_);
  // Idle ticks stay apart from the plain tick count: two runs of 250 read "500 idle ticks in 2
  // runs".
  if (idleRuns_)
    routine += (routine.empty() ? "" : ", ") + std::to_string(idleTicks_) + " idle ticks in " +
               std::to_string(idleRuns_) + (idleRuns_ == 1 ? " run" : " runs");
  if (!routine.empty()) out_ << "<li class=\"routine\">and " << HtmlEscape(routine) << "</li>\n";
  out_ << "</ul>\n";
  // Everything gathered is reset here, so the next section starts from nothing; number_ alone
  // carries on.
  listed_.clear();
  unlisted_.clear();
  routine_.clear();
  idleRuns_ = idleTicks_ = 0;
  any_ = false;
}

void StoryboardSections::Snapshot(const SnapshotRecord& s) {
  // Counted up first, so the section ids start at snapshot-1.
  ++number_;
  out_ << "<section id=\"snapshot-" << number_ << "\">\n<h2>" << number_ << ". " << HtmlEscape(s.name)
       << " <span class=\"t\">at " << Seconds(s.t) << "</span></h2>\n";
  List();
  if (!s.png.empty())
    out_ << "<p><img src=\"" << HtmlEscape(s.png) << "\" alt=\"" << HtmlEscape(s.name) << "\"></p>\n";
  else
    out_ << "<p class=\"missing\">no picture: " << HtmlEscape(s.error) << "</p>\n";
  out_ << "</section>\n";
}

void StoryboardSections::End(std::int64_t virtualTime) {
  // any_ is false when nothing countable came after the last List, and the page then gets no
  // closing section.
  if (!any_) return;
  out_ << "<section id=\"end\">\n<h2>After the last snapshot <span class=\"t\">until " << Seconds(virtualTime)
       << "</span></h2>\n";
  List();
  out_ << "</section>\n";
}

// Prints the run's totals, so the result must be complete when this is called.
std::string StoryboardHead(const std::string& title, const RunResult& r) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + HtmlEscape(title) +
         "</title>\n<style>\n"
         "body { font-family: sans-serif; margin: 1.5em; }\n"
         "section { margin-bottom: 2em; border-top: 1px solid #ccc; }\n"
         "img { border: 1px solid #888; max-width: 100%; image-rendering: pixelated; }\n"
         ".events { font-family: monospace; font-size: 0.9em; list-style: none; padding-left: 0; }\n"
         ".t { color: #666; }\n.routine { color: #666; }\n.missing { color: #a00; }\n"
         "</style>\n</head>\n<body>\n<h1>" +
         HtmlEscape(title) + "</h1>\n<p>" + Seconds(r.virtualTime) + " of virtual time, " + CountOf(r.ticks, "tick") +
         ", " + CountOf(r.reports, "report") + ", " + CountOf(r.messages, "message") + ", " +
         CountOf(r.hostErrors, "host error") + ".</p>\n" +
         (r.missingLanguageFile.empty() ? std::string()
                                        : "<p class=\"missing\">" + HtmlEscape(r.missingLanguageFile) +
                                              " is missing in the file area: a step shows its text key unless the "
                                              "scenario's texts give it.</p>\n");
}

std::string StoryboardFoot() { return "</body>\n</html>\n"; }

std::string StoryboardHtml(const std::string& title, const RunResult& r) {
  std::ostringstream body;
  StoryboardSections sections(body, r.output);
  std::size_t next = 0;
  // As the trace holds it: each snapshot's section closes once the ticks held back before it are out.
  TraceFolder folder([&](const sim::TraceEvent& e) {
    // The section is closed before the event is passed on, and Event then ignores it. Snapshot
    // records are matched to snapshot events by order alone, the first event taking the first
    // record.
    if (e.ev == "snapshot" && next < r.snapshots.size()) sections.Snapshot(r.snapshots[next++]);
    sections.Event(e);
  });
  for (const auto& e : r.events) folder.Add(e);
  // Lets out what the folder still holds, so it has to run before the remaining sections are
  // written.
  folder.Finish();
  // Records that had no snapshot event in the trace still get their section.
  for (; next < r.snapshots.size(); ++next) sections.Snapshot(r.snapshots[next]);
  sections.End(r.virtualTime);
  return StoryboardHead(title, r) + body.str() + StoryboardFoot();
}

bool WriteStoryboard(const std::filesystem::path& file, const std::string& title, const RunResult& result,
                     std::string* error) {
  return WriteWholeFile(file, StoryboardHtml(title, result), error);
}

StoryboardFileWriter::~StoryboardFileWriter() { RemoveTemporaries(); }

void StoryboardFileWriter::RemoveTemporaries() {
  // The stream is closed before its folder is removed, as Windows does not delete a file that is
  // open. After a successful page commit, Discard finds nothing left to remove.
  sectionsOut_.close();
  page_.Discard();
  // The sections lie in a folder of our own, so nothing planted is ever read back into the page.
  folder_.reset();
  sectionsFile_.clear();
}

bool StoryboardFileWriter::Open(const std::filesystem::path& file, const TraceWriteOptions& options,
                                std::string* error) {
  file_ = file;
  folder_ = std::make_unique<TempFolder>();
  // A bare file name has no parent path, so the current folder stands in for it.
  if (!folder_->Create(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."), error)) {
    folder_.reset();
    return false;
  }
  sectionsFile_ = folder_->path() / "sections";
  sectionsOut_.open(sectionsFile_, std::ios::binary | std::ios::trunc);
  if (!sectionsOut_) {
    if (error) *error = "cannot write " + sectionsFile_.string();
    RemoveTemporaries();
    return false;
  }
  sections_ = std::make_unique<StoryboardSections>(sectionsOut_, options);
  return true;
}

bool StoryboardFileWriter::Commit(const std::string& title, const RunResult& result, std::string* error) {
  // Must come before the close, since it may still write the last section to that stream.
  sections_->End(result.virtualTime);
  sectionsOut_.close();
  // Checked after close so that a failed final flush counts too; errors from earlier writes are
  // still set in the stream state.
  bool written = !sectionsOut_.fail() && page_.Create(file_, error);
  if (written) {
    // Scoped to this block, so the reader is closed before RemoveTemporaries deletes the file.
    std::ifstream in(sectionsFile_, std::ios::binary);
    std::ostream& page = page_.out();
    page << StoryboardHead(title, result);
    // An empty stream buffer would set failbit on the page.
    if (in.peek() != std::ifstream::traits_type::eof()) page << in.rdbuf();
    page << StoryboardFoot();
    written = !page.fail();
  }
  if (!written) {
    // Keeps the more exact message Create may have left and fills in a general one otherwise.
    if (error && error->empty()) *error = "cannot write " + file_.string();
    RemoveTemporaries();
    return false;
  }
  // The old page stays in place until this rename; the temporaries go whether or not it succeeds.
  const bool replaced = page_.Commit(file_, error);
  RemoveTemporaries();
  return replaced;
}

}  // namespace ovrelt::simtool
