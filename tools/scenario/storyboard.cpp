// index.html: the report's moments, written as the run goes or from a whole trace, and the page around them.
#include "tools/scenario/storyboard.h"

#include <set>
#include <sstream>

#include "tools/scenario/timeline.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

// Kinds a moment counts but never lists. Adding one here takes its events out of the moment's
// lines and raw trace and puts them in the routine count.
const std::set<std::string> kRoutine = {"tick", "read", "lookupText"};

// What the report calls each kind of event when it counts them.
std::string Noun(const std::string& ev) {
  static const std::map<std::string, std::string> kNouns = {{"scenario", "scenario event"},
                                                            {"write", "write"},
                                                            {"picture", "picture load"},
                                                            {"status", "status"},
                                                            {"launch", "program start"},
                                                            {"report", "report"},
                                                            {"message", "message box"},
                                                            {"press", "key press"},
                                                            {"read", "read"},
                                                            {"tick", "tick"},
                                                            {"lookupText", "text look-up"},
                                                            {"hostError", "host error"},
                                                            {"setWindowPos", "window placement"},
                                                            {"postMessage", "posted message"},
                                                            {"windowOpened", "window opened"},
                                                            {"windowClosed", "window closed"}};
  // A kind without an entry is counted under its own trace name, so a new event kind still shows
  // up in the counts.
  auto it = kNouns.find(ev);
  return it == kNouns.end() ? ev : it->second;
}

// Joins the counts with commas in the order of the trace names, not of the nouns shown. An empty
// map gives an empty string, which Close relies on when it puts the idle ticks after the routine
// counts.
std::string Counts(const std::map<std::string, std::size_t>& counts) {
  std::string out;
  for (const auto& [ev, n] : counts) out += (out.empty() ? "" : ", ") + CountOf(n, Noun(ev));
  return out;
}

