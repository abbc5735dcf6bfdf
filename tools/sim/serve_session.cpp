/*
 * Keeps one simulated world on virtual time and turns each action on it into a scenario event that
 * can be played again. The constructor hangs a sink on the world's trace that feeds the page's
 * lines and the trace file, then puts the start's events on the world's clock. Actions and time
 * run through Guarded, which ends the session when a call takes too long or is interrupted. clean_
 * tells whether code has already run at the current instant; if so, Settle moves on, so that each
 * recorded action has a time of its own. Apart from Interrupt, callers must take turns, as nothing
 * here locks.
 */
#include "tools/sim/serve_session.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "backends/portable/variant_json.h"
#include "backends/sim/sim_world.h"
#include "tools/scenario/definitions_file.h"
#include "tools/scenario/language_texts.h"
#include "tools/scenario/login_keys.h"
#include "tools/scenario/report_words.h"
#include "tools/sim/snapshot.h"
#include "tools/scenario/temp_file.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

// As `run`: shorter login keys are not hidden.

constexpr const char* kTraceFileName = "trace.jsonl";

// World events kept in memory; the page's lines are kept apart.
constexpr std::size_t kTraceWindow = 1024;

// A lone "/" stays as it is, since an empty text would no longer name the root.
std::string WithoutTrailingSlash(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// A trace line in the report's plain words, and the routine lines the report only counts in words of
// the page's own.
nlohmann::json LineWords(const sim::TraceEvent& e, const TraceWriteOptions& output) {
  EventWords words;
  if (e.ev == "tick") {
    words = {"The control's timer ticks: it reads the line's values", Actor::Control};
  } else if (e.ev == kIdleKind) {
    // An idle line stands for many folded ticks: with ticks 12 it reads "12 ticks until ... read
    // the same values". Without a "last" field the line's own time is taken as the end of the idle
    // stretch.
    const auto ticks = e.fields.value("ticks", std::int64_t{0});
    words = {std::to_string(ticks) + (ticks == 1 ? " tick" : " ticks") + " until " +
                 Seconds(e.fields.value("last", e.t)) + " read the same values: nothing changed",
             Actor::Control};
  } else if (e.ev == "snapshot") {
    words = {"Snapshot \u201C" + Clean(e.fields.value("name", std::string()), output) + "\u201D", Actor::Control};
  } else {
    words = WordsOf(e, output);
  }
  return {{"text", words.text}, {"actor", ActorClass(words.actor)}, {"problem", words.problem}};
}

// A scenario's event as the page's trace shows it, before the line at `before`.
nlohmann::json ActionWords(std::size_t before, const sim::TraceEvent& e, const TraceWriteOptions& output) {
  // `before` counts from the start of the trace, dropped lines included, so it stays valid when
  // old lines are let go.
  return {{"before", before}, {"t", e.t}, {"words", LineWords(e, output)}};
}

// An event refused in the words of the session: it happens now and is one action, so the scenario
// reader's place ("event: events[0].press") is only the action's name.
std::string SessionWords(const std::string& readerMessage) {
  // The longest places come first, as "event: " is a prefix of the other two and would leave
  // "events[0]." standing. "event: events[0].press: x" becomes "press: x", and "event: events[0]:
  // x" becomes "x".
  for (const char* place : {"event: events[0].", "event: events[0]: ", "event: "})
    if (readerMessage.rfind(place, 0) == 0) return readerMessage.substr(std::char_traits<char>::length(place));
  return readerMessage;
}

// The keys a press names, as the operator knows them.
void CheckPress(const nlohmann::json& key) {
  // The names must match to the letter. A value that is no string is quoted as JSON, so 5 gives
  // "press: 5 is no key of the panel".
  if (key.is_string() && (key == "SchrittOkKey" || key == "SchrittFunkKey")) return;
  throw InputError("press: " + (key.is_string() ? "\"" + key.get<std::string>() + "\"" : key.dump()) +
                   " is no key of the panel: expected \"SchrittOkKey\" (the OK key) or \"SchrittFunkKey\" (the "
                   "function key)");
}

// Accepts 1 to 100 characters with no separator and no leading dot, so a name can neither leave
// the output folder nor be "." or "..": "a.b.json" passes, "a/b" and "../a" do not. The cast
// matters because isalnum is undefined for negative char values.
bool PlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

}  // namespace

