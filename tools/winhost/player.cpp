// The player: the scenario's events performed on the control at their times, through whichever message
// loop runs, and the outputs written once it has played.
#include "tools/winhost/player.h"

#include "tools/scenario/storyboard.h"
#include "tools/scenario/trace_writer.h"

#include <ocidl.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <utility>

#include "backends/portable/variant_json.h"
#include "tools/hosting/dispatch_call.h"
#include "tools/hosting/recording_world.h"
#include "tools/hosting/screen_capture.h"
#include "tools/winhost/desktop_windows.h"
#include "tools/winhost/message_hooks.h"
#include "tools/winhost/operator_desktop.h"
#include "tools/winhost/panel_geometry.h"
#include "tools/winhost/recorder.h"
#include "tools/winhost/stand_ins.h"
#include "tools/winhost/wic_png.h"

namespace ovrelt::winhost {
namespace {

using simtool::ScenarioEvent;
using testhosts::World;

constexpr wchar_t kControlProgId[] = L"OvreltSchrittleiste.Schrittleiste";
// The designed panel at 15 twips per pixel.
constexpr int kPanelWidth = 1276, kPanelHeight = 104;
constexpr wchar_t kHostWindowTitle[] = L"DCWINDOW";

// The player's clock window: what has come due on the scenario's clock while the control is inside a call
// is played from its message, which the control's own message loop dispatches (see Player::OnPlayMessage).
HWND g_clock = nullptr;
constexpr UINT kPlayMessage = WM_APP;
bool g_playPosted = false;
// How long past its interval a real tick that has come due on the scenario's clock is waited for.
constexpr std::int64_t kLongestTickWaitUs = 10'000'000;

// The host's own loop: it plays what is due itself.
void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == kPlayMessage && msg.hwnd == g_clock && g_clock) {
      g_playPosted = false;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

Player::~Player() {
  Destroy();
  CloseClock();
}

int Player::Play(std::ostream& err) {
  simtool::LanguageTexts texts;
  if (!PrepareFileArea(&texts, err) ||
      !hosts_.WriteWorld(s_, texts, result_.output.fileAreaFull, out_ / "hosts", err) || !hosts_.Serve(err))
    return kExitProblems;
  {
    MessageHooks hooks([this] { WakeWhenDue(); });
    if (!StartStandIns(err) || !CreateControl(err) || !OpenClock(err)) return kExitProblems;
    PlayScenario();
    Destroy();
    CloseClock();
  }
  g_pictures.Discard();
  return WriteOutputs(err);
}

// The host's own loop, until the scenario's end: what is due on the scenario's clock is played, and the
// clock goes on by the time the loop waits, up to the next thing due.
void Player::PlayScenario() {
  for (;;) {
    RunDue();
    const std::int64_t now = clock_.Now();
    if (now >= s_.until) return;
    std::int64_t next = s_.until;
    if (next_ < s_.events.size()) next = std::min(next, s_.events[next_].at);
    if (const ScenarioClock::Tick* tick = clock_.NextTick()) next = std::min(next, (tick->dueUs + 999) / 1000);
    if (next > now) {
      const std::int64_t from = Microseconds();
      MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(next - now), QS_ALLINPUT);
      clock_.Waited(Microseconds() - from, next);
    }
    PumpPending();
  }
}

// What is due on the scenario's clock, in the simulator's order: by time, and an event before a tick of
// the same time (the events were scheduled first). It runs from the host's loop or, as a real host's
// timers and input reach a control, from the control's own loop while it waits inside a call (for a
// program to close, say); never from a message box's, as the simulated message box returns at once.
void Player::RunDue() {
  if (MessageHooks::MessageBoxOpen()) return;
  for (;;) {
    const std::int64_t nowUs = clock_.Now() * 1000;
    const ScenarioClock::Tick* tick = clock_.NextTick();
    const bool eventDue = next_ < s_.events.size() && s_.events[next_].at * 1000 <= nowUs;
    const bool tickDue = tick && tick->dueUs <= nowUs;
    if (eventDue && (!tickDue || s_.events[next_].at * 1000 <= tick->dueUs)) {
      const ScenarioEvent& e = s_.events[next_++];
      Perform(e);
      PumpPending();  // what the event posted (a key's click) is handled before the next event
    } else if (tickDue) {
      const ScenarioClock::Tick due = *tick;
      if (AwaitRealTick(due)) DeliverTick(due);
    } else {
      return;
    }
  }
}

bool Player::Due() const {
  const std::int64_t now = clock_.Now();
  if (next_ < s_.events.size() && s_.events[next_].at <= now) return true;
  if (now >= s_.until + s_.endWaitMs) return true;
  const ScenarioClock::Tick* tick = clock_.NextTick();
  return tick && tick->dueUs <= now * 1000;
}

// After the control has slept, its timer has fired or a message box has gone: what has come due is played
// from the next message loop that runs.
void Player::WakeWhenDue() {
  if (g_clock && !g_playPosted && Due() && PostMessageW(g_clock, kPlayMessage, 0, 0)) g_playPosted = true;
}

// The real timer fires no sooner than the scenario's clock comes to its tick, as that clock goes no faster
// than the real one; it may be a moment late, or very late on a loaded machine. The tick is waited for
// where it is due, the scenario's clock standing still meanwhile: nothing else may come before it.
bool Player::AwaitRealTick(const ScenarioClock::Tick& tick) {
  for (;;) {
    const ScenarioClock::Tick* now = clock_.NextTick();
    if (!now || now->window != tick.window || now->id != tick.id) return false;  // disarmed meanwhile
    if (now->fired) return true;
    MSG msg;
    if (PeekMessageW(&msg, tick.window, WM_TIMER, WM_TIMER, PM_REMOVE)) {
      DispatchMessageW(&msg);
      continue;
    }
    const std::int64_t waited = Microseconds() - now->armedAt - static_cast<std::int64_t>(now->interval) * 1000;
    if (waited > kLongestTickWaitUs) {
      std::cerr << "schrittleiste-winhost: the control's timer did not fire within " << kLongestTickWaitUs / 1000000
                << " s of its interval; the run goes on without that tick\n";
      clock_.Forget(*now);
      return false;
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_TIMER);
  }
}

// The tick the real timer gave, handed to the control's window as the system hands it a timer's message.
void Player::DeliverTick(const ScenarioClock::Tick& tick) {
  clock_.Delivering(tick);
  g_trace.Add("tick");
  MSG msg{};
  msg.hwnd = tick.window;
  msg.message = WM_TIMER;
  msg.wParam = tick.id;
  msg.time = GetTickCount();
  DispatchMessageW(&msg);
}

// Only a loop other than the host's own dispatches the play message: the control is inside a call.
void Player::OnPlayMessage() {
  g_playPosted = false;
  if (MessageHooks::MessageBoxOpen()) return;  // played once the box has gone
  RunDue();
  if (next_ < s_.events.size() || clock_.Now() < s_.until + s_.endWaitMs) return;
  // A wait without end never returns to the host's loop: the run stops here, as the simulator's does.
  std::cerr << "schrittleiste-winhost: " << simtool::EndedInCallMessage(s_) << "\n";
  WriteOutputs(std::cerr);
  std::cout.flush();
  std::cerr.flush();
  // Nothing of the control may run any more: its stack is below us. The job ends the stand-ins.
  TerminateProcess(GetCurrentProcess(), kExitProblems);
}

LRESULT CALLBACK Player::ClockProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kPlayMessage) {
    if (auto* self = reinterpret_cast<Player*>(GetWindowLongPtrW(w, GWLP_USERDATA))) self->OnPlayMessage();
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

bool Player::OpenClock(std::ostream& err) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ClockProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OvreltWinhostClock";
  RegisterClassW(&wc);
  g_clock = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
  if (!g_clock) {
    err << "schrittleiste-winhost: cannot make the scenario's clock (error " << GetLastError() << ")\n";
    return false;
  }
  SetWindowLongPtrW(g_clock, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return true;
}

void Player::CloseClock() {
  if (!g_clock) return;
  DestroyWindow(g_clock);
  g_clock = nullptr;
  g_playPosted = false;
}

// The file area the control works on (a private copy when pictures are to fail), its language texts, and
// how outputs name it.
bool Player::PrepareFileArea(simtool::LanguageTexts* texts, std::ostream& err) {
  std::filesystem::path area = std::filesystem::absolute(s_.fileArea).lexically_normal();
  if (FailingPictures::Needed(s_)) {
    std::string error;
    const std::filesystem::path copy = std::filesystem::absolute(out_ / "area").lexically_normal();
    if (!g_pictures.UseCopy(area, copy, &error)) {
      err << "schrittleiste-winhost: " << error << "\n";
      return false;
    }
    area = copy;
  }
  *texts = simtool::LoadLanguageTexts(area, s_.language);
  // With failing pictures the control works on the private copy, and its paths are read back from there.
  result_.output = simtool::RunOutputOptions(s_, area);
  return true;
}

// Copies of the desktop helper for the scenario's programs, started from their own folder.
bool Player::StartStandIns(std::ostream& err) {
  if (!standIns_) return true;
  std::vector<std::string> programs;
  for (const auto& [token, program] : s_.programs) programs.push_back(token);
  StartOnly(std::move(programs));
  if (s_.programs.empty()) return true;
  wchar_t self[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  const std::filesystem::path helper = std::filesystem::path(self).parent_path() / "ovrelt-desktop-helper.exe";
  const std::filesystem::path folder = std::filesystem::absolute(out_ / "programs");
  out_ = std::filesystem::absolute(out_);
  std::string error;
  if (!PlaceStandIns(s_, helper, folder, &error)) {
    err << "schrittleiste-winhost: " << error << "\n";
    return false;
  }
  SetCurrentDirectoryW(folder.wstring().c_str());
  return true;
}

// The host's window and the control in it, watched through its internal view.
bool Player::CreateControl(std::ostream& err) {
  // The host's main window, as the simulated desktop has it: active when the control starts (which takes
  // it as its host window) unless the scenario activates another one.
  container_ = std::make_unique<wintest::TestContainer>(kPanelWidth, kPanelHeight);
  SetWindowTextW(container_->window(), kHostWindowTitle);
  g_trace.Add("windowOpened", {{"window", Utf8(kHostWindowTitle)}});
  SetForegroundWindow(container_->window());
  SetActiveWindow(container_->window());
  for (const auto& w : s_.windows) OpenDesktopWindow(w);
  HRESULT hr = container_->Create(kControlProgId, RECT{0, 0, kPanelWidth, kPanelHeight});
  if (FAILED(hr)) {
    char text[96];
    std::snprintf(text, sizeof text, "cannot create the control: 0x%08lX (is it registered?)",
                  static_cast<unsigned long>(hr));
    err << "schrittleiste-winhost: " << text << "\n";
    return false;
  }
  control_ = container_->dispatch();
  if (FAILED(container_->object()->QueryInterface(com::IID_IOvreltControlView, reinterpret_cast<void**>(&view_)))) {
    err << "schrittleiste-winhost: the control offers no internal view: is "
           "it the project's own build?\n";
    return false;
  }
  view_->Watch(ControlWatcher());
  // The scenario's clock follows the control's waits and its timer, in the control's own code.
  HMODULE module = nullptr;
  std::string error;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          *reinterpret_cast<LPCWSTR*>(control_), &module) ||
      !clock_.Follow(module, &error)) {
    err << "schrittleiste-winhost: " << (error.empty() ? "the control's module cannot be found" : error) << "\n";
    return false;
  }
  clock_.SetWake([this] { WakeWhenDue(); });
  // A host laid out for the scenario's screen gives the control the place of its scaled panel.
  const SIZE panel = PanelExtent(PanelState());
  if (panel.cx > 0 && panel.cy > 0 && (panel.cx != kPanelWidth || panel.cy != kPanelHeight))
    container_->Resize(RECT{0, 0, panel.cx, panel.cy});
  IOleWindow* ow = nullptr;
  if (SUCCEEDED(container_->object()->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ow)))) {
    ow->GetWindow(&g_trace.control);
    ow->Release();
  }
  // The simulated control is made in no time: the trace's real time starts, as the scenario's clock does,
  // once the real one stands.
  g_trace.startUs = Microseconds();
  for (auto& e : g_trace.events) {
    e.event.t = 0;
    e.us = 0;
  }
  return true;
}

