#pragma once
// The player: a scenario played on the real control in a real container window, with winhost's own host
// objects and desktop windows, on the scenario's clock and the control's own timer (scenario_clock.h); its
// trace, snapshots and storyboard written as the simulator writes them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tools/scenario/language_texts.h"
#include "tools/scenario/run_result.h"
#include "tools/scenario/scenario.h"

#include <windows.h>

#include "backends/com/control_view.h"
#include "tools/hosting/container.h"
#include "tools/winhost/scenario_clock.h"
#include "tools/winhost/served_hosts.h"

namespace ovrelt::winhost {

inline constexpr int kExitOk = 0, kExitProblems = 1, kExitBadInput = 2;

class Player {
 public:
  Player(const simtool::Scenario& s, std::filesystem::path out, bool standIns)
      : s_(s), out_(std::move(out)), standIns_(standIns) {}
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // Plays the whole scenario and writes the outputs: kExitOk, or kExitProblems with the reason in `err`.
  int Play(std::ostream& err);

 private:
  void PlayScenario();
  void RunDue();
  bool Due() const;
  void WakeWhenDue();
  bool AwaitRealTick(const ScenarioClock::Tick& tick);
  void DeliverTick(const ScenarioClock::Tick& tick);
  void OnPlayMessage();
  static LRESULT CALLBACK ClockProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);
  bool OpenClock(std::ostream& err);
  void CloseClock();

  bool PrepareFileArea(simtool::LanguageTexts* texts, std::ostream& err);
  bool StartStandIns(std::ostream& err);
  bool CreateControl(std::ostream& err);
  int WriteOutputs(std::ostream& err);

  void Mark(const simtool::ScenarioEvent& e, nlohmann::json detail);
  void HostError(const char* during, HRESULT hr, const EXCEPINFO& info);
  void Invoke(const char* during, HRESULT (*call)(IDispatch*, EXCEPINFO*, void*), void* arg);
  void Put(const char* name, DISPID id, VARIANT v);
  void Perform(const simtool::ScenarioEvent& e);
  void OperatorOnDesktop(const simtool::DesktopAction& d);
  void Press(const std::string& key);
  void Snapshot(const std::string& name);
  nlohmann::json PanelState();
  nlohmann::json TextRuns();
  void Destroy();

  const simtool::Scenario& s_;
  ScenarioClock clock_;
  std::size_t next_ = 0;  // the scenario's next event to play
  std::filesystem::path out_;
  simtool::RunResult result_;
  ServedHosts hosts_;
  std::unique_ptr<wintest::TestContainer> container_;
  IDispatch* control_ = nullptr;
  com::IOvreltControlView* view_ = nullptr;
  bool standIns_ = false;
};

}  // namespace ovrelt::winhost
