// schrittleiste-winhost: plays a simulator scenario on the real control, in a real container window, with
// host objects of its own fed from the scenario, on the real clock and the control's own timer.
// The scenario library's headers first: one of them declares a name that windows.h makes a macro.
#include "tools/scenario/definitions_file.h"
#include "tools/scenario/language_texts.h"
#include "tools/scenario/run_result.h"
#include "tools/scenario/scenario.h"
#include "tools/scenario/storyboard.h"
#include "tools/scenario/trace_writer.h"

#include <windows.h>
#include <ocidl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backends/com/control_view.h"
#include "backends/portable/variant_json.h"
#include "backends/win32/host_progids.h"
#include "tools/hosting/com_object.h"
#include "tools/hosting/container.h"
#include "tools/hosting/dispatch_call.h"
#include "tools/hosting/recording_classes.h"
#include "tools/hosting/recording_hosts.h"
#include "tools/hosting/screen_capture.h"
#include "tools/winhost/failing_pictures.h"
#include "tools/winhost/operator_desktop.h"
#include "tools/winhost/stand_ins.h"
#include "tools/winhost/wic_png.h"

namespace ovrelt::hosting {
// Declared by hand, beside its IID.
template <>
const IID& InterfaceId<com::IOvreltControlWatcher>() {
  return com::IID_IOvreltControlWatcher;
}
}  // namespace ovrelt::hosting

namespace ovrelt::winhost {
namespace {

using simtool::InputError;
using simtool::Scenario;
using simtool::ScenarioEvent;
using testhosts::Kind;
using testhosts::World;

constexpr int kExitOk = 0, kExitProblems = 1, kExitBadInput = 2;
constexpr wchar_t kControlProgId[] = L"OvreltSchrittleiste.Schrittleiste";
// The designed panel at 15 twips per pixel.
constexpr int kPanelWidth = 1276, kPanelHeight = 104;
constexpr wchar_t kHostWindowTitle[] = L"DCWINDOW";

// Lives as long as the program.
class Factory final : public hosting::ComObject<hosting::Lifetime::kProgram, IClassFactory> {
 public:
  explicit Factory(Kind kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out) *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return testhosts::CreateHostObject(kind_, riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  Kind kind_;
};

// The code pages a scenario may name: those this system converts.
bool WindowsKnowsCodePage(int codePage) { return codePage > 0 && IsValidCodePage(static_cast<UINT>(codePage)); }

std::string Utf8(const std::wstring& w) { return testhosts::Narrow(w.data(), w.size()); }

// The program's one trace, on the real clock from the start of the run: the clock the stand-ins log by.
struct Recorder {
  std::int64_t startUs = 0;
  std::vector<TimedEvent> events;
  HWND control = nullptr;