// The trace, with the stand-ins' own log merged in, and the storyboard.
int Player::WriteOutputs(std::ostream& err) {
  result_.events = g_trace.Events();
  int exit = kExitOk;
  if (standIns_ && !s_.programs.empty()) {
    std::int64_t received = 0, typed = 0;
    result_.events = Merge(g_trace.events, ReadStandInLog(out_ / "programs", g_trace.startUs, &received));
    for (const auto& e : g_trace.events)
      if (e.event.ev == "keys") typed += e.event.fields.value("count", 0);
    // The trace tells what the control typed; a key that went to no stand-in went to some other window.
    if (received < typed) {
      err << "schrittleiste-winhost: " << typed - received << " of the " << typed
          << " key events the control sent reached no stand-in's window: another window had the keyboard\n";
      exit = kExitProblems;
    }
    // The storyboard finds each snapshot by its place in the trace, which the merge moved.
    size_t n = 0;
    for (size_t i = 0; i < result_.events.size() && n < result_.snapshots.size(); ++i)
      if (result_.events[i].ev == "snapshot") result_.snapshots[n++].traceIndex = i;
  }
  result_.virtualTime = g_trace.Now();
  for (const auto& snap : result_.snapshots)
    if (snap.drawFailed) {
      err << "schrittleiste-winhost: snapshot '" << snap.name << "' has no picture: " << snap.error << "\n";
      exit = kExitProblems;
    }
  std::string error;
  if (!simtool::WriteTraceFile(out_ / "trace.jsonl", result_.events, result_.output, &error) ||
      !simtool::WriteStoryboard(out_ / "index.html", simtool::ReportHeaderOf(s_, simtool::ReportWorld::Winhost),
                                result_, &error)) {
    err << "schrittleiste-winhost: " << error << "\n";
    return kExitProblems;
  }
  return exit;
}

