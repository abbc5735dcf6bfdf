#pragma once
// Implements no port itself: the whole simulated world (line, host, desktop, panel) in one object,
// with the Platform it hands to the control's Module.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "backends/sim/sim_clock.h"
#include "backends/sim/sim_desktop.h"
#include "backends/sim/sim_host.h"
#include "backends/sim/sim_keyboard.h"
#include "backends/sim/sim_os.h"
#include "backends/sim/sim_panel.h"
#include "backends/sim/sim_processes.h"
#include "backends/sim/sim_text.h"
#include "backends/sim/trace.h"
#include "src/platform/module.h"

namespace ovrelt::sim {

class StatusRecorder : public StatusListener {
 public:
  explicit StatusRecorder(Trace& trace) : trace_(trace) {}
  void FunktionAusgefuehrt(Integer code) override {
    codes.push_back(code);
    trace_.Add("status", {{"code", code}});
  }
  std::vector<Integer> codes;

 private:
  Trace& trace_;
};

class SimWorld {
 public:
  explicit SimWorld(std::filesystem::path fileArea = {});
  SimWorld(const SimWorld&) = delete;
  SimWorld& operator=(const SimWorld&) = delete;

  SimClock clock;
  Trace trace{[this] { return clock.Now(); }};
  Failures failures;
  LineVariables variables{trace, failures};
  FileArea files;
  SimHost host{trace, failures, variables, files};
  SimDesktop desktop{clock, trace};
  SimProcesses processes{clock, trace, desktop};
  SimKeyboard keyboard{trace};
  SimProfileReader profiles;
  SimMessageBoxes messageBoxes{clock, trace};
  SimScreen screen;
  SimModuleInfo moduleInfo;
  SimPictureLoader pictures{trace, failures, host, GifHeaderDecoder};
  SimText text;
  StatusRecorder statuses{trace};
  std::map<std::string, std::string> texts;  // language texts by key
  TextMeasure measure = FixedPitchMeasure;

  Platform platform();
  // Stands between the control and the world's ports when set before module() (a fault-injecting layer).
  std::function<Platform(const Platform&)> interposePorts;
  // The process-wide state of the control, made on first use.
  Module& module();
  // A fresh set of panel parts for one instance of the control.
  std::unique_ptr<SimPanelFactory> NewPanel();

  // Opens the host's own window and makes it the active one, as the host does before it creates controls.
  Long OpenHostWindow(const std::string& title = "DCWINDOW");

 private:
  std::unique_ptr<Module> module_;
};

}  // namespace ovrelt::sim