  std::int64_t Now() const { return (Microseconds() - startUs) / 1000; }
  void Add(const std::string& ev, nlohmann::json fields = nlohmann::json::object()) {
    const std::int64_t us = Microseconds() - startUs;
    events.push_back({{us / 1000, ev, std::move(fields)}, us});
  }
  std::size_t size() const { return events.size(); }
  std::vector<sim::TraceEvent> Events() const {
    std::vector<sim::TraceEvent> out;
    for (const auto& e : events) out.push_back(e.event);
    return out;
  }
};
Recorder g_trace;
FailingPictures g_pictures;
// The full names the path resolver gave, with the relative names asked for: the
// control names its pictures by the files it loaded, the trace by the names it
// asked for, as the simulated world does.
std::map<std::string, std::string> g_resolved;

std::string RelativeNameOf(const std::string& full) {
  auto it = g_resolved.find(full);
  return it == g_resolved.end() ? std::string() : it->second;
}

nlohmann::json PictureJson(const nlohmann::json& full) {
  if (!full.is_string()) return full;
  std::string relative = RelativeNameOf(full.get<std::string>());
  return relative.empty() ? full : nlohmann::json(relative);
}

// The panel state the control gives, its pictures renamed as the simulator
// names them.
nlohmann::json RenamePictures(nlohmann::json panel) {
  if (!panel.is_object()) return panel;
  if (panel.contains("machineSymbol")) panel["machineSymbol"] = PictureJson(panel["machineSymbol"]);
  if (panel.contains("symbols") && panel["symbols"].is_array())
    for (auto& sym : panel["symbols"]) sym = PictureJson(sym);
  for (const char* key : {"okKey", "funcKey"})
    if (panel.contains(key) && panel[key].is_object() && panel[key].contains("picture"))
      panel[key]["picture"] = PictureJson(panel[key]["picture"]);
  return panel;
}

// What the control tells of itself through its internal view: the pictures it
// loads and its status codes.
// Lives as long as the program.
class Watcher final : public hosting::ComObject<hosting::Lifetime::kProgram, com::IOvreltControlWatcher> {
 public:
  HRESULT STDMETHODCALLTYPE Event(BSTR ev, BSTR fieldsJson) override {
    try {
      const std::string kind = testhosts::Narrow(ev);
      nlohmann::json fields = nlohmann::json::parse(testhosts::Narrow(fieldsJson), nullptr, false);
      if (fields.is_discarded() || !fields.is_object()) return E_INVALIDARG;
      if (kind == "picture") {
        fields["file"] = RelativeNameOf(fields.value("path", std::string()));
        g_pictures.Loaded(fields["file"].get<std::string>());
      }
      g_trace.Add(kind, std::move(fields));
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};
Watcher g_watcher;

nlohmann::json ValueJson(const std::string& type, const std::string& text) {
  if (type == "Integer" || type == "Long") return std::strtoll(text.c_str(), nullptr, 10);
  if (type == "Single" || type == "Double") return std::strtod(text.c_str(), nullptr);
  if (type == "Boolean") return text == "True";
  if (type == "String") return text;
  if (type == "Empty") return nullptr;
  return type + ":" + text;
}

// "fail <number>" and its description as the error of a trace event.
nlohmann::json ErrorJson(const std::string& outcome, const std::string& description) {
  return {{"number", std::strtol(outcome.c_str() + 5, nullptr, 10)}, {"description", description}};
}

// A record of the host objects as the simulator's trace names the same call.
void OnRecord(const std::vector<std::string>& f) {
  auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
  const std::string op = at(0), outcome = at(1);
  const bool ok = outcome == "ok";
  if (op == "read") {
    nlohmann::json e = {{"name", at(2)}};
    if (ok)
      e["value"] = ValueJson(at(3), at(4));
    else
      e["error"] = ErrorJson(outcome, at(6));
    g_trace.Add("read", e);
  } else if (op == "write") {
    if (ok) g_trace.Add("write", {{"name", at(2)}, {"value", ValueJson(at(3), at(4))}});
  } else if (op == "resolve") {
    if (ok) g_resolved[at(3)] = at(2);
  } else if (op == "changePicture") {
    if (ok) g_trace.Add("changePicture", {{"name", at(2)}});
  } else if (op == "lookup") {
    if (ok) g_trace.Add("lookupText", {{"key", at(2)}, {"text", at(3)}});
  } else if (op == "report") {
    if (ok)
      g_trace.Add("report", {{"number", std::strtod(at(2).c_str(), nullptr)},
                             {"description", at(3)},
                             {"source", at(4)},
                             {"text", at(5)},
                             {"first", at(6) == "True"}});
  } else if (op == "closeMe") {
    if (ok) g_trace.Add("closeReport");
  }
}

bool InControl(HWND w) {
  for (; w; w = GetParent(w))
    if (w == g_trace.control) return true;
  return false;
}

LRESULT CALLBACK MessageHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (m->message == WM_TIMER && g_trace.control && InControl(m->hwnd)) g_trace.Add("tick");
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A message box of the control: recorded with its text and answered, as the operator would.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND w = reinterpret_cast<HWND>(wParam);
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::wcscmp(cls, L"#32770") == 0 && !GetPropW(w, L"OvreltAnswered")) {
      SetPropW(w, L"OvreltAnswered", reinterpret_cast<HANDLE>(1));
      wchar_t text[4096] = {};
      GetDlgItemTextW(w, 0xFFFF, text, 4096);
      g_trace.Add("message", {{"text", Utf8(text)}});
      PostMessageW(w, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// The player's clock window: its timer is for loops other than the host's own (see Player::OnClock).
HWND g_clock = nullptr;

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    // The host's own loop plays the scenario by the clock itself.
    if (msg.message == WM_TIMER && msg.hwnd == g_clock && g_clock) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void PumpUntil(std::int64_t t) {
  for (;;) {
    PumpPending();
    const std::int64_t now = g_trace.Now();
    if (now >= t) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(t - now), QS_ALLINPUT);
  }
}

VARIANT ToVariant(const Variant& v) {
  VARIANT out;
  VariantInit(&out);
  if (auto* i = std::get_if<Integer>(&v)) {
    V_VT(&out) = VT_I2;
    V_I2(&out) = *i;
  } else if (auto* l = std::get_if<Long>(&v)) {
    V_VT(&out) = VT_I4;
    V_I4(&out) = *l;
  } else if (auto* s = std::get_if<Single>(&v)) {
    V_VT(&out) = VT_R4;
    V_R4(&out) = *s;
  } else if (auto* d = std::get_if<double>(&v)) {
    V_VT(&out) = VT_R8;
    V_R8(&out) = *d;
  } else if (auto* b = std::get_if<bool>(&v)) {
    V_VT(&out) = VT_BOOL;
    V_BOOL(&out) = *b ? VARIANT_TRUE : VARIANT_FALSE;
  } else if (auto* t = std::get_if<std::string>(&v)) {
    V_VT(&out) = VT_BSTR;
    std::wstring w = testhosts::Widen(*t);
    V_BSTR(&out) = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  return out;
}

// config.txt's type and text of a value.
std::pair<std::string, std::string> ConfigValue(const Variant& v) {
  VARIANT var = ToVariant(v);
  auto out = testhosts::Describe(var);
  VariantClear(&var);
  return out;
}

std::string Line(const std::vector<std::string>& fields) {
  std::string s;
  for (size_t i = 0; i < fields.size(); ++i) s += (i ? "\t" : "") + testhosts::Escape(fields[i]);
  return s + "\n";
}

std::string TitleOf(HWND w) {
  wchar_t text[256] = {};
  GetWindowTextW(w, text, 256);
  return Utf8(text);
}

// The scenario's own desktop windows see their placing as the stand-ins do (desktop_helper.cpp) and trace
// it the same way: a z-order change with its place and the flags a program can see.
bool g_openingDesktopWindow = false;  // its own showing is no placing

LRESULT CALLBACK DesktopWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) g_trace.Add("windowClosed", {{"window", TitleOf(w)}});
  if (msg == WM_WINDOWPOSCHANGED && !g_openingDesktopWindow) {
    const auto& pos = *reinterpret_cast<const WINDOWPOS*>(lp);
    const bool activationOnly = pos.hwndInsertAfter == HWND_TOP && (pos.flags & SWP_NOMOVE) && (pos.flags & SWP_NOSIZE);
    if (!(pos.flags & SWP_NOZORDER) && !activationOnly) {
      RECT r{};
      GetWindowRect(w, &r);
      const std::string after = pos.hwndInsertAfter == HWND_TOPMOST     ? "HWND_TOPMOST"
                                : pos.hwndInsertAfter == HWND_NOTOPMOST ? "HWND_NOTOPMOST"
                                : pos.hwndInsertAfter == HWND_TOP       ? "HWND_TOP"
                                : pos.hwndInsertAfter == HWND_BOTTOM    ? "HWND_BOTTOM"
                                                                        : TitleOf(pos.hwndInsertAfter);
      g_trace.Add("setWindowPos", {{"window", TitleOf(w)},
                                   {"x", r.left},
                                   {"y", r.top},
                                   {"cx", r.right - r.left},
                                   {"cy", r.bottom - r.top},
                                   {"insertAfter", after},
                                   {"flags", pos.flags & (SWP_NOACTIVATE | SWP_SHOWWINDOW)}});
    }
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// The screen's twips per pixel, across and down, as the control scales by them.
std::pair<double, double> ScreenTwipsPerPixel() {
  constexpr double kTwipsPerInch = 1440;
  HDC screen = GetDC(nullptr);
  const std::pair<double, double> out{kTwipsPerInch / GetDeviceCaps(screen, LOGPIXELSX),
                                      kTwipsPerInch / GetDeviceCaps(screen, LOGPIXELSY)};
  ReleaseDC(nullptr, screen);
  return out;
}

// The panel's extent in pixels from its parts' geometry, as the simulator frames its snapshots: the keys
// and the three boxes, and the six pixels the design leaves right of the OK key.
SIZE PanelExtent(const nlohmann::json& panel) {
  constexpr int kRightMargin = 6;
  if (!panel.is_object() || !panel.contains("geometry")) return {0, 0};
  const nlohmann::json& g = panel["geometry"];
  double right = 0, bottom = 0;
  auto part = [&](const char* name, bool tall) {
    if (!g.contains(name) || !g[name].is_array() || g[name].size() != 4) return;
    right = std::max(right, g[name][0].get<double>() + g[name][2].get<double>());
    if (tall) bottom = std::max(bottom, g[name][1].get<double>() + g[name][3].get<double>());
  };
  for (const char* key : {"SchrittOkKey", "SchrittFunkKey"}) part(key, false);
  for (const char* box : {"MaschinenPic", "SchrittHandPic", "SchrittTextPic"}) part(box, true);
  const auto [twipsX, twipsY] = ScreenTwipsPerPixel();
  return {static_cast<LONG>(std::lround(right / twipsX)) + kRightMargin,
          static_cast<LONG>(std::lround(bottom / twipsY))};
}

class Player {
 public:
  Player(const Scenario& s, std::filesystem::path out, bool standIns)
      : s_(s), out_(std::move(out)), standIns_(standIns) {}
  ~Player() {
    Destroy();
    CloseClock();
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
    World::SetRecordListener(nullptr);
  }

  int Play(std::ostream& err) {
    simtool::LanguageTexts texts;
    if (!PrepareFileArea(&texts, err) || !WriteHostConfig(texts, err) || !ServeHostObjects(err)) return kExitProblems;
    HHOOK cbt = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
    HHOOK msgs = SetWindowsHookExW(WH_GETMESSAGE, MessageHook, nullptr, GetCurrentThreadId());
    if (!StartStandIns(err) || !CreateControl(err)) return kExitProblems;

    if (!OpenClock(err)) return kExitProblems;
    while (next_ < s_.events.size()) {
      PumpUntil(s_.events[next_].at);
      PlayDue();
    }
    PumpUntil(s_.until);
    Destroy();
    CloseClock();

    UnhookWindowsHookEx(cbt);
    UnhookWindowsHookEx(msgs);
    g_pictures.Discard();
    return WriteOutputs(err);
  }

  // The scenario's events reach the control as a real host's timers and input do: through whatever message
  // loop runs, the host's own, or the control's while it waits inside a call (for a program to close, say).
  void PlayDue() {
    while (next_ < s_.events.size() && s_.events[next_].at <= g_trace.Now()) {
      const ScenarioEvent& e = s_.events[next_++];
      ArmClock();
      Perform(e);
      PumpPending();  // what the event posted (a key's click) is handled before the next event
    }
    ArmClock();
  }

  // Only a loop other than the host's own dispatches the clock's timer: the control is inside a call.
  void OnClock() {
    PlayDue();
    if (next_ < s_.events.size() || g_trace.Now() < s_.until + s_.endWaitMs) return;
    // A wait without end never returns to the host's loop: the run stops here, as the simulator's does.
    KillTimer(g_clock, kClockTimer);
    std::cerr << "schrittleiste-winhost: " << simtool::EndedInCallMessage(s_) << "\n";
    WriteOutputs(std::cerr);
    std::cout.flush();
    std::cerr.flush();
    // Nothing of the control may run any more: its stack is below us. The job ends the stand-ins.
    TerminateProcess(GetCurrentProcess(), kExitProblems);
  }

  void ArmClock() {
    const std::int64_t at = next_ < s_.events.size() ? s_.events[next_].at : s_.until + s_.endWaitMs;
    const std::int64_t wait = std::max<std::int64_t>(at - g_trace.Now(), USER_TIMER_MINIMUM);
    SetTimer(g_clock, kClockTimer, static_cast<UINT>(std::min<std::int64_t>(wait, 0x7FFFFFFF)), nullptr);
  }

  static LRESULT CALLBACK ClockProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_TIMER && wp == kClockTimer) {
      if (auto* self = reinterpret_cast<Player*>(GetWindowLongPtrW(w, GWLP_USERDATA))) self->OnClock();
      return 0;
    }
    return DefWindowProcW(w, msg, wp, lp);
  }

  bool OpenClock(std::ostream& err) {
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
    ArmClock();
    return true;
  }

  void CloseClock() {
    if (!g_clock) return;
    KillTimer(g_clock, kClockTimer);
    DestroyWindow(g_clock);
    g_clock = nullptr;
  }

  // The file area the control works on (a private copy when pictures are to fail), its language texts, and
  // how outputs name it.
  bool PrepareFileArea(simtool::LanguageTexts* texts, std::ostream& err) {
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

  // The host objects' world: the file area's root, the scenario's variables and every language text.
  bool WriteHostConfig(const simtool::LanguageTexts& texts, std::ostream& err) {
    const std::string& areaText = result_.output.fileAreaFull;

    std::error_code ec;
    std::filesystem::create_directories(out_ / "hosts", ec);
    if (ec) {
      err << "schrittleiste-winhost: cannot create the output folder " << out_.string() << ": " << ec.message()
          << "\n";
      return false;
    }
    std::string config = Line({"root", areaText});
    for (const auto& [name, value] : s_.variables) {
      auto [type, text] = ConfigValue(value);
      config += Line({"var", name, type, text});
    }
    auto allTexts = texts.texts;
    for (const auto& [key, text] : s_.texts) allTexts[key] = text;
    for (const auto& [key, text] : allTexts) config += Line({"text", key, text});
    std::string error;
    std::filesystem::path hosts = std::filesystem::absolute(out_ / "hosts");
    std::filesystem::remove(hosts / "record.txt", ec);
    if (!simtool::WriteWholeFile(hosts / "config.txt", config, &error)) {
      err << "schrittleiste-winhost: " << error << "\n";
      return false;
    }
    SetEnvironmentVariableW(L"OVRELT_TEST_HOSTS", hosts.wstring().c_str());
    World::SetRecordListener(OnRecord);
    return true;
  }

  // Copies of the desktop helper for the scenario's programs, started from their own folder.
  bool StartStandIns(std::ostream& err) {
    if (!standIns_ || s_.programs.empty()) return true;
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
  bool CreateControl(std::ostream& err) {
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
    view_->Watch(&g_watcher);
    // A host laid out for the scenario's screen gives the control the place of its scaled panel.
    const SIZE panel = PanelExtent(PanelState());
    if (panel.cx > 0 && panel.cy > 0 && (panel.cx != kPanelWidth || panel.cy != kPanelHeight))
      container_->Resize(RECT{0, 0, panel.cx, panel.cy});
    IOleWindow* ow = nullptr;
    if (SUCCEEDED(container_->object()->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&ow)))) {
      ow->GetWindow(&g_trace.control);
      ow->Release();
    }
    // The simulated control is made in no time: the scenario's time starts once the real one stands, or the
    // making's cost (tens of ms under Wine, hundreds under load) would put its timer behind the events.
    g_trace.startUs = Microseconds();
    for (auto& e : g_trace.events) {
      e.event.t = 0;
      e.us = 0;
    }
    return true;
  }

  // The trace, with the stand-ins' own log merged in, and the storyboard.
  int WriteOutputs(std::ostream& err) {
    result_.events = g_trace.Events();
    if (standIns_ && !s_.programs.empty())
    {
      result_.events = Merge(g_trace.events, ReadStandInLog(out_ / "programs", g_trace.startUs));
      // The storyboard finds each snapshot by its place in the trace, which the merge moved.
      size_t n = 0;
      for (size_t i = 0; i < result_.events.size() && n < result_.snapshots.size(); ++i)
        if (result_.events[i].ev == "snapshot") result_.snapshots[n++].traceIndex = i;
    }
    result_.virtualTime = g_trace.Now();
    int exit = kExitOk;
    for (const auto& snap : result_.snapshots)
      if (snap.drawFailed) {
        err << "schrittleiste-winhost: snapshot '" << snap.name << "' has no picture: " << snap.error << "\n";
        exit = kExitProblems;
      }
    std::string error;
    if (!simtool::WriteTraceFile(out_ / "trace.jsonl", result_.events, result_.output, &error) ||
        !simtool::WriteStoryboard(out_ / "index.html", std::filesystem::path(s_.file).stem().string(), result_,
                                  &error)) {
      err << "schrittleiste-winhost: " << error << "\n";
      return kExitProblems;
    }
    return exit;
  }

 private:
  bool ServeHostObjects(std::ostream& err) {
    for (const auto& c : testhosts::kClasses) {
      // The ProgID must lead to our class; the test host DLL's registration writes the same.
      CLSID found;
      if (FAILED(CLSIDFromProgID(c.progId, &found)) || found != c.clsid) {
        std::wstring key = std::wstring(L"Software\\Classes\\") + c.progId + L"\\CLSID";
        if (RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, c.clsidText,
                            static_cast<DWORD>((std::wcslen(c.clsidText) + 1) * sizeof(wchar_t))) != ERROR_SUCCESS) {
          err << "schrittleiste-winhost: cannot register " << Utf8(c.progId) << "\n";
          return false;
        }
      }
      factories_.push_back(std::make_unique<Factory>(c.kind));
      DWORD cookie = 0;
      HRESULT hr = CoRegisterClassObject(c.clsid, factories_.back().get(), CLSCTX_INPROC_SERVER,
                                         REGCLS_MULTIPLEUSE, &cookie);
      if (FAILED(hr)) {
        err << "schrittleiste-winhost: cannot serve " << Utf8(c.progId) << "\n";
        return false;
      }
      cookies_.push_back(cookie);
    }
    return true;
  }

