#include "tools/sim/runner.h"

#include <memory>
#include <new>
#include <stdexcept>

#include "backends/portable/variant_json.h"
#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/runtime_error.h"
#include "tools/scenario/definitions_file.h"
#include "tools/scenario/language_texts.h"
#include "tools/sim/snapshot.h"

namespace ovrelt::simtool {
namespace {

// Login keys shorter than this are not hidden: hiding every "a" would make the trace unreadable, and a
// key that short protects nothing anyway.

// Events a run keeps in memory (at least; at most twice as many): the trace goes out as it is made, and a
// window this small stays in the cache, where a large one costs a long run a third of its time.
constexpr std::size_t kTraceWindow = 16;
// The host's reports and the message boxes shown, kept likewise.
constexpr std::size_t kKeptRecords = 1024;

nlohmann::json VariantsJson(const std::vector<std::pair<std::string, Variant>>& values) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, value] : values) out[name] = portable::ToJson(value);
  return out;
}

}  // namespace

// The container: every call into the control and every message to it passes here, so that nothing the
// control throws reaches further (it becomes a hostError event) and its destruction waits until no call
// of it is on the stack any more.
class Container : public PanelEvents {
 public:
  Container(sim::SimWorld& world, sim::SimPanelFactory& panel, PanelFactory& parts)
      : world_(world), panel_(panel), parts_(parts) {}
  ~Container() override { panel_.SetEventSink(nullptr); }

  // As the Windows control's container: the instance is kept whatever its initialisation meets.
  void Create() {
    Enter("UserControl_Initialize", [&] {
      control_ = std::make_unique<Schrittleiste>(world_.module(), parts_, Schrittleiste::InitializeLater{});
    });
    // The control registered itself; its messages come through here instead.
    panel_.SetEventSink(this);
    if (control_) Enter("UserControl_Initialize", [&] { control_->UserControl_Initialize(); });
  }

  // The container's destruction: terminate now, free once the outermost call into the control has returned.
  void Destroy() {
    if (!control_ || destroying_) return;
    destroying_ = true;
    Enter("UserControl_Terminate", [&] { control_->UserControl_Terminate(); });
    if (depth_ == 0)
      Free();
    else
      freePending_ = true;
  }

  template <class F>
  void Call(const char* during, F&& f) {
    // A destroyed control's window gets no more messages.
    if (!control_ || destroying_) return;
    Enter(during, [&] { f(*control_); });
  }

  void Timer_Timer() override {
    Call("Timer_Timer", [](Schrittleiste& s) { s.Timer_Timer(); });
  }
  void SchrittOkKey_MouseUp() override {
    Call("SchrittOkKey_MouseUp", [](Schrittleiste& s) { s.SchrittOkKey_MouseUp(); });
  }
  void SchrittFunkKey_MouseUp() override {
    Call("SchrittFunkKey_MouseUp", [](Schrittleiste& s) { s.SchrittFunkKey_MouseUp(); });
  }

  bool alive() const { return control_ && !destroying_; }

 private:
  template <class F>
  void Enter(const char* during, F&& f) {
    ++depth_;
    try {
      f();
    } catch (const std::bad_alloc&) {
      // The control had its chance to report it; what escapes is the simulator's own end.
      --depth_;
      throw;
    } catch (const StillInCall&) {
      --depth_;
      throw;
    } catch (const ReportFailure& e) {
      HostError(during, &e.cause, e.what());
    } catch (const RuntimeError& e) {
      HostError(during, &e, e.what());
    } catch (const std::exception& e) {
      HostError(during, nullptr, e.what());
    } catch (...) {
      HostError(during, nullptr, "unknown exception");
    }
    --depth_;
    if (depth_ == 0 && freePending_) Free();
  }

  void Free() {
    freePending_ = false;
    control_.reset();  // it detaches itself from the panel: no message reaches it any more
    // The container's window goes, and its timer with it.
    panel_.timer().SetEnabled(False);
  }

