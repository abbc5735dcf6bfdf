#pragma once
// winhost's one trace on the real clock, and what the control and its host objects tell it, written as
// the simulator's trace events.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/winhost/stand_ins.h"

#include <windows.h>

#include "backends/com/control_view.h"
#include "tools/winhost/failing_pictures.h"

namespace ovrelt::winhost {

// The trace on the real clock from the scenario's time 0: the clock the stand-ins log by.
struct Recorder {
  std::int64_t startUs = 0;
  std::vector<TimedEvent> events;
  HWND control = nullptr;  // the control's window while it stands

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
extern Recorder g_trace;
// The scenario's failing picture loads: the watcher tells it each load.
extern FailingPictures g_pictures;

std::string Utf8(const std::wstring& w);

// A record line of the host objects (its fields) as the simulator's trace names the same call.
void OnRecord(const std::vector<std::string>& fields);

// The panel state the control gives, its pictures renamed as the simulator names them.
nlohmann::json RenamePictures(nlohmann::json panel);

// What the control tells of itself through its internal view: the pictures it loads, its status codes
// and the windows it brings forward. Lives as long as the program.
com::IOvreltControlWatcher* ControlWatcher();

// From now on the control starts only these programs (found by the command line's rules), and no other
// program starts for real: the scenario's desktop is all there is, as in the simulator.
void StartOnly(std::vector<std::string> programs);

}  // namespace ovrelt::winhost
