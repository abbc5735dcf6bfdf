// The scenario's clock, and the control's calls it follows through the control module's imports.
// The scenario library's headers first (through the stand-ins'): one of them declares a name that
// windows.h makes a macro.
#include "tools/winhost/stand_ins.h"

#include "tools/winhost/scenario_clock.h"

#include <algorithm>

#include "tools/winhost/import_patch.h"

namespace ovrelt::winhost {
namespace {

ScenarioClock* g_followed = nullptr;

using SleepFunction = VOID(WINAPI*)(DWORD);
using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
using KillTimerFunction = BOOL(WINAPI*)(HWND, UINT_PTR);
SleepFunction g_sleep = nullptr;
SetTimerFunction g_setTimer = nullptr;
KillTimerFunction g_killTimer = nullptr;

VOID WINAPI ControlSleep(DWORD ms) {
  g_sleep(ms);
  if (g_followed) g_followed->Slept(ms);
}

// The real timer's message comes here instead of to the control's window: the clock hands the tick on.
VOID CALLBACK TimerFired(HWND window, UINT, UINT_PTR id, DWORD) {
  if (g_followed) g_followed->Fired(window, id);
}

UINT_PTR WINAPI ControlSetTimer(HWND window, UINT_PTR id, UINT interval, TIMERPROC proc) {
  // Only a window's own timer is the control's tick; one with a procedure of its own is left alone.
  if (!window || proc || !g_followed) return g_setTimer(window, id, interval, proc);
  const UINT_PTR set = g_setTimer(window, id, interval, TimerFired);
  if (set) g_followed->Armed(window, id, interval);
  return set;
}

BOOL WINAPI ControlKillTimer(HWND window, UINT_PTR id) {
  const BOOL killed = g_killTimer(window, id);
  if (g_followed) g_followed->Disarmed(window, id);
  return killed;
}

}  // namespace

ScenarioClock::~ScenarioClock() {
  if (g_followed == this) g_followed = nullptr;
}

void ScenarioClock::Waited(std::int64_t us, std::int64_t limitMs) {
  nowUs_ = std::max(nowUs_, std::min(nowUs_ + std::max<std::int64_t>(us, 0), limitMs * 1000));
}

bool ScenarioClock::Follow(HMODULE control, std::string* error) {
  struct Import {
    const char* dll;
    const char* name;
    void* replacement;
    void** original;
  };
  const Import imports[] = {
      {"kernel32.dll", "Sleep", reinterpret_cast<void*>(ControlSleep), reinterpret_cast<void**>(&g_sleep)},
      {"user32.dll", "SetTimer", reinterpret_cast<void*>(ControlSetTimer), reinterpret_cast<void**>(&g_setTimer)},
      {"user32.dll", "KillTimer", reinterpret_cast<void*>(ControlKillTimer), reinterpret_cast<void**>(&g_killTimer)},
  };
  for (const Import& i : imports) {
    if (*i.original) continue;  // followed already: the module stays loaded
    void* before = ReplaceImport(control, i.dll, i.name, i.replacement);
    if (!before) {
      *error = std::string("the control does not import ") + i.name + " from " + i.dll +
               ": its waits and its timer cannot be followed";
      return false;
    }
    *i.original = before;
  }
  g_followed = this;
  return true;
}

std::vector<ScenarioClock::Tick>::iterator ScenarioClock::Find(HWND window, UINT_PTR id) {
  return std::find_if(ticks_.begin(), ticks_.end(), [&](const Tick& t) { return t.window == window && t.id == id; });
}

const ScenarioClock::Tick* ScenarioClock::NextTick() const {
  const Tick* first = nullptr;
  for (const Tick& t : ticks_)
    if (IsWindow(t.window) && (!first || t.dueUs < first->dueUs)) first = &t;
  return first;
}

void ScenarioClock::Delivering(const Tick& tick) {
  auto it = Find(tick.window, tick.id);
  if (it == ticks_.end()) return;
  Tick next = *it;
  next.dueUs = nowUs_ + static_cast<std::int64_t>(next.interval) * 1000;
  next.fired = false;
  next.armedAt = Microseconds();
  // Counted as armed now: behind any other timer already armed for the same moment.
  ticks_.erase(it);
  ticks_.push_back(next);
}

void ScenarioClock::Forget(const Tick& tick) {
  auto it = Find(tick.window, tick.id);
  if (it != ticks_.end()) ticks_.erase(it);
}

void ScenarioClock::Slept(DWORD ms) {
  // As the control's pump hands it on: 0 for a negative time, and never for ever.
  if (ms == 0 || ms == INFINITE) return;
  nowUs_ += static_cast<std::int64_t>(ms) * 1000;
  Wake();
}

void ScenarioClock::Armed(HWND window, UINT_PTR id, UINT interval) {
  // SetTimer on a timer already set replaces it: its interval counts from now. A window's timers went with it.
  ticks_.erase(std::remove_if(ticks_.begin(), ticks_.end(),
                              [&](const Tick& t) { return (t.window == window && t.id == id) || !IsWindow(t.window); }),
               ticks_.end());
  ticks_.push_back(
      Tick{window, id, interval, nowUs_ + static_cast<std::int64_t>(interval) * 1000, false, Microseconds()});
}

void ScenarioClock::Disarmed(HWND window, UINT_PTR id) {
  auto it = Find(window, id);
  if (it != ticks_.end()) ticks_.erase(it);
}

void ScenarioClock::Fired(HWND window, UINT_PTR id) {
  auto it = Find(window, id);
  if (it == ticks_.end() || it->fired) return;
  it->fired = true;
  Wake();
}

}  // namespace ovrelt::winhost