  void HostError(const char* during, const RuntimeError* e, const std::string& what) {
    nlohmann::json fields = {{"during", during}};
    if (e) {
      fields["number"] = e->number;
      fields["description"] = e->description;
      fields["source"] = e->source;
    } else {
      fields["description"] = what;
    }
    world_.trace.Add("hostError", fields);
  }

  sim::SimWorld& world_;
  sim::SimPanelFactory& panel_;
  PanelFactory& parts_;  // what the control is given: the panel, or a layer in front of it
  std::unique_ptr<Schrittleiste> control_;
  int depth_ = 0;
  bool destroying_ = false;
  bool freePending_ = false;
};

Stage::Stage(const Scenario& scenario, const std::filesystem::path& fileArea,
             const std::map<std::string, std::string>& languageTexts, OutputFolder out, const RunHooks& hooks)
    : scenario_(scenario), out_(std::move(out)), hooks_(hooks) {
  world_ = std::make_unique<sim::SimWorld>(fileArea);
  sim::SimWorld& w = *world_;
  w.screen.widthPixels = scenario_.screen.widthPixels;
  w.screen.heightPixels = scenario_.screen.heightPixels;
  w.screen.twipsPerPixel = scenario_.screen.twipsPerPixel;
  w.texts = languageTexts;
  for (const auto& [key, text] : scenario_.texts) w.texts[key] = text;
  if (hooks_.measure) w.measure = hooks_.measure;
  if (hooks_.decoder) w.pictures.SetDecoder(hooks_.decoder);
  w.processes.programs = scenario_.programs;
  w.text.SetCodePage(scenario_.codePage);
  w.text.SetOemCodePage(scenario_.oemCodePage);
  for (const auto& [name, value] : scenario_.variables) w.variables.Set(name, value);
}

Stage::~Stage() {
  container_.reset();
  panel_.reset();
  world_.reset();
}

void Stage::Start() {
  sim::SimWorld& w = *world_;
  if (hooks_.configure) hooks_.configure(w);
  hostWindow_ = w.OpenHostWindow("DCWINDOW");
  for (const auto& wanted : scenario_.windows) {
    sim::SimWindow window;
    window.title = wanted.title;
    window.rect = wanted.rect;
    window.hostThread = true;  // as winhost's own windows are
    Long handle = w.desktop.Open(window);
    if (wanted.active) w.desktop.Activate(handle);
  }

  panel_ = w.NewPanel();
  container_ = std::make_unique<Container>(w, *panel_, hooks_.interposePanel ? hooks_.interposePanel(*panel_) : *panel_);
  container_->Create();
}

bool Stage::alive() const { return container_ && container_->alive(); }

void Stage::End() {
  if (container_) container_->Destroy();
}

void Stage::Mark(const ScenarioEvent& e, nlohmann::json detail) {
  world_->trace.Add("scenario",
                    {{"index", e.index}, {"action", ActionName(e.action)}, {"detail", std::move(detail)}});
}