  void OpenDesktopWindow(const simtool::WindowSpec& w) {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = DesktopWindowProc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = L"OvreltWinhostDesktopWindow";
      RegisterClassW(&wc);
      registered = true;
    }
    g_openingDesktopWindow = true;
    HWND h = CreateWindowExW(0, L"OvreltWinhostDesktopWindow", testhosts::Widen(w.title).c_str(),
                             WS_OVERLAPPEDWINDOW, 0, 200, 400, 200, nullptr, nullptr, GetModuleHandleW(nullptr),
                             nullptr);
    ShowWindow(h, w.active ? SW_SHOW : SW_SHOWNOACTIVATE);
    if (w.active) SetForegroundWindow(h);
    g_openingDesktopWindow = false;
    g_trace.Add("windowOpened", {{"window", w.title}});
  }

  void Mark(const ScenarioEvent& e, nlohmann::json detail) {
    g_trace.Add("scenario", {{"index", e.index}, {"action", simtool::ActionName(e.action)}, {"detail", detail}});
  }

  void HostError(const char* during, HRESULT hr, const EXCEPINFO& info) {
    nlohmann::json f = {{"during", during}, {"number", static_cast<long>(hr)}};
    if (info.bstrDescription) f["description"] = testhosts::Narrow(info.bstrDescription);
    g_trace.Add("hostError", f);
  }

