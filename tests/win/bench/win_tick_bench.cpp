// One unchanged tick through the real control under Windows: WerteLesen invoked through IDispatch on the
// .ocx in our container, against its floor, six bare ReadVariable calls on the same in-process variable
// server (the test host objects) with the names made beforehand. Prints both and their ratio, and two rows
// that split the difference: the tick through the dual vtable, and the reads with the port's own work.
// The kinds take turns in short rounds, each round in another order, and each ratio is the median of the
// rounds' own: a burst of load on a shared machine moves a round or two, not the figure.
//
//   win_tick_bench [--count N] [--recording 0|1] [--check]
// --recording 0 stops the host objects writing record.txt, so that the floor is the call, not the file.
// --check: the tick must make exactly the floor's six reads and no other host call (no timing asserted);
// it records the calls whatever --recording says.
#include <windows.h>
#include <ocidl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "backends/win32/host_progids.h"
#include "host_objects.h"
#include "schrittleiste.h"
#include "src/control/line_variables.h"
#include "tools/hosting/dispatch_call.h"
#include "tests/win/com/host_world.h"
#include "tools/hosting/container.h"

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;
constexpr int kStep3OfMachine2 = 2003, kHandAndOk = 0x101;
constexpr int kRounds = 100;
constexpr char kAckWordOfMachine2[] = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>";

int Fail(const char* what) {
  std::printf("%s\n", what);
  return 1;
}

double Now() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

struct Options {
  long count = 10000;
  bool recording = true;
  bool check = false;
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--count" && i + 1 < argc) {
      o.count = std::strtol(argv[++i], nullptr, 10);
      if (o.count < kRounds) return false;
    } else if (a == "--recording" && i + 1 < argc) {
      const std::string v = argv[++i];
      if (v != "0" && v != "1") return false;
      o.recording = v == "1";
    } else if (a == "--help") {
      return false;
    } else if (a == "--check") {
      o.check = true;
    } else {
      return false;
    }
  }
  return true;
}

std::vector<std::string> TickNames() {
  return {ovrelt::kVarSchrittAm, ovrelt::kVarHandEin, ovrelt::kVarSchrittCustomer, ovrelt::kVarFunktion,
          ovrelt::kVarHandEin2,  kAckWordOfMachine2};
}

class Floor {
 public:
  bool Open() {
    CLSID clsid;
    if (FAILED(CLSIDFromProgID(ovrelt::win::kVariableServerProgId, &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOvreltVariableServer,
                                reinterpret_cast<void**>(&server_))))
      return false;
    for (const std::string& n : TickNames()) {
      std::wstring w(n.begin(), n.end());
      names_.push_back(SysAllocString(w.c_str()));
      narrow_.push_back(n);
      kept_.push_back(n);
    }
    return true;
  }
  // The six reads with what the control's port does around each call: the name's BSTR, made once, found
  // by comparing the name with the one kept for it, and stale error information cleared.
  bool ReadSixAsThePortDoes() {
    bool ok = true;
    for (std::size_t i = 0; i < narrow_.size(); ++i) {
      if (kept_[i] != narrow_[i]) return false;
      SetErrorInfo(0, nullptr);
      VARIANT v;
      VariantInit(&v);
      ok = SUCCEEDED(server_->ReadVariable(names_[i], &v)) && ok;
      VariantClear(&v);
    }
    return ok;
  }
  ~Floor() {
    for (BSTR b : names_) SysFreeString(b);
    if (server_) server_->Release();
  }
  bool ReadSix() {
    bool ok = true;
    for (BSTR b : names_) {
      VARIANT v;
      VariantInit(&v);
      ok = SUCCEEDED(server_->ReadVariable(b, &v)) && ok;
      VariantClear(&v);
    }
    return ok;
  }

 private:
  IOvreltVariableServer* server_ = nullptr;
  std::vector<BSTR> names_;
  std::vector<std::string> narrow_;  // the names as the control asks for them
  std::vector<std::string> kept_;    // and as the port keeps them beside their BSTRs
};

bool Tick(IDispatch* control) { return SUCCEEDED(Method(control, kWerteLesen, nullptr, 0)); }

// Every host call since `from`, as "op outcome name".
std::vector<std::string> CallsSince(const HostWorld& world, size_t from) {
  std::vector<std::string> out;
  const auto all = world.Records();
  for (size_t i = from; i < all.size(); ++i) {
    std::string line;
    for (size_t f = 0; f < all[i].size() && f < 3; ++f) line += (f ? " " : "") + all[i][f];
    out.push_back(line);
  }
  return out;
}

