#include "tools/sim/serve_session.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/runtime_error.h"
#include "tools/sim/definitions_file.h"
#include "tools/sim/language_texts.h"
#include "tools/sim/snapshot.h"

namespace ovrelt::simtool {
namespace {

// As `run`: shorter login keys are not hidden.
constexpr std::size_t kShortestHiddenSecret = 4;

// The container exactly as `run` has it (runner.cpp): a replay must see the same calls, failures and
// destruction order.
class Container : public PanelEvents {
 public:
  Container(sim::SimWorld& world, sim::SimPanelFactory& panel) : world_(world), panel_(panel) {}
  ~Container() override { panel_.SetEventSink(nullptr); }

  void Create() {
    Enter("UserControl_Initialize", [&] { control_ = std::make_unique<Schrittleiste>(world_.module(), panel_); });
    panel_.SetEventSink(this);
  }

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
    control_.reset();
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
  std::unique_ptr<Schrittleiste> control_;
  int depth_ = 0;
  bool destroying_ = false;
  bool freePending_ = false;
};

nlohmann::json VariantsJson(const std::vector<std::pair<std::string, Variant>>& values) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [name, value] : values) out[name] = sim::ToJson(value);
  return out;
}

std::string WithoutTrailingSlash(std::string text) {
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

bool PlainFileName(const std::string& name) {
  if (name.empty() || name.size() > 100 || name[0] == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
  });
}

// The login keys hidden as in the trace, keeping the document's order.
nlohmann::ordered_json Masked(const nlohmann::ordered_json& value, const TraceWriteOptions& secrets) {
  if (value.is_string()) return Clean(value.get<std::string>(), secrets);
  if (value.is_array()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& v : value) out.push_back(Masked(v, secrets));
    return out;
  }
  if (value.is_object()) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [k, v] : value.items()) out[Clean(k, secrets)] = Masked(v, secrets);
    return out;
  }
  return value;
}

}  // namespace

// The world, the panel and the container, and the scenario's actions performed on them as `run` does.
class ServeSession::World {
 public:
  World(const Scenario& s, const std::filesystem::path& area, const std::filesystem::path& outDir,
        const RunHooks& hooks)
      : scenario_(s), outDir_(outDir), hooks_(hooks) {
    LanguageTexts texts = LoadLanguageTexts(area, s.language);
    world = std::make_unique<sim::SimWorld>(area);
    sim::SimWorld& w = *world;
    w.screen.widthPixels = s.screen.widthPixels;
    w.screen.heightPixels = s.screen.heightPixels;
    w.screen.twipsPerPixel = s.screen.twipsPerPixel;
    w.texts = texts.texts;
    for (const auto& [key, text] : s.texts) w.texts[key] = text;
    if (hooks_.measure) w.measure = hooks_.measure;
    if (hooks_.decoder) w.pictures.SetDecoder(hooks_.decoder);
    w.processes.programs = s.programs;
    w.text.SetCodePage(s.codePage);
    w.text.SetOemCodePage(s.oemCodePage);
    for (const auto& [name, value] : s.variables) w.variables.Set(name, value);
  }

  void Start(std::function<void(const sim::TraceEvent&)> listener) {
    sim::SimWorld& w = *world;
    w.trace.SetListener(std::move(listener));
    if (hooks_.configure) hooks_.configure(w);
    w.OpenHostWindow("DCWINDOW");
    for (const auto& wanted : scenario_.windows) {
      sim::SimWindow window;
      window.title = wanted.title;
      Long handle = w.desktop.Open(window);
      if (wanted.active) w.desktop.Activate(handle);
    }
    panel = w.NewPanel();
    container = std::make_unique<Container>(w, *panel);
    container->Create();
    for (const auto& event : scenario_.events) w.clock.ScheduleAt(event.at, [this, &event] { Perform(event); });
  }

  ~World() {
    if (world) world->trace.SetListener(nullptr);
    container.reset();
    panel.reset();
    world.reset();
  }

  void Mark(const ScenarioEvent& e, nlohmann::json detail) {
    world->trace.Add("scenario", {{"index", e.index}, {"action", ActionName(e.action)}, {"detail", std::move(detail)}});
  }