void Player::Mark(const ScenarioEvent& e, nlohmann::json detail) {
  g_trace.Add("scenario", {{"index", e.index}, {"action", simtool::ActionName(e.action)}, {"detail", detail}});
}

void Player::HostError(const char* during, HRESULT hr, const EXCEPINFO& info) {
  nlohmann::json f = {{"during", during}, {"number", static_cast<long>(hr)}};
  if (info.bstrDescription) f["description"] = testhosts::Narrow(info.bstrDescription);
  g_trace.Add("hostError", f);
}

void Player::Invoke(const char* during, HRESULT (*call)(IDispatch*, EXCEPINFO*, void*), void* arg) {
  if (!control_) return;
  EXCEPINFO info{};
  HRESULT hr = call(control_, &info, arg);
  if (FAILED(hr)) HostError(during, hr, info);
  SysFreeString(info.bstrSource);
  SysFreeString(info.bstrDescription);
  SysFreeString(info.bstrHelpFile);
}

void Player::Put(const char* name, DISPID id, VARIANT v) {
  struct Arg {
    DISPID id;
    VARIANT v;
  } arg{id, v};
  Invoke(
      name,
      [](IDispatch* d, EXCEPINFO* info, void* a) {
        auto* p = static_cast<Arg*>(a);
        return wintest::Put(d, p->id, p->v, info);
      },
      &arg);
}