ServeSession::ServeSession(const Scenario& start, nlohmann::ordered_json startJson, std::filesystem::path outDir,
                           RunHooks hooks)
    : startJson_(std::move(startJson)), hooks_(std::move(hooks)), start_(start),
      outDir_(std::filesystem::absolute(outDir).lexically_normal()) {
  // Both paths are made absolute and normal before one is expressed from the other, as
  // lexically_relative compares only their text.
  fileArea_ = std::filesystem::absolute(start_.fileArea).lexically_normal();
  std::string error;
  if (!out_.Open(outDir_, &error)) throw OutputError(error);

  // The saved scenario lies in the output folder, so it names the file area from there; the live trace
  // names it the same way, so that the replay's trace is the same text.
  fileAreaSaved_ = WithoutTrailingSlash(fileArea_.lexically_relative(outDir_).generic_string());
  // With no relative way between the two, as with different roots, lexically_relative gives an
  // empty path and the absolute one is saved instead. Otherwise /work/area seen from
  // /work/out/serve becomes "../../area".
  if (fileAreaSaved_.empty()) fileAreaSaved_ = fileArea_.generic_string();
  output_.fileAreaFull = WithoutTrailingSlash(fileArea_.string());
  output_.fileAreaShown = fileAreaSaved_;
  definitions_ = ReadDefinitions(fileArea_ / "MaterialChange" / "MaterialChange.dat");
  output_.secrets = HiddenLoginKeys(definitions_);
  // Used for what the page gets outside the trace: login keys are hidden there, but the file
  // area's path is not rewritten.
  secretsOnly_.secrets = output_.secrets;

  stage_ =
      std::make_unique<Stage>(start_, fileArea_, LoadLanguageTexts(fileArea_, start_.language).texts, out_, hooks_);
  sim::Trace& trace = stage_->world().trace;
  // Lines as `run` writes them: each once it is settled, as a burst of keys is counted up until then.
  folder_.SetSink([this](const sim::TraceEvent& e) {
    nlohmann::ordered_json line = TraceLine(e, output_);
    // A null line is one the trace file does not hold. The scenario's own events among them are
    // kept apart with the number of the next settled line as their place, and are capped like the
    // lines.
    if (line.is_null()) {
      if (e.ev == "scenario") actions_.push_back(ActionWords(TraceSize(), e, output_));
      if (actions_.size() > kServeTraceLines) actions_.pop_front();
      return;
    }
    lines_.push_back({std::move(line), LineWords(e, output_)});
    // omitted_ grows with each line dropped, so omitted_ plus the lines kept remains the number of
    // lines settled so far.
    if (lines_.size() > kServeTraceLines) {
      lines_.pop_front();
      ++omitted_;
    }
  });
  if (!traceFile_.Open(out_, kTraceFileName, output_, &error)) throw OutputError(error);
  // The count lets TraceLines tell whether the trace still holds an event that has not come
  // through here. The file writer gets the raw event, not the folded line, so the page's limit on
  // lines does not shorten the file.
  trace.SetSink([this](const sim::TraceEvent& e) {
    ++settledEvents_;
    folder_.Add(e);
    traceFile_.Write(e);
  });
  trace.SetWindow(kTraceWindow);
  // Names are kept once each, in the order first seen; Variables reads the values from the world
  // when asked.
  for (const auto& [name, value] : start_.variables) {
    (void)value;
    if (std::find(variableNames_.begin(), variableNames_.end(), name) == variableNames_.end())
      variableNames_.push_back(name);
  }
  // These keys are also the filter in Note: a property not listed here is not kept for the page.
  host_ = {{"start", nullptr}, {"HandOkErlaubt", nullptr}, {"BackColor", nullptr}, {"AktuelleMaschine", nullptr}};
  stage_->Start();
  // The callbacks hold references into start_.events, so that list must not change while the
  // session lives. Note runs first, so the page's view has the event even when performing it ends
  // the session.
  for (const auto& event : start_.events)
    stage_->world().clock.ScheduleAt(event.at, [this, &event] {
      Note(event);
      stage_->Perform(event);
    });
}