int Check(IDispatch* control, const HostWorld& world) {
  std::vector<std::string> expected;
  for (const std::string& n : TickNames()) expected.push_back("read ok " + n);
  std::sort(expected.begin(), expected.end());
  int failures = 0;
  for (int tick = 0; tick < 20; ++tick) {
    const size_t before = world.Records().size();
    if (!Tick(control)) {
      std::printf("tick %d: WerteLesen failed\n", tick);
      return 1;
    }
    auto calls = CallsSince(world, before);
    std::sort(calls.begin(), calls.end());
    if (calls != expected) {
      ++failures;
      std::printf("tick %d made %zu host calls, not the six reads:\n", tick, calls.size());
      for (const auto& c : calls) std::printf("  %s\n", c.c_str());
    }
  }
  std::printf("%s: 20 unchanged ticks, each the six reads and no other host call\n", failures ? "FAIL" : "ok");
  return failures ? 1 : 0;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

int Measure(IDispatch* control, Floor& floor, const Options& o) {
  // The same call through the dual interface's vtable: what of the tick is the late-bound dispatch.
  _Schrittleiste* dual = nullptr;
  if (FAILED(control->QueryInterface(IID__Schrittleiste, reinterpret_cast<void**>(&dual))))
    return Fail("the control offers no dual interface");
  enum Kind { kFloor, kTick, kVtable, kPort, kKinds };
  static const char* const kFailed[kKinds] = {"a floor read failed", "WerteLesen failed",
                                              "WerteLesen through the vtable failed", "a floor read failed"};
  const long perRound = o.count / kRounds;
  auto run = [&](int kind) {
    for (long i = 0; i < perRound; ++i) {
      const bool ok = kind == kFloor    ? floor.ReadSix()
                      : kind == kTick   ? Tick(control)
                      : kind == kVtable ? SUCCEEDED(dual->WerteLesen())
                                        : floor.ReadSixAsThePortDoes();
      if (!ok) return false;
    }
    return true;
  };
  double total[kKinds] = {}, best[kKinds];
  std::fill(std::begin(best), std::end(best), 1e30);
  std::vector<double> ratios[kKinds];
  for (int r = 0; r < kRounds; ++r) {
    double took[kKinds];
    for (int k = 0; k < kKinds; ++k) {
      const int kind = (k + r) % kKinds;  // each kind opens a round in turn
      const double t0 = Now();
      if (!run(kind)) return dual->Release(), Fail(kFailed[kind]);
      took[kind] = Now() - t0;
    }
    for (int k = 0; k < kKinds; ++k) {
      total[k] += took[k];
      best[k] = std::min(best[k], took[k]);
      ratios[k].push_back(took[k] / took[kFloor]);
    }
  }
  dual->Release();
  const double n = static_cast<double>(perRound) * kRounds;
#ifdef _WIN64
  const char* bits = "64";
#else
  const char* bits = "32";
#endif
  std::printf("win%s recording:%d, %ld calls of each in %d rounds; wall time per call, ratio the rounds' median\n",
              bits, o.recording ? 1 : 0, perRound * kRounds, kRounds);
  auto row = [&](const char* what, Kind k) {
    std::printf("  %-46s %10.0f ns  ratio %5.2f  (fastest rounds %.2f)\n", what, total[k] / n * 1e9, Median(ratios[k]),
                best[k] / best[kFloor]);
  };
  row("floor: six ReadVariable, names made before", kFloor);
  row("tick: WerteLesen through IDispatch", kTick);
  row("the same tick through the dual vtable", kVtable);
  row("six reads with the port's per-call work", kPort);
  return 0;
}

int Run(const Options& o) {
  HostWorld world("tick-bench");
  world.TypicalLine(kStep3OfMachine2, kHandAndOk);
  if (!o.recording && !o.check) world.Config({"record", "off"});

  TestContainer container(kWidth, kHeight);
  if (FAILED(container.Create(kProgId, RECT{0, 0, kWidth, kHeight})))
    return Fail("cannot create the control (are the servers registered?)");
  IDispatch* control = container.dispatch();
  if (!control) return Fail("the control offers no IDispatch");
  int rc = 0;
  // The first refresh draws the step; every one after it is the unchanged tick. The timer stays off:
  // its ticks would land between the measured calls.
  if (!Tick(control)) {
    std::printf("the first WerteLesen failed\n");
    rc = 1;
  } else {
    PumpFor(200);
    if (o.check) {
      rc = Check(control, world);
    } else {
      Floor floor;
      if (floor.Open()) {
        rc = Measure(control, floor, o);
      } else {
        std::printf("cannot create the variable server\n");
        rc = 1;
      }
    }
  }
  control->Release();
  container.Destroy();
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    const bool help = argc == 2 && std::strcmp(argv[1], "--help") == 0;
    std::printf(
        "usage: win_tick_bench [--count N] [--recording 0|1] [--check]\n"
        "  Times N unchanged ticks (WerteLesen through IDispatch, default 10000, at least %d) against N times\n"
        "  six ReadVariable calls on the same variable server, and prints both and their ratio.\n"
        "  --recording 0  the host objects write no record.txt\n"
        "  --check        no timing: each of 20 ticks must make the six reads and no other host call\n"
        "  Needs the control and the test host objects registered.\n",
        kRounds);
    return help ? 0 : 2;
  }
  if (FAILED(OleInitialize(nullptr))) return Fail("OleInitialize failed");
  const int rc = Run(o);
  OleUninitialize();
  return rc;
}