void Player::Perform(const ScenarioEvent& e) {
  using namespace simtool;
  if (const auto* set = std::get_if<SetAction>(&e.action)) {
    for (const auto& p : set->properties) {
      Mark(e, {{p.name, p.value}});
      VARIANT v;
      VariantInit(&v);
      // A Boolean as the host passes it: any 16-bit value, not only True and False.
      V_VT(&v) = VT_BOOL;
      V_BOOL(&v) = static_cast<VARIANT_BOOL>(p.value);
      if (p.name == "start")
        Put("start", wintest::kStart, v);
      else if (p.name == "HandOkErlaubt")
        Put("HandOkErlaubt", wintest::kHandOkErlaubt, v);
      else if (p.name == "KopfzeileGedrueckt")
        Put("KopfzeileGedrueckt", wintest::kKopfzeileGedrueckt, v);
      else if (p.name == "AktuelleMaschine") {
        V_VT(&v) = VT_I2;
        V_I2(&v) = static_cast<SHORT>(p.value);
        Put("AktuelleMaschine", wintest::kAktuelleMaschine, v);
      } else {
        V_VT(&v) = VT_I4;
        V_I4(&v) = p.value;
        Put("BackColor", wintest::kBackColor, v);
      }
    }
  } else if (const auto* call = std::get_if<CallAction>(&e.action)) {
    if (call->method == "WerteLesen") {
      Mark(e, call->method);
      Invoke(
          "WerteLesen",
          [](IDispatch* d, EXCEPINFO* info, void*) {
            return wintest::Method(d, wintest::kWerteLesen, nullptr, 0, info);
          },
          nullptr);
    } else {
      Mark(e, {{call->method, call->text}});
      VARIANT v;
      VariantInit(&v);
      V_VT(&v) = VT_BSTR;
      std::wstring w = testhosts::Widen(call->text);
      V_BSTR(&v) = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
      Invoke(
          "SchrittTextAnzeigen",
          [](IDispatch* d, EXCEPINFO* info, void* a) {
            return wintest::Method(d, wintest::kSchrittTextAnzeigen, static_cast<VARIANT*>(a), 1, info);
          },
          &v);
      VariantClear(&v);
    }
  } else if (const auto* vars = std::get_if<VariablesAction>(&e.action)) {
    nlohmann::json detail = nlohmann::json::object();
    for (const auto& [name, value] : vars->values) detail[name] = portable::ToJson(value);
    Mark(e, detail);
    auto world = World::Current();
    for (const auto& [name, value] : vars->values) {
      VARIANT v = ToVariant(value);
      world->Write(name, v);
      VariantClear(&v);
    }
  } else if (const auto* press = std::get_if<PressAction>(&e.action)) {
    Press(press->key);
  } else if (const auto* fail = std::get_if<FailAction>(&e.action)) {
    const auto& f = fail->failure;
    Mark(e, {{"op", f.op}, {"name", f.name}, {"number", f.number}, {"description", f.description}, {"count", f.count}});
    if (f.op == "LoadPicture") {
      // The control loads its pictures itself, out of the host objects' reach.
      g_pictures.Fail(f.name, f.count);
      return;
    }
    std::string op = f.op == "CreateObject" ? "Create" : f.op;
    World::Current()->AddFailure(op, f.name, testhosts::Failure{f.number, f.description}, f.count);
  } else if (const auto* snap = std::get_if<SnapshotAction>(&e.action)) {
    Snapshot(snap->name);
  } else if (const auto* desktop = std::get_if<DesktopAction>(&e.action)) {
    Mark(e, {{desktop->end ? "end" : "close", desktop->target}});
    OperatorOnDesktop(*desktop);
  } else {
    Mark(e, true);
    Destroy();
  }
}