  void Perform(const ScenarioEvent& e) {
    sim::SimWorld& w = *world;
    if (const auto* set = std::get_if<SetAction>(&e.action)) {
      for (const auto& p : set->properties) {
        Mark(e, {{p.name, p.value}});
        const Long v = p.value;
        if (p.name == "start")
          container->Call("start", [v](Schrittleiste& s) { s.start(static_cast<Boolean>(v)); });
        else if (p.name == "AktuelleMaschine")
          container->Call("AktuelleMaschine", [v](Schrittleiste& s) { s.AktuelleMaschine(static_cast<Integer>(v)); });
        else if (p.name == "BackColor")
          container->Call("BackColor", [v](Schrittleiste& s) { s.BackColor(v); });
        else if (p.name == "HandOkErlaubt")
          container->Call("HandOkErlaubt", [v](Schrittleiste& s) { s.HandOkErlaubt(static_cast<Boolean>(v)); });
        else
          container->Call("KopfzeileGedrueckt", [v](Schrittleiste& s) { s.KopfzeileGedrueckt(static_cast<Boolean>(v)); });
      }
    } else if (const auto* call = std::get_if<CallAction>(&e.action)) {
      if (call->method == "WerteLesen") {
        Mark(e, call->method);
        container->Call("WerteLesen", [](Schrittleiste& s) { s.WerteLesen(); });
      } else {
        Mark(e, {{call->method, call->text}});
        std::string text = call->text;
        container->Call("SchrittTextAnzeigen", [&text](Schrittleiste& s) { s.SchrittTextAnzeigen(text); });
      }
    } else if (const auto* vars = std::get_if<VariablesAction>(&e.action)) {
      Mark(e, VariantsJson(vars->values));
      for (const auto& [name, value] : vars->values) w.variables.Set(name, value);
    } else if (const auto* press = std::get_if<PressAction>(&e.action)) {
      panel->ReleaseMouseOn(press->key);
    } else if (const auto* fail = std::get_if<FailAction>(&e.action)) {
      const auto& f = fail->failure;
      Mark(e,
           {{"op", f.op}, {"name", f.name}, {"number", f.number}, {"description", f.description}, {"count", f.count}});
      w.failures.Add(f);
    } else if (const auto* snap = std::get_if<SnapshotAction>(&e.action)) {
      Snapshot(snap->name);
    } else {
      Mark(e, true);
      container->Destroy();
    }
  }

  void Snapshot(const std::string& name) {
    nlohmann::json shown = nullptr;
    std::string png;
    if (container->alive()) {
      shown = PanelJson(*panel);
      std::string file = SnapshotFileName(++snapshots_, name);
      // Under a name of its own until whole, as every file serve writes: a stop never leaves half a picture.
      std::filesystem::path whole = outDir_ / file, partial = whole;
      partial += ".partial";
      std::string error;
      std::error_code ec;
      if (hooks_.render && hooks_.render(*panel, scenario_.screen.twipsPerPixel, partial.string(), &error)) {
        std::filesystem::rename(partial, whole, ec);
        if (!ec) png = file;
      }
      if (png.empty()) std::filesystem::remove(partial, ec);
    } else {
      ++snapshots_;
    }
    world->trace.Add("snapshot",
                     {{"name", name}, {"png", png.empty() ? nlohmann::json(nullptr) : nlohmann::json(png)}, {"panel", shown}});
  }

  std::unique_ptr<sim::SimWorld> world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Container> container;
  const Scenario& scenario_;

 private:
  std::filesystem::path outDir_;
  const RunHooks& hooks_;
  std::size_t snapshots_ = 0;
};

ServeSession::ServeSession(const Scenario& start, nlohmann::ordered_json startJson, std::filesystem::path outDir,
                           RunHooks hooks)
    : startJson_(std::move(startJson)), hooks_(std::move(hooks)), start_(start),
      outDir_(std::filesystem::absolute(outDir).lexically_normal()) {
  fileArea_ = std::filesystem::absolute(start_.fileArea).lexically_normal();
  std::error_code ec;
  std::filesystem::create_directories(outDir_, ec);
  if (ec || !std::filesystem::is_directory(outDir_))
    throw OutputError("cannot create the output folder " + outDir_.string() + (ec ? ": " + ec.message() : ""));

  // The saved scenario lies in the output folder, so it names the file area from there; the live trace
  // names it the same way, so that the replay's trace is the same text.
  fileAreaSaved_ = WithoutTrailingSlash(fileArea_.lexically_relative(outDir_).generic_string());
  if (fileAreaSaved_.empty()) fileAreaSaved_ = fileArea_.generic_string();
  output_.fileAreaFull = WithoutTrailingSlash(fileArea_.string());
  output_.fileAreaShown = fileAreaSaved_;
  definitions_ = ReadDefinitions(fileArea_ / "MaterialChange" / "MaterialChange.dat");
  for (const auto& key : LoginKeys(definitions_))
    if (key.size() >= kShortestHiddenSecret) output_.secrets.push_back(key);
  secretsOnly_.secrets = output_.secrets;

  world_ = std::make_unique<World>(start_, fileArea_, outDir_, hooks_);
  world_->Start([this](const sim::TraceEvent& e) {
    nlohmann::ordered_json line = TraceLine(e, output_);
    if (!line.is_null()) lines_.push_back(std::move(line));
  });
}