void Stage::Perform(const ScenarioEvent& e) {
  sim::SimWorld& w = *world_;
  if (const auto* set = std::get_if<SetAction>(&e.action)) {
    for (const auto& p : set->properties) {
      Mark(e, {{p.name, p.value}});
      const Long v = p.value;
      if (p.name == "start")
        container_->Call("start", [v](Schrittleiste& s) { s.start(static_cast<Boolean>(v)); });
      else if (p.name == "AktuelleMaschine")
        container_->Call("AktuelleMaschine", [v](Schrittleiste& s) { s.AktuelleMaschine(static_cast<Integer>(v)); });
      else if (p.name == "BackColor")
        container_->Call("BackColor", [v](Schrittleiste& s) { s.BackColor(v); });
      else if (p.name == "HandOkErlaubt")
        container_->Call("HandOkErlaubt", [v](Schrittleiste& s) { s.HandOkErlaubt(static_cast<Boolean>(v)); });
      else
        container_->Call("KopfzeileGedrueckt",
                         [v](Schrittleiste& s) { s.KopfzeileGedrueckt(static_cast<Boolean>(v)); });
    }
  } else if (const auto* call = std::get_if<CallAction>(&e.action)) {
    if (call->method == "WerteLesen") {
      Mark(e, call->method);
      container_->Call("WerteLesen", [](Schrittleiste& s) { s.WerteLesen(); });
    } else {
      Mark(e, {{call->method, call->text}});
      std::string text = call->text;
      container_->Call("SchrittTextAnzeigen", [&text](Schrittleiste& s) { s.SchrittTextAnzeigen(text); });
    }
  } else if (const auto* vars = std::get_if<VariablesAction>(&e.action)) {
    Mark(e, VariantsJson(vars->values));
    for (const auto& [name, value] : vars->values) w.variables.Set(name, value);
  } else if (const auto* press = std::get_if<PressAction>(&e.action)) {
    // A hidden key cannot be pressed: the operator's mouse meets whatever is shown where it would stand.
    bool hidden = false;
    try {
      hidden = panel_->key(press->key).visible == False;
    } catch (const std::out_of_range&) {
    }
    if (hidden)
      w.trace.Add("press", {{"key", press->key}});
    else
      panel_->ReleaseMouseOn(press->key);
  } else if (const auto* fail = std::get_if<FailAction>(&e.action)) {
    const auto& f = fail->failure;
    Mark(e,
         {{"op", f.op}, {"name", f.name}, {"number", f.number}, {"description", f.description}, {"count", f.count}});
    w.failures.Add(f);
  } else if (const auto* snap = std::get_if<SnapshotAction>(&e.action)) {
    Snapshot(snap->name);
  } else if (const auto* desktop = std::get_if<DesktopAction>(&e.action)) {
    Mark(e, {{desktop->end ? "end" : "close", desktop->target}});
    if (desktop->end)
      w.processes.EndProgram(desktop->target);
    else
      // The host's window goes only with the host, which this world does not end.
      w.desktop.CloseByOperator(desktop->target, hostWindow_);
  } else {
    Mark(e, true);
    container_->Destroy();
  }
}

void Stage::Snapshot(const std::string& name) {
  SnapshotRecord record;
  record.name = name;
  record.t = world_->clock.Now();
  nlohmann::json panel = nullptr, textRuns = nullptr;
  const std::string file = SnapshotFileName(++snapshots_, name);
  if (container_->alive()) {
    panel = PanelJson(*panel_);
    textRuns = TextRunsJson(*panel_, scenario_.screen.twipsPerPixel);
    const std::filesystem::path whole = out_.path() / file;
    // The renderer opens its file by name: in a folder of our own, reached by its descriptor, nothing
    // planted is written through, and a stop never leaves half a picture in place.
    if (!pictures_) {
      pictures_ = std::make_unique<TempFolder>();
      if (!pictures_->Create(out_, &record.error)) pictures_.reset();
    }
    const std::string drawn = pictures_ ? pictures_->folder().Reach(file).string() : std::string();
    if (!hooks_.render) {
      record.error = "no renderer";
    } else if (!pictures_) {
      record.drawFailed = true;
    } else if (hooks_.render(*panel_, scenario_.screen.twipsPerPixel, drawn, &record.error)) {
      if (MoveInto(pictures_->folder(), file, out_, &record.error))
        record.png = file;
      else
        record.drawFailed = true;
    } else {
      record.drawFailed = true;
      if (record.error.empty()) record.error = "the panel could not be drawn";
      // Named as the picture it was to be, not by the temporary name it was drawn under.
      if (const std::size_t at = record.error.find(drawn); at != std::string::npos)
        record.error.replace(at, drawn.size(), whole.string());
    }
    if (record.png.empty() && pictures_) {
      std::error_code ignored;
      std::filesystem::remove(pictures_->folder().Reach(file), ignored);
    }
  } else {
    record.error = "the control is destroyed";
  }
  record.traceIndex = world_->trace.size();
  if (onSnapshot) onSnapshot(record);
  world_->trace.Add("snapshot", {{"name", name},
                                 {"png", record.png.empty() ? nlohmann::json(nullptr) : nlohmann::json(record.png)},
                                 {"panel", panel},
                                 {"textRuns", textRuns}});
}