// The host's window stays, as on the simulated desktop. Timed and placed where the hand moves: what the
// windows and programs did of it comes after.
void Player::OperatorOnDesktop(const simtool::DesktopAction& d) {
  const std::int64_t us = Microseconds() - g_trace.startUs;
  const std::size_t at = g_trace.events.size();
  sim::TraceEvent e;
  if (d.end) {
    e = {us / 1000, "endProgram", {{"program", d.target}, {"processes", EndProgramByOperator(d.target)}}};
  } else {
    const bool closed = CloseWindowByOperator(d.target, container_ ? container_->window() : nullptr);
    e = {us / 1000, "closeWindow", {{"window", d.target}, {"ok", closed}}};
  }
  g_trace.events.insert(g_trace.events.begin() + static_cast<std::ptrdiff_t>(at), TimedEvent{std::move(e), us});
}

// Where the control's own model has the key (its geometry in twips), at the screen's twips per pixel;
// nothing for a key that is not shown: no mouse can press it.
void Player::Press(const std::string& key) {
  if (!g_trace.control) return;
  g_trace.Add("press", {{"key", key}});
  POINT centre{};
  if (!KeyCentre(PanelState(), key, &centre)) return;
  const LPARAM at = MAKELPARAM(centre.x, centre.y);
  PostMessageW(g_trace.control, WM_LBUTTONDOWN, MK_LBUTTON, at);
  PostMessageW(g_trace.control, WM_LBUTTONUP, 0, at);
}