ServeSession::~ServeSession() = default;

std::int64_t ServeSession::Now() const { return world_->world->clock.Now(); }
bool ServeSession::Alive() const { return world_->container->alive(); }

void ServeSession::AdvanceTo(std::int64_t at) {
  sim::SimClock& clock = world_->world->clock;
  if (clean_ && at <= clock.Now()) return;
  at = std::max(at, clock.Now() + 1);
  for (;;) {
    // Everything due before `at`; a wait inside may carry the clock past it, then the target moves on.
    clock.FastForwardTo(at - 1);
    if (clock.Now() < at) {
      clock.Sleep(static_cast<Long>(at - clock.Now()));
      break;
    }
    at = clock.Now() + 1;
  }
  clean_ = true;
}

void ServeSession::Settle() {
  if (!clean_) AdvanceTo(Now() + 1);
}

void ServeSession::Advance(std::int64_t ms) {
  if (ms <= 0) return;
  AdvanceTo(Now() + ms);
}

void ServeSession::Perform(const nlohmann::json& event) {
  if (!event.is_object()) throw InputError("event: expected an object");
  if (event.contains("at")) throw InputError("event: at: an event happens now, it takes no time");
  nlohmann::ordered_json recorded = {{"at", 0}};
  for (const auto& [key, value] : event.items()) recorded[key] = value;
  nlohmann::ordered_json doc = {{"fileArea", fileArea_.string()}, {"events", nlohmann::ordered_json::array({recorded})}};
  Scenario parsed = ParseScenario(doc.dump(), "event", "/");
  ScenarioEvent e = parsed.events.at(0);
  Settle();
  recorded["at"] = e.at = Now();
  const bool needsControl = std::holds_alternative<SetAction>(e.action) ||
                            std::holds_alternative<CallAction>(e.action) ||
                            std::holds_alternative<PressAction>(e.action) ||
                            std::holds_alternative<DestroyAction>(e.action);
  if (needsControl && !Alive()) throw InputError("event: the control is already destroyed");
  e.index = recorded_.size();
  recorded_.push_back(std::move(recorded));
  clean_ = false;
  world_->Perform(e);
}

std::vector<nlohmann::ordered_json> ServeSession::TraceLines(std::size_t from) const {
  if (from >= lines_.size()) return {};
  return {lines_.begin() + static_cast<std::ptrdiff_t>(from), lines_.end()};
}

nlohmann::json ServeSession::Panel() { return Alive() ? PanelJson(*world_->panel) : nlohmann::json(nullptr); }

