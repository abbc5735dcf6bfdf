#pragma once
// The scenario's clock in winhost, kept as the simulator keeps its virtual time: it goes on by the real time
// the host's own loop waits, by the length each of the control's sleeps asks for (however long it really
// takes), and not at all while the control or winhost works. The control's timer stays the real one: its
// tick is owed once the real timer has fired, and falls due at the moment of this clock at which it was
// armed plus its interval, as the simulated timer's does. So the control's ticks and the scenario's events
// keep the places among each other that they have in the simulator, however slow the machine.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <windows.h>

namespace ovrelt::winhost {

class ScenarioClock {
 public:
  struct Tick {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT interval = 0;
    std::int64_t dueUs = 0;    // on this clock
    bool fired = false;        // the real timer has fired since it was armed
    std::int64_t armedAt = 0;  // Microseconds() of the arming
  };

  ScenarioClock() = default;
  ~ScenarioClock();
  ScenarioClock(const ScenarioClock&) = delete;
  ScenarioClock& operator=(const ScenarioClock&) = delete;

  // Milliseconds since the scenario's start, as its events are timed.
  std::int64_t Now() const { return nowUs_ / 1000; }

  // The host's own loop waited `us` of real time, which takes this clock no further than `limitMs`.
  void Waited(std::int64_t us, std::int64_t limitMs);

  // From now on follows the sleeps and the timer of the control whose code is `control` (one clock at a
  // time). False with a reason when the control's module does not call them where they can be followed.
  bool Follow(HMODULE control, std::string* error);
  // Called after each of the control's sleeps and each firing of its timer: something may have come due.
  void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }

  // The control's armed timer that falls due first (of equal ones the one armed first); null without one.
  // A timer whose window is gone went with it.
  const Tick* NextTick() const;
  // The tick goes to the control now; the timer counts its next interval from here, as a timer not
  // disarmed meanwhile does.
  void Delivering(const Tick& tick);
  // The real timer is no longer waited for.
  void Forget(const Tick& tick);

  // What the control's calls tell the clock.
  void Slept(DWORD ms);
  void Armed(HWND window, UINT_PTR id, UINT interval);
  void Disarmed(HWND window, UINT_PTR id);
  void Fired(HWND window, UINT_PTR id);

 private:
  std::vector<Tick>::iterator Find(HWND window, UINT_PTR id);
  void Wake() {
    if (wake_) wake_();
  }

  std::int64_t nowUs_ = 0;
  std::vector<Tick> ticks_;  // in the order they were armed
  std::function<void()> wake_;
};

}  // namespace ovrelt::winhost