void ServeSession::Note(const ScenarioEvent& event) {
  if (const auto* vars = std::get_if<VariablesAction>(&event.action))
    for (const auto& [name, value] : vars->values) {
      (void)value;
      // An event that sets a known variable again leaves the name at its first place.
      if (std::find(variableNames_.begin(), variableNames_.end(), name) == variableNames_.end())
        variableNames_.push_back(name);
    }
  if (const auto* set = std::get_if<SetAction>(&event.action))
    for (const auto& p : set->properties)
      if (host_.contains(p.name)) host_[p.name] = p.value;  // KopfzeileGedrueckt's value means nothing
}

ServeSession::~ServeSession() {
  // The stage is the last member and so is destroyed first; without this, what the world traces
  // while it is torn down would still reach the kept lines and the trace file.
  if (stage_) stage_->world().trace.SetSink(nullptr);
}

// Keys are hidden before the text is shortened, as a key cut in two might no longer be recognised.
std::string ServeSession::Shown(const std::string& text) const { return Shortened(Clean(text, secretsOnly_)); }

std::int64_t ServeSession::Now() const { return stage_->world().clock.Now(); }
bool ServeSession::Alive() const { return stage_->alive(); }

template <class F>
void ServeSession::Guarded(std::int64_t from, F&& f) {
  // A guard inside a guard adds no deadline: the outer one goes on counting from its own start.
  // End relies on its Settle having left its guard before it opens another.
  if (guards_ > 0) return f();
  sim::SimClock& clock = stage_->world().clock;
  // Every poll of the control's looks at the deadline and at an interruption since the call began.
  const std::uint64_t interruptsBefore = interrupts_;
  // Counted in virtual time: from 1000 with endWaitMs 5000, a poll at 6000 or later throws
  // StillInCall out of the control's wait.
  const std::int64_t deadline = from + start_.endWaitMs;
  clock.SetDeadline(0, [this, &clock, interruptsBefore, deadline] {
    if (clock.Now() >= deadline || interrupts_ != interruptsBefore) throw StillInCall{};
  });
  ++guards_;
  // However `f` ends, its deadline goes with it: no later wait may meet it outside a guard.
  struct Scope {
    ServeSession& session;
    sim::SimClock& clock;
    ~Scope() {
      --session.guards_;
      clock.ClearDeadline();
    }
  } scope{*this, clock};
  try {
    f();
  } catch (const StillInCall&) {
    // The control cannot be reached any more: the session ends here, its trace as far as it got.
    endedAt_ = Now();
    // The count is compared with the one taken at the start of this guard, so an Interrupt made
    // before it does not end the call.
    endedByInterrupt_ = interrupts_ != interruptsBefore;
    CommitTrace();
    const std::string trace = (outDir_ / kTraceFileName).string();
    if (endedByInterrupt_)
      throw InputError("serve was stopped while the control was inside a call, at " + std::to_string(*endedAt_) +
                       " ms: the session has ended there, its trace is in " + trace);
    throw InputError("the control was still inside a call " + std::to_string(start_.endWaitMs) + " ms after " +
                     std::to_string(from) + " ms (a wait without end time?): the session has ended, its trace is in " +
                     trace);
  }
}

void ServeSession::CommitTrace() {
  // The trace may still hold its newest event back. Settling passes it through the sink, so it
  // must come before the commit or the file would lack it.
  stage_->world().trace.Settle();
  std::string error;
  if (!traceFile_.Commit(&error)) throw OutputError(error);
}

// Leaves the clock at a moment at which nothing has run yet. From 100, a target of 150 plays all
// that is due up to 149 and then sleeps the last millisecond.
void ServeSession::AdvanceTo(std::int64_t at) {
  sim::SimClock& clock = stage_->world().clock;
  // At a clean instant a target of now is already met. Otherwise the target is at least the next
  // millisecond, which is how Settle gets from 100 to 101.
  if (clean_ && at <= clock.Now()) return;
  at = std::max(at, clock.Now() + 1);
  // A wait may carry the clock past `at`, for endWaitMs at most.
  Guarded(at, [&] {
    for (;;) {
      // Everything due before `at`; a wait inside may carry the clock past it, then the target moves on.
      clock.FastForwardTo(at - 1);
      if (clock.Now() < at) {
        clock.Sleep(static_cast<Long>(at - clock.Now()));
        break;
      }
      // If a wait met on the way to 150 carries the clock to 180, code has run at 180, so the next
      // try aims at 181.
      at = clock.Now() + 1;
    }
  });
  // Reached only when the guard did not throw; a session ended in a call stays unclean.
  clean_ = true;
}

