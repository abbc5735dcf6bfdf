// A long run of the real control in a host of ours that records nothing. The host drives the refresh
// itself (WerteLesen, as a host may call it), so that weeks of a line's changes run in minutes: a step
// change on most refreshes across every machine, symbol row, key face and text length, a missing picture's
// message answered, key presses, the host's other calls (the panel's colour, a text of its own, the step's
// text again, a drawing into a picture of its own) and programs opened and closed by stand-ins; then the
// control destroyed and made again at each resolution, each one with a program opened and closed and then
// start = False / True. At intervals, with the panel showing the same state each time, it measures what
// the process holds and prints the figures as a table.
//
//   control_soak [--refreshes N] [--cycles K] [--programs P] [--starts S] [--samples M] [--check]
//
// --check: exit 1 when a counter does not come back to its level. The level is the measurement after the
// first interval (every kind of change has been drawn by then); every later one, of the long run and of
// each control made again, must hold
//   the GDI and USER objects:  exactly the level's (the same panel holds the same objects),
//   handles:                   at most kHandleSlack more,
//   private bytes:             at most kPrivateSlack more (the heap keeps some freed memory for reuse).
// Over the short run scripts/test plays (about 5,000 refreshes) that catches a single GDI or USER object
// kept, a handle kept on every program started, or 200 bytes kept a refresh. Nothing is timed: the figures
// are counts.
#include <windows.h>
#include <ocidl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

#include "backends/com/control_view.h"
#include "tests/win/com/host_world.h"
#include "tests/win/com/message_box_watch.h"
#include "tests/win/soak/soak_area.h"
#include "tests/win/soak/soak_counters.h"
#include "tests/win/soak/soak_line.h"
#include "tools/hosting/container.h"
#include "tools/hosting/dispatch_call.h"

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;
constexpr int kResolutions[] = {1280, 1024, 800};
constexpr int kUnchangedEvery = 10;    // one refresh in this many reads what the one before read
constexpr int kRareEvery = 300;        // one change in this many puts the step on M4, M5 or machine 6
constexpr int kOkPressEvery = 40;      // refreshes between two presses of the OK key
constexpr int kHostCallEvery = 25;     // refreshes between two of the host's other calls (a property, a draw)
constexpr int kChangesPerCycle = 200;  // refreshes of each control made again
constexpr int kTwipsPerInch = 1440;

constexpr long kHandleSlack = 4;
constexpr unsigned long long kPrivateSlack = 1ull << 20;

struct Options {
  long refreshes = 300000;
  int cycles = 30;
  int programs = 60;
  int starts = 300;
  int samples = 10;
  bool check = false;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](long& into, long least) {
      if (i + 1 >= argc) return false;
      into = std::strtol(argv[++i], nullptr, 10);
      return into >= least;
    };
    long n = 0;
    if (a == "--check") {
      o.check = true;
    } else if (a == "--refreshes" && number(n, 100)) {
      o.refreshes = n;
    } else if (a == "--cycles" && number(n, 0)) {
      o.cycles = static_cast<int>(n);
    } else if (a == "--programs" && number(n, 0)) {
      o.programs = static_cast<int>(n);
    } else if (a == "--starts" && number(n, 0)) {
      o.starts = static_cast<int>(n);
    } else if (a == "--samples" && number(n, 2)) {
      o.samples = static_cast<int>(n);
    } else {
      return false;
    }
  }
  return true;
}

struct Tally {
  long refreshes = 0, changes = 0, okPresses = 0, functionPresses = 0, programsOpened = 0, programsClosed = 0,
       starts = 0, made = 0;
};

struct Sample {
  std::string when;
  int resolution = 0;
  Tally tally;
  ProcessCounters counters;
};

// Runs what the thread has to do now (a repaint, a timer tick, a key's press) and returns once nothing is left.
void Drain() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

class Soak {
 public:
  Soak(const Options& o) : options_(o) {}
  ~Soak() {
    Destroy();
    if (folder_.empty()) return;
    wchar_t back[MAX_PATH];
    GetTempPathW(MAX_PATH, back);
    SetCurrentDirectoryW(back);
    RemoveSoakArea(folder_);
  }

