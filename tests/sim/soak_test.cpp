// A long run of the control on the example line: random but valid line values, step changes, key presses,
// functions opened and closed, and now and then a failing host call. OVRELT_SOAK_TICKS sets the length
// (a few thousand ticks by default; 172800 are 24 hours of refresh).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "tools/scenario/scenario.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator statistics (its runtime exports them; not every compiler ships the header).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

namespace ovrelt::simtool {
namespace {

constexpr std::uint64_t kDefaultTicks = 3000;
constexpr std::int64_t kStepMs = 500;
constexpr std::size_t kKeepNewest = 8;
constexpr const char* kSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
constexpr const char* kHandEin = "Ch1.T_zyk_linie<.mw_handein>";
constexpr const char* kCustomer = "Ch1.T_zyk_linie<.mw_schritt_customer>";
constexpr const char* kFunktion = "Ch1.T_zyk_linie<.mw_funktion>";
constexpr const char* kHandEin2 = "Ch1.T_zyk_linie<.mw_handein2>";

// Resident and peak resident size of this process in kB.
std::uint64_t StatusKb(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field + ":", 0) == 0) return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10);
  return 0;
}

// Bytes the program holds on the heap now, whatever the allocator keeps back for itself.
std::uint64_t LiveHeapBytes() {
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

class Soak {
 public:
  explicit Soak(const Scenario& scenario) : world_(scenario.fileArea) {
    sim::SimWorld& w = world_;
    w.processes.programs = scenario.programs;
    for (const auto& [name, value] : scenario.variables) w.variables.Set(name, value);
    w.OpenHostWindow("DCWINDOW");
    for (const auto& wanted : scenario.windows) {
      sim::SimWindow window;
      window.title = wanted.title;
      w.desktop.Open(window);
    }
    // What the simulated host and desktop keep of the run would grow with it: only the newest are kept,
    // and events are counted as they happen.
    w.trace.SetWindow(kKeepNewest);
    w.host.KeepOnlyNewest(kKeepNewest);
    w.messageBoxes.KeepOnlyNewest(kKeepNewest);
    w.trace.SetListener([this](const sim::TraceEvent& e) {
      if (e.ev == "tick") ++ticks_, lastTick_ = e.t;
      if (e.ev == "launch") ++launches_;
      if (e.ev == "changePicture") pictureChanged_ = true;
    });
    Create();
  }
  ~Soak() {
    world_.trace.SetListener(nullptr);
    Destroy();
  }

  // Plays one half second of the line.
  void Step() {
    sim::SimWorld& w = world_;
    std::uniform_int_distribution<int> percent(0, 999);
    const int roll = percent(random_);
    if (roll < 50) NewStep();
    else if (roll < 70) Press("SchrittOkKey");
    else if (roll < 100) Press("SchrittFunkKey");
    else if (roll < 103) FailOneHostCall();
    w.clock.FastForwardBy(kStepMs);
    // The host shows another picture and, back on this one, a new instance of the control.
    if (pictureChanged_) {
      pictureChanged_ = false;
      Destroy();
      Create();
      ++instances_;
    }
  }

  std::uint64_t ticks() const { return ticks_; }
  std::int64_t lastTick() const { return lastTick_; }
  std::int64_t now() { return world_.clock.Now(); }
  std::uint64_t reports() const { return world_.host.reportCount(); }
  std::uint64_t launches() const { return launches_; }
  std::uint64_t escaped() const { return escaped_; }
  std::uint64_t injected() const { return injected_; }
  std::uint64_t instances() const { return instances_; }

 private:
  // The operator can only press a key that is shown.
  void Press(const char* key) {
    if (panel_->key(key).visible == True) Enter([&] { panel_->ReleaseMouseOn(key); });
  }

  void Create() {
    panel_ = world_.NewPanel();
    Enter([&] { control_ = std::make_unique<Schrittleiste>(world_.module(), *panel_); });
    Enter([&] { control_->HandOkErlaubt(True); });
    Enter([&] { control_->start(True); });
  }
  void Destroy() {
    Enter([&] { control_->UserControl_Terminate(); });
    control_.reset();
    panel_.reset();
  }

  template <class F>
  void Enter(F&& f) {
    try {
      f();
    } catch (...) {
      ++escaped_;  // the host's boundary would have to catch it
    }
  }

  // A step of one of the three machines, with the functions the example line defines for it.
  void NewStep() {
    static constexpr std::array<Integer, 6> kHandWords = {0, 0x101, 21, 10, 256, 257};
    static constexpr std::array<std::array<Integer, 3>, 3> kFunctions = {{{0, 1, 1}, {0, 2, 3}, {0, 1, 0}}};
    std::uniform_int_distribution<int> machine(0, 3), step(1, 9), pick(0, 5), coin(0, 1), fn(0, 2);
    const int m = machine(random_);
    sim::LineVariables& v = world_.variables;
    v.Set(kSchrittAm, static_cast<Integer>(m == 0 ? 0 : m * 1000 + step(random_)));
    v.Set(kHandEin, kHandWords[pick(random_)]);
    v.Set(kHandEin2, static_cast<Integer>(coin(random_) ? 512 : 0));
    v.Set(kCustomer, static_cast<Integer>(coin(random_)));
    v.Set(kFunktion, m == 0 ? Integer{0} : kFunctions[m - 1][fn(random_)]);
  }

  void FailOneHostCall() {
    static constexpr std::array<const char*, 5> kOps = {"ReadVariable", "WriteVariable", "ResolvePath", "LookupText",
                                                        "LoadPicture"};
    std::uniform_int_distribution<std::size_t> op(0, kOps.size() - 1);
    world_.failures.Add({kOps[op(random_)], "", -2147467259, "Host object busy", 1});
    ++injected_;
  }

  sim::SimWorld world_;
  std::unique_ptr<sim::SimPanelFactory> panel_;
  std::unique_ptr<Schrittleiste> control_;
  std::mt19937 random_{20261222};
  std::uint64_t ticks_ = 0, launches_ = 0, escaped_ = 0, injected_ = 0, instances_ = 1;
  bool pictureChanged_ = false;
  std::int64_t lastTick_ = 0;
};

TEST(Soak, TheControlRefreshesForAsLongAsItRunsAndHoldsNoMoreMemory) {
  std::uint64_t target = kDefaultTicks;
  if (const char* s = std::getenv("OVRELT_SOAK_TICKS")) target = std::max<std::uint64_t>(100, std::strtoull(s, nullptr, 10));
  const Scenario scenario =
      LoadScenario(std::string(OVRELT_SOURCE_DIR) + "/examples/scenarios/full-procedure.json", sim::SimText::Known);

  Soak soak(scenario);
  // A refresh that stops would never reach the target: the line time is bounded too.
  const std::int64_t timeLimit = static_cast<std::int64_t>(target) * kStepMs * 4;
  // The first tenth fills the caches (pictures, definitions, the window list); from then on the heap stays.
  const std::uint64_t warmUp = target / 10;
  while (soak.ticks() < warmUp && soak.now() < timeLimit) soak.Step();
  const std::uint64_t heapWarm = LiveHeapBytes(), rssWarm = StatusKb("VmRSS");
  std::uint64_t heapHigh = heapWarm;
  while (soak.ticks() < target && soak.now() < timeLimit) {
    soak.Step();
    heapHigh = std::max<std::uint64_t>(heapHigh, LiveHeapBytes());
  }
  ASSERT_GE(soak.ticks(), target) << "the refresh stopped";
  const std::uint64_t heapEnd = LiveHeapBytes();

  std::cout << "soak: " << soak.ticks() << " ticks in " << soak.now() / 1000 << " s of line time, "
            << soak.instances() << " instances (one more after each picture change), " << soak.launches()
            << " programs started, " << soak.injected() << " host failures, " << soak.reports()
            << " reports\n"
            << "soak: live heap after warm-up " << heapWarm / 1024 << " kB, highest " << heapHigh / 1024
            << " kB, at the end " << heapEnd / 1024 << " kB; resident after warm-up " << rssWarm << " kB, peak "
            << StatusKb("VmHWM") << " kB, at the end " << StatusKb("VmRSS") << " kB\n";

  EXPECT_EQ(soak.escaped(), 0u) << "nothing the control does may reach the host";
  EXPECT_GE(soak.lastTick(), soak.now() - 10000) << "the refresh went on to the end";
  EXPECT_GT(soak.launches(), 0u);
  EXPECT_GT(soak.reports(), 0u);
  EXPECT_LE(heapHigh, heapWarm + 64 * 1024) << "the heap grows with the run";
}

}  // namespace
}  // namespace ovrelt::simtool