namespace {

class Run {
 public:
  Run(const Scenario& scenario, std::filesystem::path outDir, const RunHooks& hooks)
      : scenario_(scenario), outDir_(std::move(outDir)), hooks_(hooks) {}

  ~Run() {
    // A run cut short (out of memory): its teardown hands nothing more to the output being discarded.
    if (stage_) {
      stage_->world().trace.SetListener(nullptr);
      stage_->world().trace.SetSink(nullptr);
    }
  }

  RunResult Play() {
    std::filesystem::path area = std::filesystem::absolute(scenario_.fileArea).lexically_normal();
    LanguageTexts texts = LoadLanguageTexts(area, scenario_.language);
    if (!texts.found) result_.missingLanguageFile = LanguageTextsFile(scenario_.language).generic_string();

    OutputFolder out;
    std::string error;
    if (!out.Open(outDir_, &error)) throw OutputError(error);

    result_.output = RunOutputOptions(scenario_);

    if (hooks_.observer) hooks_.observer->Begin(result_.output, out);

    stage_ = std::make_unique<Stage>(scenario_, area, texts.texts, out, hooks_);
    sim::SimWorld& w = stage_->world();
    // Each event goes on as it settles; the world keeps only a window of the newest.
    w.trace.SetSink([this](const sim::TraceEvent& e) { Settled(e); });
    if (!hooks_.keepTrace) {
      w.trace.SetWindow(kTraceWindow);
      w.host.KeepOnlyNewest(kKeptRecords);
      w.messageBoxes.KeepOnlyNewest(kKeptRecords);
    }
    if (hooks_.progress)
      w.trace.SetListener([this](const sim::TraceEvent& e) { hooks_.progress(e.t, scenario_.until); });
    stage_->onSnapshot = [this](const SnapshotRecord& record) {
      stage_->world().trace.Settle();
      if (hooks_.observer) hooks_.observer->Snapshot(record);
      result_.snapshots.push_back(record);
    };
    stage_->Start();

    for (const auto& event : scenario_.events) w.clock.ScheduleAt(event.at, [this, &event] { stage_->Perform(event); });
    // The end waits for a call the control is inside, for a while: a wait without end would never return.
    w.clock.SetDeadline(scenario_.until + scenario_.endWaitMs, [] { throw StillInCall{}; });
    // The container's end is a call too: the control's end may wait for a program to close.
    try {
      w.clock.FastForwardTo(scenario_.until);
      stage_->End();
    } catch (const StillInCall&) {
      result_.endedInCall = true;
    }
    w.clock.ClearDeadline();
    if (hooks_.progress) hooks_.progress(w.clock.Now(), scenario_.until);
    if (hooks_.progressDone) hooks_.progressDone();

    w.trace.SetListener(nullptr);
    w.trace.Settle();
    // What the world's teardown below records (the freeing of objects) is no
    // part of the run.
    w.trace.SetSink(nullptr);
    result_.virtualTime = w.clock.Now();
    result_.reports = w.host.reportCount();
    result_.messages = w.messageBoxes.shownCount();

    stage_.reset();
    return std::move(result_);
  }

 private:
  void Settled(const sim::TraceEvent& e) {
    if (e.ev == "tick") ++result_.ticks;
    if (e.ev == "hostError") ++result_.hostErrors;
    if (hooks_.keepTrace) result_.events.push_back(e);
    if (hooks_.observer) hooks_.observer->Event(e);
  }

  const Scenario& scenario_;
  std::filesystem::path outDir_;
  const RunHooks& hooks_;
  RunResult result_;
  std::unique_ptr<Stage> stage_;
};

}  // namespace

RunResult RunScenario(const Scenario& scenario, const std::filesystem::path& outDir, const RunHooks& hooks) {
  return Run(scenario, outDir, hooks).Play();
}

}  // namespace ovrelt::simtool