void Player::Snapshot(const std::string& name) {
  simtool::SnapshotRecord record;
  record.name = name;
  record.t = g_trace.Now();
  if (g_trace.control && control_) {
    RedrawWindow(g_trace.control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    wintest::Capture c = wintest::CaptureWindow(g_trace.control);
    std::string file = simtool::SnapshotFileName(result_.snapshots.size() + 1, name);
    std::string error, png;
    if (c.width > 0 && EncodePng(c.width, c.height, c.pixels, &png, &error) &&
        simtool::WriteWholeFile(out_ / file, png, &error)) {
      record.png = file;
    } else {
      record.drawFailed = true;
      record.error = error.empty() ? "the window could not be captured" : error;
    }
  } else {
    record.error = "the control is destroyed";
  }
  record.traceIndex = g_trace.size();
  g_trace.Add("snapshot", {{"name", name},
                           {"png", record.png.empty() ? nlohmann::json(nullptr) : nlohmann::json(record.png)},
                           {"panel", PanelState()},
                           {"textRuns", TextRuns()}});
  result_.snapshots.push_back(record);
}

// The panel as the control's own model holds it; null once the control is
// gone.
nlohmann::json Player::PanelState() {
  if (!view_ || !control_) return nullptr;
  BSTR text = nullptr;
  if (FAILED(view_->PanelState(&text))) return nullptr;
  nlohmann::json panel = nlohmann::json::parse(testhosts::Narrow(text), nullptr, false);
  SysFreeString(text);
  return panel.is_discarded() ? nlohmann::json(nullptr) : RenamePictures(std::move(panel));
}

// The display list's text runs, from the same painter inside the control; null once it is gone.
nlohmann::json Player::TextRuns() {
  if (!view_ || !control_) return nullptr;
  BSTR text = nullptr;
  if (FAILED(view_->TextRuns(&text))) return nullptr;
  nlohmann::json runs = nlohmann::json::parse(testhosts::Narrow(text), nullptr, false);
  SysFreeString(text);
  return runs.is_discarded() ? nlohmann::json(nullptr) : runs;
}

void Player::Destroy() {
  if (!container_) return;
  if (control_) control_->Release();
  control_ = nullptr;
  if (view_) {
    // The watcher stays with the server: what the container's end makes the
    // control do is told too.
    view_->Release();
    view_ = nullptr;
  }
  g_trace.control = nullptr;
  container_->Destroy();
  container_.reset();
}
}  // namespace ovrelt::winhost