void ServeSession::Settle() {
  if (!clean_) AdvanceTo(Now() + 1);
}

std::filesystem::path ServeSession::End() {
  const std::filesystem::path file = outDir_ / kTraceFileName;
  // Also covers a session that Guarded ended: its trace was committed there.
  if (endedAt_) return file;
  // As `run` at `until`: everything due up to now has run, then the container closes.
  Settle();
  sim::SimWorld& w = stage_->world();
  Guarded(Now(), [&] {
    // The end time is taken before the closing calls, so a wait while the control terminates does
    // not move it.
    const std::int64_t at = Now();
    w.clock.FastForwardTo(at);
    stage_->End();
    endedAt_ = at;
  });
  CommitTrace();
  return file;
}

void ServeSession::Advance(std::int64_t ms) {
  if (endedAt_) throw InputError("advance: the session has ended");
  // Zero or less is accepted and does nothing, but on an ended session even that is refused above.
  if (ms <= 0) return;
  AdvanceTo(Now() + ms);
}

void ServeSession::Perform(const nlohmann::json& event) {
  if (!event.is_object())
    throw InputError("expected an event: an object with one action, such as {\"press\": \"SchrittOkKey\"}");
  // Only names the action in messages; whether the event is valid is left to the scenario reader
  // further down.
  std::string action = "event";
  for (const char* name : {"set", "call", "variables", "press", "fail", "snapshot", "desktop", "destroy"})
    if (event.contains(name)) action = name;
  if (endedAt_) throw InputError(action + ": the session has ended, nothing more can be done");
  if (event.contains("at")) throw InputError("at: an event of the session happens now: leave out \"at\"");
  if (event.contains("press")) CheckPress(event["press"]);
  // The 0 is a placeholder that satisfies the reader and keeps "at" the first key; the real time
  // is known only after settling.
  nlohmann::ordered_json recorded = {{"at", 0}};
  for (const auto& [key, value] : event.items()) recorded[key] = value;
  // The event goes through the same reader as a scenario file, wrapped as the one event of a small
  // document. What is refused here has neither moved the clock nor been recorded.
  nlohmann::ordered_json doc = {{"fileArea", fileArea_.string()}, {"events", nlohmann::ordered_json::array({recorded})}};
  ScenarioEvent e;
  try {
    e = ParseScenario(doc.dump(), "event", "/", sim::SimText::Known).events.at(0);
  } catch (const InputError& error) {
    throw InputError(SessionWords(error.what()));
  }
  // Two actions in a row get different times: the first at 100 makes that instant unclean, so the
  // second settles to 101. If settling ends the session, its exception leaves here and the action
  // is not recorded.
  Settle();
  recorded["at"] = e.at = Now();
  // Checked after settling, since an event played while the clock moved may have destroyed the
  // control.
  const bool needsControl = std::holds_alternative<SetAction>(e.action) ||
                            std::holds_alternative<CallAction>(e.action) ||
                            std::holds_alternative<PressAction>(e.action) ||
                            std::holds_alternative<DestroyAction>(e.action);
  if (needsControl && !Alive())
    throw InputError(action + ": the control is destroyed: " +
                     (std::holds_alternative<PressAction>(e.action) ? "its keys can no longer be pressed"
                                                                    : "the host can no longer reach it"));
  if (const auto* desktop = std::get_if<DesktopAction>(&e.action)) CheckDesktopTarget(*desktop);
  e.index = recorded_.size();
  // Recorded before it is performed, so an action whose call never comes back is still in the
  // saved scenario.
  recorded_.push_back(std::move(recorded));
  clean_ = false;
  Note(e);
  Guarded(e.at, [&] { stage_->Perform(e); });
}