nlohmann::ordered_json ServeSession::Variables() const {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [name, value] : start_.variables) {
    (void)value;
    auto now = world_->world->variables.Get(name);
    out[name] = now ? CleanJson(sim::ToJson(*now), secretsOnly_) : nlohmann::json(nullptr);
  }
  return out;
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
  char pattern[] = "/tmp/schrittleiste-panel-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) {
    if (error) *error = "no temporary file for the picture";
    return {};
  }
  close(fd);
  std::string bytes;
  if (hooks_.render(*world_->panel, start_.screen.twipsPerPixel, pattern, error)) {
    std::ifstream in(pattern, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::error_code ignored;
  std::filesystem::remove(pattern, ignored);
  return bytes;
}

void ServeSession::Record(bool on) {
  if (on) {
    stopped_.reset();
    return;
  }
  if (stopped_) return;
  Settle();
  stopped_ = Stop{Now() - 1, recorded_.size()};
}

nlohmann::ordered_json ServeSession::Recorded() {
  std::int64_t until;
  std::size_t recordedCount = recorded_.size();
  if (stopped_) {
    until = stopped_->until;
    recordedCount = stopped_->recorded;
  } else {
    Settle();
    until = Now() - 1;  // everything due before now has run, nothing due now
  }
  nlohmann::ordered_json doc = startJson_;
  doc["fileArea"] = fileAreaSaved_;
  doc.erase("until");
  // The start's events that have run, then at each time the recorded ones first: in the session they
  // came before anything else due at their time.
  std::vector<std::pair<std::int64_t, nlohmann::ordered_json>> startEvents;
  if (startJson_.contains("events"))
    for (const auto& e : start_.events)
      if (e.at <= until) startEvents.emplace_back(e.at, startJson_["events"][e.index]);
  nlohmann::ordered_json events = nlohmann::ordered_json::array();
  std::size_t s = 0;
  for (std::size_t i = 0; i < recordedCount; ++i) {
    const auto& r = recorded_[i];
    const std::int64_t at = r["at"].get<std::int64_t>();
    while (s < startEvents.size() && startEvents[s].first < at) events.push_back(startEvents[s++].second);
    events.push_back(r);
  }
  while (s < startEvents.size()) events.push_back(startEvents[s++].second);
  doc["events"] = events;
  doc["until"] = std::max<std::int64_t>(until, 0);
  return Masked(doc, secretsOnly_);
}

nlohmann::ordered_json ServeSession::Desktop() {
  sim::SimWorld& w = *world_->world;
  nlohmann::ordered_json windows = nlohmann::ordered_json::array();
  for (Long handle : w.desktop.ZOrder()) {
    const sim::SimWindow* window = w.desktop.Find(handle);
    if (!window) continue;
    windows.push_back({{"handle", handle},
                       {"title", Clean(window->title, secretsOnly_)},
                       {"foreground", handle == w.desktop.foreground()},
                       {"minimized", window->minimized}});
  }
  nlohmann::ordered_json programs = nlohmann::ordered_json::array();
  for (const auto& p : w.processes.StartedProcesses())
    programs.push_back({{"process", p.process},
                        {"cmdline", Clean(p.commandLine, secretsOnly_)},
                        {"startedAt", p.startedAt},
                        {"ended", w.processes.Ended(p.process)}});
  return {{"windows", windows}, {"programs", programs}};
}

nlohmann::ordered_json ServeSession::Lookup(int machine, int step, int function) const {
  nlohmann::ordered_json out = {{"machine", machine}, {"designation", nullptr}, {"stepKey", nullptr},
                                {"stepText", nullptr}, {"section", nullptr}, {"definition", nullptr}};
  auto name = world_->world->variables.Get("parameter<.maschinenbez_" + std::to_string(machine) + ">");
  nlohmann::json designation = name ? sim::ToJson(*name) : nlohmann::json(nullptr);
  if (!designation.is_string() || designation.get<std::string>().empty()) return out;
  const std::string d = designation.get<std::string>();
  out["designation"] = d;
  if (step > 0) {
    const std::string key = "@MaterialChange." + d + "." + std::to_string(step);
    out["stepKey"] = key;
    const auto& texts = world_->world->texts;
    if (auto it = texts.find(key); it != texts.end()) out["stepText"] = Clean(it->second, secretsOnly_);
  }
  if (function > 0) {
    const std::string section = d + "_Function_" + std::to_string(function);
    out["section"] = section;
    for (const auto& s : definitions_.sections) {
      if (!SameName(s.name, section)) continue;
      nlohmann::ordered_json entries = nlohmann::ordered_json::array();
      for (const auto& e : s.entries)
        if (s.Find(e.key) == &e) entries.push_back({{"key", e.key}, {"value", Clean(e.value, secretsOnly_)}});
      out["definition"] = entries;
      break;
    }
  }
  return out;
}

std::filesystem::path ServeSession::Save(const std::string& name) {
  if (!PlainFileName(name)) throw InputError("save: expected a plain file name of letters, digits, '-', '_' and '.'");
  std::filesystem::path file = outDir_ / name;
  std::string error;
  if (!WriteWholeFile(file, Recorded().dump(2) + "\n", &error)) throw OutputError(error);
  return file;
}

nlohmann::ordered_json DefaultStartScenario(const std::string& fileArea) {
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