  bool Prepare(std::string* error) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    folder_ = std::filesystem::path(temp) / ("ovrelt-soak-" + std::to_string(GetCurrentProcessId()));
    if (!MakeSoakArea(OVRELT_DESKTOP_HELPER, folder_, error)) return false;
    // The programs' start searches the current folder before the system's.
    SetCurrentDirectoryW(folder_.wstring().c_str());
    ConfigureLine(world_, folder_ / "area");
    controller_ = std::make_unique<Controller>();
    if (!controller_->ok()) return *error = "cannot create the variable server (are the servers registered?)", false;
    return true;
  }

  int Run() {
    if (!Make(kResolutions[0])) return 1;
    // Half the programs in the long run, the rest one in each control made again. A control that has
    // been stopped (start = False) opens no program again, so the starts come last in each control.
    const int programsFirst = options_.cycles ? options_.programs / 2 : options_.programs;
    const long perSample = options_.refreshes / options_.samples;
    const long programEvery = programsFirst ? options_.refreshes / (programsFirst + 1) : 0;
    Measure("made", kResolutions[0]);
    for (long i = 1; i <= options_.refreshes; ++i) {
      if (!Refresh(i % kUnchangedEvery ? Change() : controller_->now())) return 1;
      if (i % kOkPressEvery == 0) PressOk();
      if (i % kHostCallEvery == 0) CallAsAHost(i / kHostCallEvery);
      if (programEvery && i % programEvery == 0 && program_ < programsFirst) OpenAndCloseProgram();
      if (i % perSample == 0) Measure("refreshed", kResolutions[0]);
    }
    for (int c = 1; c <= options_.cycles; ++c) {
      const int resolution = kResolutions[c % std::size(kResolutions)];
      Destroy();
      if (!Make(resolution)) return 1;
      for (int i = 1; i <= kChangesPerCycle; ++i)
        if (!Refresh(Change())) return 1;
      PressOk();
      if (program_ < options_.programs) OpenAndCloseProgram();
      // The starts shared out over the controls, the first ones taking what does not divide.
      const int starts = options_.starts / options_.cycles + (c <= options_.starts % options_.cycles ? 1 : 0);
      for (int n = 0; n < starts; ++n) StartAgain();
      Measure("made again", resolution);
    }
    Print();
    return options_.check ? Check() : 0;
  }

 private:
  bool Make(int resolution) {
    controller_->SetInteger("parameter<.aufloesung>", resolution);
    container_ = std::make_unique<TestContainer>(kWidth, kHeight);
    if (FAILED(container_->Create(kProgId, RECT{0, 0, kWidth, kHeight})) || !(control_ = container_->dispatch())) {
      std::printf("cannot create the control (are the servers registered?)\n");
      return false;
    }
    ++tally_.made;
    Put(control_, kHandOkErlaubt, Bool(true));
    Put(control_, kStart, Bool(true));
    Drain();
    return true;
  }

  void Destroy() {
    if (control_) control_->Release();
    control_ = nullptr;
    if (container_) container_->Destroy();
    container_.reset();
    Drain();
  }

  ovrelt::wintest::LineState Change() {
    ++tally_.changes;
    return NextChange(random_, controller_->now(), kRareEvery);
  }

  bool Refresh(const ovrelt::wintest::LineState& state) {
    controller_->Set(state);
    if (FAILED(Method(control_, kWerteLesen, nullptr, 0))) {
      std::printf("WerteLesen failed at refresh %ld\n", tally_.refreshes + 1);
      return false;
    }
    ++tally_.refreshes;
    Drain();
    return true;
  }

  nlohmann::json PanelState() {
    ovrelt::com::IOvreltControlView* view = nullptr;
    if (FAILED(control_->QueryInterface(ovrelt::com::IID_IOvreltControlView, reinterpret_cast<void**>(&view))))
      return nullptr;
    BSTR json = nullptr;
    std::string text;
    if (SUCCEEDED(view->PanelState(&json)) && json)
      for (const wchar_t* c = json; *c; ++c) text += static_cast<char>(*c);
    SysFreeString(json);
    view->Release();
    return nlohmann::json::parse(text, nullptr, false);
  }

  // A click on a key that is shown, as the mouse would give it to the panel's window.
  bool Press(const char* key, const char* face) {
    const nlohmann::json state = PanelState();
    if (!state.is_object() || !state.value(face, nlohmann::json::object()).value("visible", false)) return false;
    const nlohmann::json at = state["geometry"].value(key, nlohmann::json());
    IOleInPlaceObject* inPlace = nullptr;
    HWND panel = nullptr;
    if (!at.is_array() || at.size() != 4 ||
        FAILED(control_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace))))
      return false;
    inPlace->GetWindow(&panel);
    inPlace->Release();
    HDC screen = GetDC(nullptr);
    const double twips = static_cast<double>(kTwipsPerInch) / GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    const int x = static_cast<int>((at[0].get<double>() + at[2].get<double>() / 2) / twips);
    const int y = static_cast<int>((at[1].get<double>() + at[3].get<double>() / 2) / twips);
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessageW(panel, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    Drain();
    return true;
  }

  void PressOk() { tally_.okPresses += Press("SchrittOkKey", "okKey"); }

  bool PressFunction() {
    const bool pressed = Press("SchrittFunkKey", "funcKey");
    tally_.functionPresses += pressed;
    return pressed;
  }

  // In turn: the editor ended by the key, the editor ended by the next step, the glue unit's program
  // brought forward and put back, and a function without a definition.
  void OpenAndCloseProgram() {
    const int kind = program_++ % 4;
    const int machine = kind == 2 ? 3 : 1, function = kind == 3 ? 2 : 1;
    const wchar_t* title = kind == 2 ? kGlueTitle : kEditorTitle;
    ovrelt::wintest::LineState at{machine * 1000 + 5, 0, 0, function, kFunctionOffered, 0};
    if (!Refresh(at) || !PressFunction()) return;
    const bool opened = FindWindowW(nullptr, title) != nullptr && kind != 3;
    tally_.programsOpened += opened;
    Refresh(at);
    if (kind == 1) {
      at.step += 1;
      Refresh(at);
    } else {
      PressFunction();
    }
    HWND still = FindWindowW(nullptr, title);
    tally_.programsClosed += opened && (kind == 2 ? still != nullptr : still == nullptr);
  }

  // What else a host does now and then, in turn: the panel's colour, a text of its own in the step's
  // lines (short, or long enough for two), the step's text again, and a drawing of the control into a
  // picture of the host's.
  void CallAsAHost(long n) {
    switch (n % 4) {
      case 0:
        Put(control_, kBackColor, Int(n % 8 ? 0xC0C0C0 : 0x80000000 | COLOR_BTNFACE));
        break;
      case 1: {
        VARIANT text;
        VariantInit(&text);
        V_VT(&text) = VT_BSTR;
        V_BSTR(&text) = SysAllocString(n % 8 == 1 ? L"9: A text of the host's own, long enough to be broken onto the "
                                                    L"second line of the step text at every width of the screen"
                                                  : L"9: A short one");
        Method(control_, kSchrittTextAnzeigen, &text, 1);
        VariantClear(&text);
        break;
      }
      case 2:
        Put(control_, kKopfzeileGedrueckt, Bool(true));
        break;
      default:
        DrawIntoAPicture();
        break;
    }
    Drain();
  }

  void DrawIntoAPicture() {
    IViewObject* view = nullptr;
    if (FAILED(control_->QueryInterface(IID_IViewObject, reinterpret_cast<void**>(&view)))) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, kWidth, kHeight);
    HGDIOBJ old = SelectObject(memory, picture);
    RECTL bounds{0, 0, kWidth, kHeight};
    view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, memory, &bounds, nullptr, nullptr, 0);
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    view->Release();
  }

  void StartAgain() {
    Put(control_, kStart, Bool(false));
    Drain();
    Put(control_, kStart, Bool(true));
    Drain();
    ++tally_.starts;
  }

  // With the panel in the same state every time: the same step, and each key's face made anew.
  void Measure(const char* when, int resolution) {
    Refresh({1002, kOkOffered, 0, 2, kFunctionOffered, 0});
    Refresh(kParked);
    samples_.push_back({when, resolution, tally_, MeasureProcess(control_)});
  }

  void Print() const {
    std::printf("%s\n", CountersSource(control_).c_str());
    std::printf("%-10s %5s %9s %9s %7s %9s %6s %5s %11s %7s %4s %4s  %s\n", "when", "width", "refreshes", "changes",
                "presses", "programs", "starts", "made", "private KB", "handles", "GDI", "USER", "GDI by kind");
    for (const Sample& s : samples_) {
      const Tally& t = s.tally;
      std::printf("%-10s %5d %9ld %9ld %7ld %4ld/%-4ld %6ld %5ld %11llu %7ld %4ld %4ld  %s\n", s.when.c_str(),
                  s.resolution, t.refreshes, t.changes, t.okPresses + t.functionPresses, t.programsOpened,
                  t.programsClosed, t.starts, t.made, s.counters.privateBytes / 1024, s.counters.handles,
                  s.counters.gdi, s.counters.user, s.counters.gdiDetail.c_str());
    }
    const Tally& t = tally_;
    std::printf(
        "totals: %ld refreshes, %ld changes, %ld presses of the OK key and %ld of the function key, %ld "
        "programs opened and %ld closed, %ld starts, %ld controls made, %zu messages answered\n",
        t.refreshes, t.changes, t.okPresses, t.functionPresses, t.programsOpened, t.programsClosed, t.starts, t.made,
        boxes_.seen().size());
    if (samples_.size() < 2) return;
    const ProcessCounters &level = samples_[1].counters, &end = samples_.back().counters;
    std::printf("level (measurement 2) and end: private-KB %llu %llu handles %ld %ld GDI %ld %ld USER %ld %ld\n",
                level.privateBytes / 1024, end.privateBytes / 1024, level.handles, end.handles, level.gdi, end.gdi,
                level.user, end.user);
  }

  int Check() const {
    if (samples_.size() < 3) return std::printf("FAIL: too few measurements to compare\n"), 1;
    const ProcessCounters& level = samples_[1].counters;
    int failures = 0;
    for (std::size_t i = 2; i < samples_.size(); ++i) {
      const ProcessCounters& c = samples_[i].counters;
      auto fail = [&](const char* what, long long grew) {
        ++failures;
        std::printf("FAIL: measurement %zu (%s, %ld refreshes, %ld made): %s %+lld beyond the level\n", i + 1,
                    samples_[i].when.c_str(), samples_[i].tally.refreshes, samples_[i].tally.made, what, grew);
      };
      if (c.gdi != level.gdi) fail("GDI objects", c.gdi - level.gdi);
      if (c.user != level.user) fail("USER objects", c.user - level.user);
      if (c.handles > level.handles + kHandleSlack) fail("handles", c.handles - level.handles);
      if (c.privateBytes > level.privateBytes + kPrivateSlack)
        fail("private bytes", static_cast<long long>(c.privateBytes - level.privateBytes));
    }
    std::printf(
        "%s: %zu measurements against the level of the second (GDI and USER objects the same, handles "
        "within %ld, private bytes within %llu KB)\n",
        failures ? "FAIL" : "ok", samples_.size(), kHandleSlack, kPrivateSlack / 1024);
    return failures ? 1 : 0;
  }

  Options options_;
  HostWorld world_{"soak"};
  MessageBoxWatch boxes_;
  std::unique_ptr<Controller> controller_;
  std::filesystem::path folder_;
  std::unique_ptr<TestContainer> container_;
  IDispatch* control_ = nullptr;
  std::mt19937 random_{35};
  Tally tally_;
  int program_ = 0;
  std::vector<Sample> samples_;
};

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::printf(
        "usage: control_soak [--refreshes N] [--cycles K] [--programs P] [--starts S] [--samples M] [--check]\n"
        "  N refreshes of one control (default 300000, most of them a step change) with half of P programs\n"
        "  opened and closed (60) and M measurements (10); then K times the control destroyed and made\n"
        "  again (30), each with 200 changes, one of the other programs and its share of S times start =\n"
        "  False / True (300). Prints what the process holds at each measurement.\n"
        "  --check  exit 1 when a counter does not come back to its level\n"
        "  Needs the control and the test host objects registered.\n");
    return argc == 2 && std::strcmp(argv[1], "--help") == 0 ? 0 : 2;
  }
  if (FAILED(OleInitialize(nullptr))) return std::printf("OleInitialize failed\n"), 1;
  int rc = 1;
  {
    Soak soak(o);
    std::string error;
    if (soak.Prepare(&error))
      rc = soak.Run();
    else
      std::printf("%s\n", error.c_str());
  }
  OleUninitialize();
  return rc;
}