std::vector<nlohmann::ordered_json> ServeSession::TraceLines(std::size_t from, std::vector<nlohmann::json>* words,
                                                             std::vector<nlohmann::json>* actions) const {
  // `from` equal to TraceSize() is allowed and gives only the lines not yet settled.
  if (from > TraceSize()) return {};
  const std::size_t first = std::max(from, omitted_);
  std::vector<nlohmann::ordered_json> out;
  for (auto it = lines_.begin() + static_cast<std::ptrdiff_t>(first - omitted_); it != lines_.end(); ++it) {
    out.push_back(it->line);
    if (words) words->push_back(it->words);
  }
  if (actions)
    for (const auto& a : actions_)
      if (a["before"].get<std::size_t>() >= first) actions->push_back(a);
  // What the trace would hold if it ended now: the ticks held back and the newest event as it stands. The
  // page asks for these again from TraceSize() on.
  TraceFolder now = folder_;
  // The copy gets a sink of its own, so finishing it leaves folder_ and the settled lines
  // untouched and the method can be const.
  now.SetSink([&](const sim::TraceEvent& e) {
    nlohmann::ordered_json line = TraceLine(e, output_);
    if (line.is_null()) {
      // first plus the lines given so far is the number the next line will have, the same count
      // ActionWords uses for settled events.
      if (actions && e.ev == "scenario") actions->push_back(ActionWords(first + out.size(), e, output_));
      return;
    }
    out.push_back(std::move(line));
    if (words) words->push_back(LineWords(e, output_));
  });
  const sim::Trace& trace = stage_->world().trace;
  // The trace counts more events than the sink has seen while the newest is still held back; that
  // one is added to the copy as it stands.
  if (trace.size() > settledEvents_ && !trace.events().empty()) now.Add(trace.events().back());
  now.Finish();
  return out;
}

nlohmann::json ServeSession::Panel() {
  return Alive() ? CleanJson(PanelJson(stage_->panel()), secretsOnly_) : nlohmann::json(nullptr);
}

nlohmann::ordered_json ServeSession::Variables() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& name : variableNames_) {
    // A name without a value now is listed as null rather than left out.
    auto now = stage_->world().variables.Get(name);
    out[name] = now ? portable::ToJson(*now) : nlohmann::json(nullptr);
  }
  return CleanJson(out, secretsOnly_);
}

nlohmann::ordered_json ServeSession::Host() const { return host_; }

std::string ServeSession::AreaName() const {
  // A path ending in a slash has an empty file name, so "/data/area/" takes its name from the
  // parent path: "area".
  const std::filesystem::path named = fileArea_.has_filename() ? fileArea_ : fileArea_.parent_path();
  return named.filename().string();
}