// The report's own additions to the shared look: the moments' layout.
constexpr const char* kReportStyle = R"CSS(
.summary-verdict { font-size: 1.08rem; font-weight: 600; margin: 0.8em 0 0.3em; }
.summary-verdict.fine { color: var(--fine); }
ul.problems a { color: inherit; text-decoration: none; }
ul.problems a:hover .what, ul.problems a:focus .what { text-decoration: underline; }
ul.problems .where { color: var(--muted); font-size: 0.9em; }
ol.moments { padding-left: 1.6em; }
ol.moments li { margin: 0.1em 0; }
svg.timeline { display: block; width: 100%; height: auto; margin: 0.4em 0; }
svg.timeline a:hover > * { stroke-width: 2.5; }
section.moment { border-top: 1px solid var(--rule); padding-top: 0.3em; margin-top: 1.4em; }
section.moment.has-problems { border-top: 3px solid var(--problem); }
section.moment h3 .num { display: inline-block; min-width: 1.7em; padding: 0 0.35em; margin-right: 0.2em;
  text-align: center; background: var(--ink); color: #fff; border-radius: 3px; }
ul.events { list-style: none; padding: 0; margin: 0.2em 0; }
ul.events li { padding: 0.08em 0 0.08em 0.6em; border-left: 3px solid var(--rule); overflow-wrap: anywhere; }
ul.events li .t { display: inline-block; min-width: 5.2em; }
ul.events li.operator { border-left-color: #e0c000; }
ul.events li.line { border-left-color: #6b8fb3; }
ul.events li.host { border-left-color: #8a6bb3; }
ul.events li.program { border-left-color: var(--link); }
ul.events li.problem { border-left-color: var(--problem); color: var(--problem); }
ul.events li.control { color: #444; }
.scene { display: flex; flex-wrap: wrap; gap: 1rem; align-items: flex-start; margin: 0.6em 0 0.2em; }
.scene figure { margin: 0; }
.scene figure.panel { flex: 1 1 34rem; min-width: 0; }
.scene figure.msgbox-figure { flex: 0 1 17rem; }
.scene .msgbox { display: block; min-width: 0; max-width: none; }
.scene figcaption { font-size: 0.9em; color: #333; margin-top: 0.25em; }
.panel-frame img { width: 100%; }
.panel-frame, .panel-hidden { display: block; }
@media print {
  section.moment { break-inside: auto; }
  .scene { break-inside: avoid; }
  details.raw { display: none; }
}
)CSS";

// Passes the number of snapshots along, so a moment past the last one gets the same anchor that
// End gives to the closing moment.
std::string Anchor(std::size_t moment, const RunDigest& d) { return MomentAnchor(moment, d.snapshots().size()); }

// Finds the name by the snapshot's number. The events after the last snapshot carry a number that
// no snapshot has, so they fall through to the fixed words. The result is plain text: callers
// escape it.
std::string MomentName(std::size_t moment, const RunDigest& d) {
  for (const auto& s : d.snapshots())
    if (s.number == moment) return std::to_string(s.number) + " \u201C" + s.name + "\u201D";
  return "after the last snapshot";
}

// Only the label is escaped here. The value goes in as HTML, so that a caller can pass a link or a
// code element, and must escape its own text first.
std::string Row(const std::string& label, const std::string& valueHtml) {
  return "<tr><th scope=\"row\">" + HtmlEscape(label) + "</th><td>" + valueHtml + "</td></tr>\n";
}

std::string Facts(const ReportHeader& h, const RunResult& r) {
  std::string out = "<table class=\"facts\">\n";
  out += Row("Scenario", HtmlEscape(h.scenarioFile));
  out += Row("File area", "<code>" + HtmlEscape(h.fileArea) + "</code>");
  out += Row("Language, screen", HtmlEscape(h.language) + "; " + HtmlEscape(h.screen));
  out += Row("Control", HtmlEscape(h.control));
  out += Row("Played by", HtmlEscape(h.tool));
  out += Row("Time of the run", HtmlEscape(h.when) + "; " + HtmlEscape(Seconds(r.virtualTime)) + " of virtual time, " +
                                    CountOf(r.ticks, "tick"));
  // Three cases: a PDF gives a link, no PDF but a reason gives the reason, and neither gives no
  // row at all.
  if (h.pdf)
    out += Row("Printable",
               "<a href=\"" + std::string(kReportPdfName) + "\">" + kReportPdfName + "</a> (A4), or print this page");
  else if (!h.noPdf.empty())
    out += Row("Printable", HtmlEscape(h.noPdf));
  return out + "</table>\n";
}

// A problem that belongs to no single event. All three strings are plain text and are escaped when
// Outcome writes them.
struct RunProblem {
  std::string text;
  std::string href;  // "" for one of the whole run
  std::string kind;  // in the verdict's words
};

// The problems of the run as a whole, before those of its moments.
std::vector<RunProblem> RunProblems(const RunResult& r, const RunDigest& d) {
  std::vector<RunProblem> out;
  if (r.endedInCall)
    out.push_back(
        {"The run ended while the control was still inside a call that did not return within the "
         "scenario's endWaitMs: the report stops there, the container was not closed.",
         d.endMoment() ? "#" + Anchor(d.snapshots().size() + 1, d) : "#timeline", "the run stopped in a call"});
  // Has no place on the page to link to, so the empty href makes Outcome write it as plain text
  // instead of a link.
  if (!r.missingLanguageFile.empty())
    out.push_back({r.missingLanguageFile + " is missing in the file area: a step shows its text key unless the "
                                           "scenario's texts give it.",
                   "", "the language file missing"});
  return out;
}

std::string Outcome(const RunResult& r, const RunDigest& d) {
  std::string h = "<section id=\"summary\">\n<h2>Outcome</h2>\n";
  const std::vector<RunProblem> whole = RunProblems(r, d);
  // Uses the digest's full count, not the length of its list, because the list can hold fewer
  // problems than were counted.
  const std::size_t problems = whole.size() + d.problemCount();
  if (problems == 0) {
    h += "<p class=\"summary-verdict fine\">No problems: nothing was reported, no message box was shown, every "
         "program opened and closed as asked and every picture loaded.</p>\n";
  } else {
    std::string kinds;
    // The kinds of the moments' problems come with their counts. Those of the whole run follow as
    // bare words, since each of them occurs at most once.
    for (const auto& [kind, n] : d.problemsByKind()) kinds += (kinds.empty() ? "" : ", ") + ProblemCount(kind, n);
    for (const auto& p : whole) kinds += (kinds.empty() ? "" : ", ") + p.kind;
    h += "<p class=\"summary-verdict problem\">" + CountOf(problems, "problem") + ": " + HtmlEscape(kinds) + ".</p>\n";
    h += "<ul class=\"problems\" id=\"problems\">\n";
    for (const auto& p : whole)
      h += "<li>" +
           (p.href.empty()
                ? "<span class=\"what\">" + HtmlEscape(p.text) + "</span>"
                : "<a href=\"" + HtmlEscape(p.href) + "\"><span class=\"what\">" + HtmlEscape(p.text) + "</span></a>") +
           "</li>\n";
    // The link target is the id the digest gave the problem. Event and Snapshot hand the same id
    // on to the moment, so both sides must keep using it unchanged.
    for (const auto& p : d.problems())
      h += "<li><a href=\"#problem-" + std::to_string(p.id) + "\"><span class=\"t\">" + Seconds(p.t) +
           "</span> <span class=\"what\">" + HtmlEscape(p.text) + "</span></a> <span class=\"where\">\u2014 moment " +
           HtmlEscape(MomentName(p.moment, d)) + "</span></li>\n";
    // With 130 problems counted and 100 kept in the list, this line tells of the other 30.
    if (d.problemCount() > d.problems().size())
      h += "<li>and " + CountOf(d.problemCount() - d.problems().size(), "more problem") +
           ", each marked in its moment below</li>\n";
    h += "</ul>\n";
  }

  return h + "</section>\n";
}

std::string Figures(const RunDigest& d) {
  std::string h = "<section id=\"figures\">\n<h2>The run in figures</h2>\n";
  // Steps shown, by machine.
  h += "<h3>Steps shown</h3>\n";
  if (d.stepsShown().empty()) {
    h += "<p>No step was active: the panel stayed hidden.</p>\n";
  } else {
    h += "<table class=\"grid\"><thead><tr><th>Machine</th><th>Steps shown (how often they came)</th></tr></thead>"
         "<tbody>\n";
    // Key 0 collects the steps whose machine number was outside 1 to 5. It has no designation and
    // no step text, so both are left out for it.
    for (const auto& [machine, steps] : d.stepsShown()) {
      auto des = d.designations().find(machine);
      // A known designation is followed by the number, as in "X (machine 2)"; an absent or empty
      // one leaves just "machine 2".
      std::string name = machine == 0 ? "a machine number outside 1 to 5"
                                      : (des != d.designations().end() && !des->second.empty()
                                             ? des->second + " (machine " + std::to_string(machine) + ")"
                                             : "machine " + std::to_string(machine));
      std::string list;
      for (const auto& [step, times] : steps) {
        const std::string text = machine ? d.StepText(machine, step) : std::string();
        // One line per step: the number in bold, its text in quotes if there is one, and how often
        // it came only when that is more than once. A step 4 seen three times ends in ×3, one seen
        // once has no mark.
        list += (list.empty() ? "" : "<br>") + std::string("<b>") + std::to_string(step) + "</b>" +
                (text.empty() ? "" : " \u201C" + HtmlEscape(text) + "\u201D") +
                (times > 1 ? " <span class=\"muted\">\u00D7" + std::to_string(times) + "</span>" : "");
      }
      h += "<tr><td>" + HtmlEscape(name) + "</td><td>" + list + "</td></tr>\n";
    }
    h += "</tbody></table>\n";
  }

  // The operator.
  h += "<h3>The operator</h3>\n<p>" + std::string(kOkKeyWord) + " pressed " + CountOf(d.pressCount(true), "time") +
       ", " + kFunctionKeyWord + " pressed " + CountOf(d.pressCount(false), "time") + "; " +
       CountOf(d.acknowledgementCount(), "acknowledgement") + " written";
  if (!d.acknowledgementsBy().empty()) {
    std::string by;
    for (const auto& [designation, n] : d.acknowledgementsBy())
      by += (by.empty() ? "" : ", ") + HtmlEscape(designation) + " " + std::to_string(n);
    h += " (" + by + ")";
  }
  h += ".</p>\n";

  // Programs.
  h += "<h3>Programs</h3>\n";
  // A picture asked of the host counts as program activity too, so the status counts below can
  // appear, all zero, above a picture line and without a table.
  if (d.programCalls().empty() && d.hostPictures().empty()) {
    h += "<p>No program was opened or closed.</p>\n";
  } else {
    std::string counts;
    // The codes are fixed rather than taken from the map, so that a status that never came is
    // still shown with a 0. Codes outside these four appear only in the table.
    for (int code : {1, 2, 11, 12}) {
      auto it = d.statusCounts().find(code);
      const std::size_t n = it == d.statusCounts().end() ? 0 : it->second;
      counts += (counts.empty() ? "" : ", ") + std::to_string(n) + " " + StatusCodeWord(code) + " (status " +
                std::to_string(code) + ")";
    }
    h += "<p>" + counts + ".</p>\n";
    if (!d.programCalls().empty()) {
      h += "<table class=\"grid\"><thead><tr><th>Time</th><th>Program</th><th>Status</th><th>Moment</th></tr>"
           "</thead><tbody>\n";
      // Rows whose code counts as a problem get the problem class. The last column leads back to
      // the moment in which the status came.
      for (const auto& c : d.programCalls())
        h += std::string("<tr") + (StatusCodeIsProblem(c.code) ? " class=\"problem\"" : "") + "><td class=\"t\">" +
             Seconds(c.t) + "</td><td>" + HtmlEscape(c.program) + "</td><td>" + std::to_string(c.code) + " " +
             HtmlEscape(StatusCodeWord(c.code)) + ": " + HtmlEscape(StatusCodeMeaning(c.code)) +
             "</td><td><a href=\"#" + Anchor(c.moment, d) + "\">" + HtmlEscape(MomentName(c.moment, d)) +
             "</a></td></tr>\n";
      if (d.programCallCount() > d.programCalls().size())
        h += "<tr><td colspan=\"4\">and " + CountOf(d.programCallCount() - d.programCalls().size(), "more status") +
             "</td></tr>\n";
      h += "</tbody></table>\n";
    }
    for (const auto& p : d.hostPictures())
      h += "<p><span class=\"t\">" + Seconds(p.t) + "</span> The control asked the host to show the picture \u201C" +
           HtmlEscape(p.label) + "\u201D.</p>\n";
  }

  // Reports, message boxes, pictures.
  auto list = [&](const char* title, const std::vector<TimedMark>& marks, std::size_t count, const char* none,
                  const char* noun) {
    h += std::string("<h3>") + title + "</h3>\n";
    // Decides by the full count, not by the marks: the digest may keep fewer marks than it
    // counted, and the difference is given in the last line of the list.
    if (!count) {
      h += std::string("<p>") + none + "</p>\n";
      return;
    }
    h += "<ul>\n";
    for (const auto& m : marks)
      h += "<li><span class=\"t\">" + Seconds(m.t) + "</span> " + HtmlEscape(m.label) + " <a href=\"#" +
           Anchor(m.moment, d) + "\">moment " + HtmlEscape(MomentName(m.moment, d)) + "</a></li>\n";
    if (count > marks.size()) h += "<li>and " + CountOf(count - marks.size(), noun) + " more</li>\n";
    h += "</ul>\n";
  };
  list("Reports to the host", d.reports(), d.reportCount(), "None.", "report");
  list("Message boxes shown to the operator", d.messages(), d.messageCount(), "None.", "message box");
  list("Pictures that did not load", d.failedPictures(), d.failedPictureCount(), "None: every picture loaded.",
       "picture");
  // This heading appears only when there was a failure, so its text for an empty list is never
  // used.
  if (d.hostErrorCount()) list("Failures that reached the host", d.hostErrors(), d.hostErrorCount(), "", "failure");

  // The moments, as a table of contents.
  h += "<h3>Moments</h3>\n";
  if (d.snapshots().empty()) {
    h += "<p>The scenario takes no snapshot.</p>\n";
  } else {
    // Problems by moment number. Looking up a moment without any adds a 0 to this local map, which
    // then gives no badge.
    std::map<std::size_t, std::size_t> problemsIn;
    for (const auto& p : d.problems()) ++problemsIn[p.moment];
    h += "<ol class=\"moments\">\n";
    for (const auto& s : d.snapshots()) {
      h += "<li><a href=\"#moment-" + std::to_string(s.number) + "\">" + HtmlEscape(s.name) +
           "</a> <span class=\"t\">" + Seconds(s.t) + "</span>";
      // Only a hidden panel and a shown one with this exact background get a badge. Gone and
      // unknown panels get none.
      if (s.panel == SnapshotMark::Panel::Hidden)
        h += " <span class=\"badge\">" + std::string(kPanelHiddenWord) + "</span>";
      if (s.panel == SnapshotMark::Panel::Shown && s.backColor == 0xFFFF)
        h += " <span class=\"badge asking\">" + std::string(kPanelAskingWord) + "</span>";
      if (problemsIn[s.number])
        h += " <span class=\"badge problem\">" + CountOf(problemsIn[s.number], "problem") + "</span>";
      h += "</li>\n";
    }
    h += "</ol>\n";
  }
  return h + "</section>\n";
}

std::string Timeline(const RunDigest& d) {
  const TimelinePicture picture = DrawTimeline(d);
  std::string h = "<section id=\"timeline\">\n<h2>Timeline</h2>\n" + TimelineSvg(picture);
  // What the drawing could not show by itself is told below it, one paragraph per note.
  for (const auto& note : picture.notes) h += "<p class=\"muted\">" + HtmlEscape(note) + "</p>\n";
  return h + "</section>\n";
}

}  // namespace

// Writes the closed moment out and does nothing when none is waiting. The digest learns of the
// snapshot only here, because its panel state is known only once the snapshot's own event has been
// read. The stream and the sink get the moment next, and the reset comes last since the sink is
// handed a reference to it.
void StoryboardSections::Flush() {
  if (!pending_) return;
  SnapshotMark mark;
  mark.t = pending_->t;
  mark.number = pending_->number;
  mark.name = pending_->name;
  mark.backColor = pending_->backColor;
  switch (pending_->panel) {
    case ReportMoment::Panel::Shown:
      mark.panel = SnapshotMark::Panel::Shown;
      break;
    case ReportMoment::Panel::Hidden:
      mark.panel = SnapshotMark::Panel::Hidden;
      break;
    case ReportMoment::Panel::Gone:
      mark.panel = SnapshotMark::Panel::Gone;
      break;
    // The mark keeps its default panel state, as when the snapshot's event never came.
    case ReportMoment::Panel::Unknown:
      break;
  }
  digest_.Snapshot(mark);
  out_ << MomentHtml(*pending_);
  if (sink_) sink_(*pending_);
  pending_.reset();
}

// Gives the trace line shown in the moment's folded part, cleaned with the same options as the
// trace. Scenario markers are built by hand for the sake of their key order; everything else goes
// through the trace writer.
std::string StoryboardSections::Raw(const sim::TraceEvent& e) const {
  if (e.ev == "scenario") {
    nlohmann::ordered_json line = {{"t", e.t}, {"ev", e.ev}};
    // In the order the marker is made: which event, its action, what it did.
    if (e.fields.is_object()) {
      for (const char* key : {"index", "action", "detail"})
        if (e.fields.contains(key)) line[key] = CleanJson(nlohmann::ordered_json(e.fields[key]), options_);
      // The remaining fields follow in their own order. Testing for the key first keeps the three
      // above from being written twice and keeps a field named t or ev from replacing the event's
      // own.
      for (const auto& [key, value] : e.fields.items())
        if (!line.contains(key)) line[Clean(key, options_)] = CleanJson(value, options_);
    }
    // Invalid UTF-8 is replaced by a substitute character; the default handler would throw and end
    // the report over one bad byte.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  std::string text;
  AppendTraceLineText(e, options_, text);
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// Takes each event once, in trace order. It first settles a moment waiting for its panel, then
// tells the digest, then either counts the event or keeps it for the open moment. The digest sees
// an event before anything is filtered out, so its figures also cover kinds the moments do not
// list.
void StoryboardSections::Event(const sim::TraceEvent& e) {
  if (pending_) {
    // The normal case: the snapshot's event comes right after the Snapshot call and supplies the
    // panel. Any other event means that the panel stays undescribed, and the moment is written as
    // it is.
    if (e.ev == "snapshot" && e.fields.is_object()) {
      DescribePanel(e.fields.value("panel", nlohmann::json()), options_, *pending_);
      Flush();
      return;
    }
    Flush();
  }
  // A snapshot event belongs to the moment already closed, so it must neither be listed in the
  // next one nor make it count as begun.
  if (e.ev == "snapshot") return;
  // number_ is that of the last snapshot taken, so the open moment is one higher: after snapshot
  // 3, events belong to moment 4.
  const std::optional<std::size_t> problem = digest_.Event(e, number_ + 1);
  if (e.ev != "scenario") {
    // Reads and ticks are nearly every event of a long run: counted without a look-up.
    if (e.ev == "read" || e.ev == "tick") {
      any_ = true;
      ++(e.ev == "read" ? reads_ : ticks_);
      return;
    }
    // One such event stands for a whole run of folded ticks. Two of them with 40 and 60 ticks
    // count as 100 idle ticks in 2 runs. Without a ticks field the run counts, with 0 ticks.
    if (e.ev == kIdleKind) {
      any_ = true;
      ++idleRuns_;
      idleTicks_ += e.fields.is_object() ? e.fields.value("ticks", std::size_t{0}) : 0;
      return;
    }
    // Leaves any_ alone, so such events by themselves do not bring about a closing moment in End.
    if (!IsWrittenKind(e.ev)) return;
    any_ = true;
    // Reads and ticks have returned above, and scenario events skip this block, so they are always
    // listed whatever the set holds.
    if (kRoutine.count(e.ev)) {
      ++routine_[e.ev];
      return;
    }
  }
  any_ = true;
  if (problem) {
    // The digest has just appended this problem, so its last entry has the matching text. The id
    // makes the moment's line the target of the link in the summary.
    problems_.push_back({*problem, digest_.problems().back().text});
  } else if (problems_.size() < kListedProblems) {
    // A problem the digest gave no id is still marked in its moment, with id 0 because nothing
    // links to it. Only these are held to kListedProblems; the branch above adds without a limit.
    EventWords words = WordsOf(e, options_);
    if (words.problem) problems_.push_back({0, words.text});
  }
  if (e.ev == "message") {
    if (messages_.size() < kMomentMessages) {
      // A message without a text string is kept with an empty one, so the box still appears. Boxes
      // beyond kMomentMessages are only counted.
      const nlohmann::json text = e.fields.is_object() ? e.fields.value("text", nlohmann::json()) : nlohmann::json();
      messages_.push_back({e.t, text.is_string() ? Clean(text.get<std::string>(), options_) : std::string()});
    } else {
      ++moreMessages_;
    }
  }
  // Drops the oldest before adding, so the list never passes kListedEvents: the 201st event pushes
  // out the first, which lives on only as a count of its kind.
  if (listed_.size() == kListedEvents) {
    ++unlisted_[listed_.front().ev];
    listed_.pop_front();
  }
  // Put in words only when listed: most events of a long moment are pushed out by newer ones first.
  listed_.push_back(e);
}

// Moves all that was gathered for the open moment into m and leaves the members empty for the next
// one. The caller sets the moment's name, anchor and time; what it adds to problems_ must be there
// before this call.
void StoryboardSections::Close(ReportMoment& m) {
  // Added only when not zero, since an entry of 0 would be printed among the routine counts.
  if (reads_) routine_["read"] += reads_;
  if (ticks_) routine_["tick"] += ticks_;
  reads_ = ticks_ = 0;
  m.from = from_;
  if (!unlisted_.empty()) m.earlier = "before these: " + Counts(unlisted_);
  for (std::size_t i = 0; i < listed_.size(); ++i) {
    const sim::TraceEvent& e = listed_[i];
    m.raw.push_back(Raw(e));
    // A picture event without an ok field counts as loaded. One that failed goes on to WordsOf
    // below and gets a line of its own.
    const bool loaded = e.ev == "picture" && e.fields.is_object() && e.fields.value("ok", true);
    if (loaded) {
      // The pictures of one redraw, on one line.
      std::string files;
      // Runs over the loaded pictures that follow directly with the same time. Three at t = 500
      // give one line with three file names, but three raw lines, so the folded trace stays
      // complete.
      std::size_t j = i;
      for (; j < listed_.size() && listed_[j].ev == "picture" && listed_[j].t == e.t && listed_[j].fields.is_object() &&
             listed_[j].fields.value("ok", true);
           ++j) {
        if (j > i) m.raw.push_back(Raw(listed_[j]));
        files += (files.empty() ? "" : ", ") + Clean(listed_[j].fields.value("file", std::string()), options_);
      }
      m.lines.push_back({e.t, (j - i == 1 ? "Picture loaded: " : "Pictures loaded: ") + files, Actor::Control});
      // Steps to the last picture taken; the loop's own increment then goes on to the first event
      // after it. The first picture always matches itself, so j is at least i + 1.
      i = j - 1;
      continue;
    }
    EventWords words = WordsOf(e, options_);
    // An event without words gets no line but keeps its raw trace line, added above.
    if (!words.text.empty()) m.lines.push_back({e.t, std::move(words.text), words.actor});
  }
  std::string routine = Counts(routine_);
  if (idleRuns_)
    routine += (routine.empty() ? "" : ", ") + CountOf(idleTicks_, "idle tick") + " in " + CountOf(idleRuns_, "run");
  m.routine = routine;
  m.problems = std::move(problems_);
  m.messages = std::move(messages_);
  m.moreMessages = moreMessages_;
  listed_.clear();
  unlisted_.clear();
  routine_.clear();
  // Needed even after the move: a moved-from vector may hold anything valid, and the next moment
  // must start empty.
  problems_.clear();
  messages_.clear();
  moreMessages_ = 0;
  idleRuns_ = idleTicks_ = 0;
  any_ = false;
}

void StoryboardSections::Snapshot(const SnapshotRecord& s) {
  // The moment before may still be waiting if its snapshot event never came. It has to be written
  // first, or this one would overwrite it.
  Flush();
  ReportMoment m;
  // From here on, new events count towards the next moment, so the number must go up before any of
  // them arrives.
  m.number = ++number_;
  m.anchor = "moment-" + std::to_string(m.number);
  m.name = Clean(s.name, options_);
  m.t = s.t;
  m.png = s.png;
  m.error = s.png.empty() ? Clean(s.error, options_) : std::string();
  m.drawFailed = s.drawFailed;
  // A failed drawing counts as a problem of this moment. It must be added before Close, which
  // takes the problems away; afterwards it would land in the next moment.
  if (s.drawFailed)
    if (auto id =
            digest_.SnapshotProblem(s.t, m.number, "Snapshot \u201C" + m.name + "\u201D has no picture: " + m.error))
      problems_.push_back({*id, digest_.problems().back().text});
  Close(m);
  // Set only after Close, which still reads the old value as this moment's start.
  from_ = s.t;
  pending_ = std::move(m);
}

void StoryboardSections::End(std::int64_t virtualTime) {
  Flush();
  // Only when something came after the last snapshot; otherwise the page ends with that snapshot's
  // moment. This last moment has no picture, and its time is the end of the run.
  if (any_) {
    ReportMoment m;
    m.anchor = MomentAnchor(number_ + 1, number_);
    m.t = virtualTime;
    Close(m);
    out_ << MomentHtml(m);
    if (sink_) sink_(m);
  }
  digest_.End(virtualTime, any_);
}

// Everything up to the moments. It leaves the main element open for them, and StoryboardFoot
// closes it. The digest must be complete, since the summary, the timeline and the figures are all
// read from it. The report's own style follows the shared one, so at equal weight its rules win.
std::string StoryboardHead(const ReportHeader& header, const RunResult& r, const RunDigest& d) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Dry run " +
         HtmlEscape(header.title) + "</title>\n" + PageStyleElement() + "<style>" + kReportStyle +
         "</style>\n</head>\n<body>\n<header class=\"page-head\"><h1>Dry run of the step display: " +
         HtmlEscape(header.title) +
         "</h1>\n<p class=\"sub\">What the control did and showed, moment by moment</p>"
         "</header>\n<main>\n" +
         Facts(header, r) + Outcome(r, d) + Timeline(d) + Figures(d) + "<h2 id=\"moments\">The moments</h2>\n";
}

std::string StoryboardFoot() { return "</main>\n</body>\n</html>\n"; }

std::string StoryboardHtml(const ReportHeader& header, const RunResult& r) {
  // The moments go to a buffer first, because the head that stands above them needs the digest,
  // which is complete only after End.
  std::ostringstream body;
  StoryboardSections sections(body, r.output);
  std::size_t next = 0;
  // As the trace holds it: each snapshot's moment closes once the ticks held back before it are out.
  TraceFolder folder([&](const sim::TraceEvent& e) {
    // Snapshot must come before Event: it closes the moment, and the event then supplies the
    // panel. The records are matched to the snapshot events by order alone.
    if (e.ev == "snapshot" && next < r.snapshots.size()) sections.Snapshot(r.snapshots[next++]);
    sections.Event(e);
  });
  for (const auto& e : r.events) folder.Add(e);
  // Lets out the ticks still held back, so that they count towards the moment before any leftover
  // snapshot.
  folder.Finish();
  // Snapshots without an event in the trace still get their moments, with the panel undescribed.
  for (; next < r.snapshots.size(); ++next) sections.Snapshot(r.snapshots[next]);
  sections.End(r.virtualTime);
  return StoryboardHead(header, r, sections.digest()) + body.str() + StoryboardFoot();
}

bool WriteStoryboard(const std::filesystem::path& file, const ReportHeader& header, const RunResult& result,
                     std::string* error) {
  return WriteWholeFile(file, StoryboardHtml(header, result), error);
}

// Cleans up after a run that never reached Commit; after one that did, there is nothing left to
// remove.
StoryboardFileWriter::~StoryboardFileWriter() { RemoveTemporaries(); }

void StoryboardFileWriter::RemoveTemporaries() {
  // The stream is closed before the folder that holds its file goes away, as some platforms do not
  // delete an open file.
  sectionsOut_.close();
  page_.Discard();
  // The moments lie in a folder of our own, so nothing planted is ever read back into the page.
  folder_.reset();
  sectionsFile_.clear();
}

bool StoryboardFileWriter::Open(const std::filesystem::path& file, const TraceWriteOptions& options,
                                std::string* error) {
  OutputFolder folder;
  std::string why;
  if (!folder.OpenExisting(file.parent_path(), &why)) {
    if (error) *error = "cannot write " + file.string() + ": " + why;
    return false;
  }
  return Open(folder, file.filename().string(), options, error);
}

// Sets up the stream for the moments and, last of all, the sections that write to it. Event,
// Snapshot, SetMomentSink, End and digest use sections_ without a test, so they may be called only
// after this has returned true.
bool StoryboardFileWriter::Open(const OutputFolder& folder, const std::string& name, const TraceWriteOptions& options,
                                std::string* error) {
  out_ = folder;
  name_ = name;
  folder_ = std::make_unique<TempFolder>();
  if (!folder_->Create(folder, error)) {
    folder_.reset();
    return false;
  }
  // Reached through the temporary folder's descriptor, wherever its path now leads.
  sectionsFile_ = folder_->folder().Reach("sections");
  sectionsOut_.open(sectionsFile_, std::ios::binary | std::ios::trunc);
  if (!sectionsOut_) {
    // Names the folder's ordinary path, which a reader can recognise, not the one used to open the
    // file.
    if (error) *error = "cannot write " + (folder_->path() / "sections").string();
    RemoveTemporaries();
    return false;
  }
  sections_ = std::make_unique<StoryboardSections>(sectionsOut_, options);
  return true;
}

// Puts the page together in a temporary file and then lets it replace the real one, so a failure
// on the way leaves an earlier report as it was. The temporaries are removed whatever the result.
// The head is written now because it needs the finished digest.
bool StoryboardFileWriter::Commit(const ReportHeader& header, const RunResult& result, std::string* error) {
  // Ends the moments only if the caller has not done so already to make the PDF.
  if (!ended_) End(result.virtualTime);
  // Closing writes out what is still buffered. Stream errors persist, so the test below catches
  // this write and any that failed earlier in the run.
  sectionsOut_.close();
  const std::filesystem::path file = out_.path() / name_;
  // If the moments could not be written, the page is not even created.
  bool written = !sectionsOut_.fail() && page_.Create(out_, name_, error);
  if (written) {
    std::ifstream in(sectionsFile_, std::ios::binary);
    std::ostream& page = page_.out();
    page << StoryboardHead(header, result, sections_->digest());
    // An empty stream buffer would set failbit on the page.
    if (in.peek() != std::ifstream::traits_type::eof()) page << in.rdbuf();
    page << StoryboardFoot();
    written = !page.fail();
  }
  if (!written) {
    // Keeps a more exact message that creating the page may have left, and fills in a general one
    // only when there is none.
    if (error && error->empty()) *error = "cannot write " + file.string();
    RemoveTemporaries();
    return false;
  }
  const bool replaced = page_.Commit(error);
  RemoveTemporaries();
  return replaced;
}

}  // namespace ovrelt::simtool
