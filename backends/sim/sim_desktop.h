#pragma once
// Implements WindowSystem: top-level windows in z-order with titles, an active window, windows that
// close on a posted message after a delay (or ignore it), all on virtual time and traced.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backends/sim/sim_clock.h"
#include "backends/sim/trace.h"
#include "src/platform/ports/os.h"

namespace ovrelt::sim {

struct SimWindow {
  Long handle = 0;
  std::string title;
  WindowRect rect{100, 100, 740, 580};
  bool topmost = false;
  bool minimized = false;
  // Reaction to a posted message: gone this long after it arrives, or never when ignoresClose.
  std::int64_t closeAfterMs = 0;
  bool ignoresClose = false;
};

class SimDesktop : public WindowSystem {
 public:
  SimDesktop(SimClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}

  // Opens a window on top of the z-order (topmost windows stay above it); returns its handle.
  Long Open(SimWindow window);
  void Close(Long handle);
  void Activate(Long handle) { active_ = handle; }
  const SimWindow* Find(Long handle) const;
  SimWindow* Find(Long handle);
  Long FindByTitle(const std::string& title) const;
  // Handles from top to bottom.
  std::vector<Long> ZOrder() const;
  std::string TitleOf(Long handle) const;
  Long foreground() const { return foreground_; }

  Long GetActiveWindow() override { return active_; }
  Long GetWindow(Long window, Long command) override;
  std::string GetWindowTextA(Long window, Long maxCount) override;
  bool GetWindowRect(Long window, WindowRect& rect) override;
  bool SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) override;
  Long SetActiveWindow(Long window) override;
  bool SetForegroundWindow(Long window) override;
  bool OpenIcon(Long window) override;
  bool IsWindow(Long window) override { return Find(window) != nullptr; }
  bool PostMessageA(Long window, Long message, Long wParam, Long lParam) override;

 private:
  std::size_t IndexOf(Long handle) const;
  SimClock& clock_;
  Trace& trace_;
  std::vector<SimWindow> windows_;  // top of the z-order first
  Long nextHandle_ = 0x10010;
  Long active_ = 0;
  Long foreground_ = 0;
};

}  // namespace ovrelt::sim