std::string ServeSession::PanelPng(std::string* error) {
  if (!Alive()) {
    if (error) *error = "the control is destroyed";
    return {};
  }
  if (!hooks_.render) {
    if (error) *error = "no renderer";
    return {};
  }
  TempFolder folder;
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (ec || !folder.Create(tmp, error)) {
    if (error && error->empty()) *error = "no temporary folder for the picture";
    return {};
  }
  const std::filesystem::path png = folder.folder().Reach("panel.png");
  std::string bytes;
  // The renderer writes to a path, so the picture takes the way over a file and is read back as
  // binary. When rendering fails the bytes stay empty.
  if (hooks_.render(stage_->panel(), start_.screen.twipsPerPixel, png.string(), error)) {
    std::ifstream in(png, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return bytes;
}

void ServeSession::Record(bool on) {
  if (endedAt_) throw InputError("record: the session has ended");
  if (on) {
    // Perform records while stopped as well, so dropping the stop is enough to bring back what was
    // done in between.
    stopped_.reset();
    return;
  }
  // A second stop keeps the first one's instant.
  if (stopped_) return;
  Settle();
  // After settling to 101 the last instant fully played is 100; that time and the number of
  // actions so far fix what Save writes.
  stopped_ = Stop{Now() - 1, recorded_.size()};
}

nlohmann::ordered_json ServeSession::Recorded() {
  std::int64_t until;
  std::size_t recordedCount = recorded_.size();
  // A stop counts before the end: a session stopped and then ended is still saved up to the stop.
  if (stopped_) {
    until = stopped_->until;
    recordedCount = stopped_->recorded;
  } else if (endedAt_) {
    // End has played what was due at this time itself, so nothing is subtracted here.
    until = *endedAt_;
  } else {
    Settle();
    until = Now() - 1;  // everything due before now has run, nothing due now
  }
  nlohmann::ordered_json doc = startJson_;
  doc["fileArea"] = fileAreaSaved_;
  // Taken out and set again at the end, so that in the ordered document "until" follows the
  // events.
  doc.erase("until");
  // The start's events that have run, then at each time the recorded ones first: in the session they
  // came before anything else due at their time.
  std::vector<std::pair<std::int64_t, nlohmann::ordered_json>> startEvents;
  if (startJson_.contains("events"))
    for (const auto& e : start_.events)
      if (e.at <= until) startEvents.emplace_back(e.at, startJson_["events"][e.index]);
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  std::size_t s = 0;
  // With start events at 0, 500 and 800 and recorded ones at 500 and 620, the order is start 0,
  // recorded 500, start 500, recorded 620, start 800. The strict comparison puts the recorded one
  // first at 500.
  for (std::size_t i = 0; i < recordedCount; ++i) {
    const auto& r = recorded_[i];
    const std::int64_t at = r["at"].get<std::int64_t>();
    while (s < startEvents.size() && startEvents[s].first < at) events.push_back(startEvents[s++].second);
    events.push_back(r);
  }
  while (s < startEvents.size()) events.push_back(startEvents[s++].second);
  doc["events"] = events;
  doc["until"] = std::max<std::int64_t>(until, 0);
  return CleanJson(doc, secretsOnly_);
}

// What is only done to nothing is refused rather than recorded: the page offers what is there.
void ServeSession::CheckDesktopTarget(const DesktopAction& action) {
  sim::SimWorld& w = stage_->world();
  // One running process of that name is enough; those already ended do not count.
  if (action.end) {
    for (const auto& p : w.processes.StartedProcesses())
      if (p.program == action.target && !w.processes.Ended(p.process)) return;
    throw InputError("desktop: end: no program \"" + action.target + "\" is running");
  }
  // The host's window is passed over first, so another window with the same title can still be
  // closed.
  for (Long handle : w.desktop.ZOrder())
    if (handle != stage_->hostWindow() && w.desktop.TitleOf(handle) == action.target) return;
  if (w.desktop.TitleOf(stage_->hostWindow()) == action.target)
    throw InputError("desktop: close: the host's window closes only with the host");
  throw InputError("desktop: close: no window \"" + action.target + "\" is open");
}

nlohmann::ordered_json ServeSession::Desktop() {
  sim::SimWorld& w = stage_->world();
  nlohmann::ordered_json windows = nlohmann::ordered_json::array();
  for (Long handle : w.desktop.ZOrder()) {
    const sim::SimWindow* window = w.desktop.Find(handle);
    // A handle for which the desktop finds no window is left out of the list.
    if (!window) continue;
    windows.push_back({{"handle", handle},
                       {"title", window->title},
                       {"host", handle == stage_->hostWindow()},
                       {"foreground", handle == w.desktop.foreground()},
                       {"minimized", window->minimized}});
  }
  nlohmann::ordered_json programs = nlohmann::ordered_json::array();
  for (const auto& p : w.processes.StartedProcesses())
    programs.push_back({{"process", p.process},
                        {"program", p.program},
                        {"cmdline", p.commandLine},
                        {"startedAt", p.startedAt},
                        {"ended", w.processes.Ended(p.process)}});
  return CleanJson(nlohmann::ordered_json{{"windows", windows}, {"programs", programs}}, secretsOnly_);
}

nlohmann::ordered_json ServeSession::Lookup(int machine, int step, int function) const {
  nlohmann::ordered_json out = {{"machine", machine}, {"designation", nullptr}, {"stepKey", nullptr},
                                {"stepText", nullptr}, {"section", nullptr}, {"definition", nullptr}};
  auto name = stage_->world().variables.Get("parameter<.maschinenbez_" + std::to_string(machine) + ">");
  nlohmann::json designation = name ? portable::ToJson(*name) : nlohmann::json(nullptr);
  // Both keys are built from the machine's name, so without one all the fields but the number stay
  // null.
  if (!designation.is_string() || designation.get<std::string>().empty()) return CleanJson(out, secretsOnly_);
  const std::string d = designation.get<std::string>();
  out["designation"] = d;
  if (step > 0) {
    // Machine 1 named "M1" at step 4 gives "@MaterialChange.M1.4". The key is returned even when
    // no text exists for it, so the page can show what was looked for.
    const std::string key = "@MaterialChange." + d + "." + std::to_string(step);
    out["stepKey"] = key;
    const auto& texts = stage_->world().texts;
    if (auto it = texts.find(key); it != texts.end()) out["stepText"] = it->second;
  }
  if (function > 0) {
    // "M1" with function 2 gives "M1_Function_2"; the first section of that name is taken, and
    // "definition" stays null when there is none.
    const std::string section = d + "_Function_" + std::to_string(function);
    out["section"] = section;
    for (const auto& s : definitions_.sections) {
      if (!SameName(s.name, section)) continue;
      nlohmann::ordered_json entries = nlohmann::ordered_json::array();
      for (const auto& e : s.entries)
        if (s.Find(e.key) == &e) entries.push_back({{"key", e.key}, {"value", e.value}});
      out["definition"] = entries;
      break;
    }
  }
  return CleanJson(out, secretsOnly_);
}

std::filesystem::path ServeSession::Save(const std::string& name) {
  if (!PlainFileName(name)) throw InputError("save: expected a plain file name of letters, digits, '-', '_' and '.'");
  // The session's own outputs are never replaced by a save, nor a save by them (compared without case,
  // as some file systems do).
  const std::string folded = Folded(name);
  // Compared in folded form, so "Trace.JSONL" is refused as well; the next check likewise stops
  // "a.PNG".
  if (folded == kTraceFileName)
    throw InputError("save: " + std::string(kTraceFileName) + " is the session's own trace: choose another name");
  if (folded.size() >= 4 && folded.compare(folded.size() - 4, 4, ".png") == 0)
    throw InputError("save: a name ending in .png is the session's, for its snapshots' pictures: choose another name");
  std::string error;
  // If Recorded has to settle the clock and that ends the session, its exception leaves before
  // anything is written.
  if (!WriteWholeFile(out_, name, Recorded().dump(2) + "\n", &error)) throw OutputError(error);
  return outDir_ / name;
}

nlohmann::ordered_json DefaultStartScenario(const std::string& fileArea) {
  // The ordered type keeps the keys as written, HandOkErlaubt before start in the one event at 0.
  // A further machine needs its own maschinenbez_ entry besides the higher count, as Lookup takes
  // the name from there.
  return {{"fileArea", fileArea},
          {"language", "en"},
          {"screen", {{"widthPixels", 1280}, {"heightPixels", 1024}, {"twipsPerPixel", 15}}},
          {"variables",
           {{"parameter<.maschinenanzahl>", 3},
            {"parameter<.maschinenbez_1>", "M1"},
            {"parameter<.maschinenbez_2>", "M2"},
            {"parameter<.maschinenbez_3>", "M3"},
            {"parameter<.aufloesung>", 1280},
            {"Ch-1.param_client<.arabisch>", false},
            {"Ch1.T_zyk_linie<.mw_schritt_am>", 0},
            {"Ch1.T_zyk_linie<.mw_handein>", 0},
            {"Ch1.T_zyk_linie<.mw_schritt_customer>", 0},
            {"Ch1.T_zyk_linie<.mw_funktion>", 0},
            {"Ch1.T_zyk_linie<.mw_handein2>", 0},
            {"Ch1.M1_T_zyk_allge<.mM1_mw_visubits>", 0},
            {"Ch1.M2_T_zyk_allge<.mM2_mw_visubits>", 0},
            {"Ch1.M3_T_zyk_allge<.mM3_mw_visubits>", 0}}},
          {"events", nlohmann::ordered_json::array({{{"at", 0}, {"set", {{"HandOkErlaubt", true}, {"start", true}}}}})}};
}

}  // namespace ovrelt::simtool