  void Invoke(const char* during, HRESULT (*call)(IDispatch*, EXCEPINFO*, void*), void* arg) {
    if (!control_) return;
    EXCEPINFO info{};
    HRESULT hr = call(control_, &info, arg);
    if (FAILED(hr)) HostError(during, hr, info);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrHelpFile);
  }

  void Put(const char* name, DISPID id, VARIANT v) {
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

  void Perform(const ScenarioEvent& e) {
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
            [](IDispatch* d, EXCEPINFO* info, void*) { return wintest::Method(d, wintest::kWerteLesen, nullptr, 0, info); },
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
  void OperatorOnDesktop(const simtool::DesktopAction& d) {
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
  void Press(const std::string& key) {
    if (!g_trace.control) return;
    g_trace.Add("press", {{"key", key}});
    const nlohmann::json panel = PanelState();
    if (!panel.is_object() || !panel.contains("geometry") || !panel["geometry"].contains(key)) return;
    const char* state = key == "SchrittOkKey" ? "okKey" : "funcKey";
    if (!panel.contains(state) || !panel[state].value("visible", false)) return;
    const nlohmann::json& g = panel["geometry"][key];
    if (!g.is_array() || g.size() != 4) return;
    const auto [twipsX, twipsY] = ScreenTwipsPerPixel();
    const int x = static_cast<int>((g[0].get<double>() + g[2].get<double>() / 2) / twipsX);
    const int y = static_cast<int>((g[1].get<double>() + g[3].get<double>() / 2) / twipsY);
    const LPARAM at = MAKELPARAM(x, y);
    PostMessageW(g_trace.control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(g_trace.control, WM_LBUTTONUP, 0, at);
  }

  void Snapshot(const std::string& name) {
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
  nlohmann::json PanelState() {
    if (!view_ || !control_) return nullptr;
    BSTR text = nullptr;
    if (FAILED(view_->PanelState(&text))) return nullptr;
    nlohmann::json panel = nlohmann::json::parse(testhosts::Narrow(text), nullptr, false);
    SysFreeString(text);
    return panel.is_discarded() ? nlohmann::json(nullptr) : RenamePictures(std::move(panel));
  }

  // The display list's text runs, from the same painter inside the control; null once it is gone.
  nlohmann::json TextRuns() {
    if (!view_ || !control_) return nullptr;
    BSTR text = nullptr;
    if (FAILED(view_->TextRuns(&text))) return nullptr;
    nlohmann::json runs = nlohmann::json::parse(testhosts::Narrow(text), nullptr, false);
    SysFreeString(text);
    return runs.is_discarded() ? nlohmann::json(nullptr) : runs;
  }

  void Destroy() {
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

  static constexpr UINT_PTR kClockTimer = 1;

  const Scenario& s_;
  std::size_t next_ = 0;  // the scenario's next event to play
  std::filesystem::path out_;
  simtool::RunResult result_;
  std::unique_ptr<wintest::TestContainer> container_;
  IDispatch* control_ = nullptr;
  com::IOvreltControlView* view_ = nullptr;
  bool standIns_ = false;
  std::vector<std::unique_ptr<Factory>> factories_;
  std::vector<DWORD> cookies_;
};

int Usage(std::ostream& out, int exit) {
  out << "usage: schrittleiste-winhost run SCENARIO.json [--out DIR] [--stand-ins]\n"
         "  Plays a simulator scenario on the registered control and writes DIR\\trace.jsonl, a PNG per\n"
         "  snapshot and DIR\\index.html (DIR defaults to out\\<scenario name>).\n"
         "  --stand-ins: copies of ovrelt-desktop-helper.exe play the scenario's desktop programs, under their\n"
         "  command names in DIR\\programs (searched first) or at their full paths (an existing file that is\n"
         "  not such a copy is never replaced).\n"
         "  Exit 0 when played, 1 on a problem while playing (the end found the control inside a call that did\n"
         "  not return within the scenario's endWaitMs, say), 2 for a bad scenario or command line.\n";
  return exit;
}

}  // namespace

// Every process started from here on (the stand-ins and whatever they start) is in one job that ends
// them all when its last handle closes: when winhost ends, however it ends.
bool EndProgramsWithUs(std::ostream& err) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job && SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) &&
      AssignProcessToJobObject(job, GetCurrentProcess()))
    return true;  // the handle stays open for the life of the process
  err << "schrittleiste-winhost: the programs started cannot be tied to this process (error " << GetLastError()
      << "): they may outlive it\n";
  if (job) CloseHandle(job);
  return false;
}

int Main(int argc, char** argv) {
  std::string scenarioFile, outDir;
  bool standIns = false;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    return Usage(std::cout, kExitOk);
  if (argc < 3 || std::strcmp(argv[1], "run") != 0) return Usage(std::cerr, kExitBadInput);
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      outDir = argv[++i];
    else if (std::strcmp(argv[i], "--stand-ins") == 0)
      standIns = true;
    else if (scenarioFile.empty() && argv[i][0] != '-')
      scenarioFile = argv[i];
    else
      return Usage(std::cerr, kExitBadInput);
  }
  if (scenarioFile.empty()) return Usage(std::cerr, kExitBadInput);
  Scenario scenario;
  try {
    scenario = simtool::LoadScenario(scenarioFile, WindowsKnowsCodePage);
  } catch (const InputError& e) {
    std::cerr << e.what() << "\n";
    return kExitBadInput;
  }
  if (outDir.empty()) outDir = (std::filesystem::path("out") / std::filesystem::path(scenarioFile).stem()).string();
  EndProgramsWithUs(std::cerr);
  if (FAILED(OleInitialize(nullptr))) {
    std::cerr << "schrittleiste-winhost: OLE cannot start\n";
    return kExitProblems;
  }
  int exit = kExitProblems;
  try {
    Player player(scenario, outDir, standIns);
    exit = player.Play(std::cerr);
  } catch (const InputError& e) {
    std::cerr << e.what() << "\n";
    exit = kExitBadInput;
  } catch (const std::exception& e) {
    std::cerr << "schrittleiste-winhost: " << e.what() << "\n";
  }
  if (exit != kExitBadInput)
    std::cout << outDir << ": " << g_trace.size() << " events, "
              << std::count_if(g_trace.events.begin(), g_trace.events.end(),
                               [](const TimedEvent& e) { return e.event.ev == "tick"; })
              << " ticks\n";
  OleUninitialize();
  return exit;
}

}  // namespace ovrelt::winhost

int main(int argc, char** argv) { return ovrelt::winhost::Main(argc, argv); }
