#pragma once
// Implements WindowSystem: top-level windows in z-order with titles, an active and a foreground window
// (whose switch can fail or lag), minimised windows, windows that close on a posted message after a
// delay (or ignore it), and a z-order that can run in a circle for a window walk, all on virtual time
// and traced.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/sim_clock.h"
#include "backends/sim/trace.h"
#include "src/platform/ports/os.h"

namespace ovrelt::sim {

// The messages a plain window program acts on when another posts them: its default window procedure
// destroys the window on WM_CLOSE, and WM_QUIT ends its message loop and so the program.
inline constexpr Long kWmClose = 16;
inline constexpr Long kWmQuit = 18;
// Where the system puts a new window when neither the program nor its starter names a place or size.
inline constexpr WindowRect kDefaultWindowRect{100, 100, 100 + 640, 100 + 480};
// An overlapped window is never made smaller than its minimum tracking size (the test desktop's system
// metrics), whatever size its starter or a SetWindowPos asks for.
inline constexpr Long kMinTrackWidth = 112, kMinTrackHeight = 27;

struct SimWindow {
  Long handle = 0;
  std::string title;
  WindowRect rect = kDefaultWindowRect;  // where it stands when not minimised
  bool topmost = false;
  bool minimized = false;  // GetWindowRect then gives the icon's rectangle, kMinimizedRect
  // A window of the host's own thread (its main window, the scenario's windows): only such a window can be
  // made active by the host, as SetActiveWindow does nothing to another thread's window.
  bool hostThread = false;
  // What a posted message does: one of closeMessages closes the window closeAfterMs after it arrives, one of
  // endMessages ends its program (endProgram, at once); any other changes nothing.
  std::vector<Long> closeMessages{kWmClose};
  std::vector<Long> endMessages;
  std::int64_t closeAfterMs = 0;
  std::function<void()> endProgram;
};

// Where Windows keeps a minimised top-level window, and its size there.
inline constexpr WindowRect kMinimizedRect{-32000, -32000, -32000 + 160, -32000 + 28};

class SimDesktop : public WindowSystem {
 public:
  SimDesktop(SimClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}

  // Opens a window on top of the z-order (topmost windows stay above it); returns its handle.
  Long Open(SimWindow window);
  void Close(Long handle);
  // The operator closes the topmost window of this title other than `keep`: it goes at once, whatever its
  // program would make of a posted close. Traced; false when there is no such window.
  bool CloseByOperator(const std::string& title, Long keep = 0);
  // The window becomes active and, unless another holds it, the foreground window: as its own program
  // activates it.
  void Activate(Long handle) {
    active_ = handle;
    SwitchForeground(handle);
  }
  // Another program's window keeps the foreground: SetForegroundWindow fails for every other window, as
  // Windows refuses the switch to a process that may not take it. 0 lets it go.
  void HoldForeground(Long holder) {
    foregroundHolder_ = holder;
    if (holder != 0) foreground_ = holder;
  }
  // A switch of the foreground shows this long after the call, as on a busy desktop.
  void DelayForeground(std::int64_t ms) { foregroundDelayMs_ = ms; }
  const SimWindow* Find(Long handle) const;
  SimWindow* Find(Long handle);
  Long FindByTitle(const std::string& title) const;
  // Handles from top to bottom.
  std::vector<Long> ZOrder() const;
  std::string TitleOf(Long handle) const;
  // A handle a call gave back, as the trace names it: its title, null for none.
  nlohmann::json TitleOrNull(Long handle) const;
  Long foreground() const { return foreground_; }

  // The window after `from` is `to` for the next `times` steps of a walk, as when other programs
  // reorder their windows during it; `to` may lie earlier in the walk, which makes a circle. The circle
  // ends by itself after a million steps, so that a walk without a guard fails its test instead of
  // hanging it.
  void LinkNext(Long from, Long to, long times = 1L << 20) { links_[from] = {to, times}; }
  std::uint64_t getWindowCalls() const { return getWindowCalls_; }

  // Only a window of the calling thread, the host's; another program's active window is none of its own.
  Long GetActiveWindow() override;
  Long GetWindow(Long window, Long command) override;
  std::string GetWindowTextA(Long window, Long maxCount) override;
  bool GetWindowRect(Long window, WindowRect& rect) override;
  bool SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) override;
  Long SetActiveWindow(Long window) override;
  bool SetForegroundWindow(Long window) override;
  Long GetForegroundWindow() override { return foreground_; }
  bool OpenIcon(Long window) override;
  bool IsWindow(Long window) override { return Find(window) != nullptr; }
  bool PostMessageA(Long window, Long message, Long wParam, Long lParam) override;

 private:
  std::size_t IndexOf(Long handle) const;
  void SwitchForeground(Long window);
  SimClock& clock_;
  Trace& trace_;
  struct Link {
    Long to;
    long left;
  };
  std::vector<SimWindow> windows_;  // top of the z-order first
  std::map<Long, Link> links_;
  std::uint64_t getWindowCalls_ = 0;
  Long nextHandle_ = 0x10010;
  Long active_ = 0;
  Long foreground_ = 0;
  Long foregroundHolder_ = 0;
  std::int64_t foregroundDelayMs_ = 0;
};

}  // namespace ovrelt::sim
