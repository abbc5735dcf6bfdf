// Implements WindowSystem for the simulated desktop.
#include "backends/sim/sim_desktop.h"

#include <algorithm>

namespace ovrelt::sim {

// Windows are searched by handle from the top down. A handle that isn't listed gives
// windows_.size(), which callers must test before indexing. An index holds only until the next
// insert or erase.
std::size_t SimDesktop::IndexOf(Long handle) const {
  for (std::size_t i = 0; i < windows_.size(); ++i)
    if (windows_[i].handle == handle) return i;
  return windows_.size();
}

// The pointer goes into windows_, so opening, closing or moving a window can invalidate it. Keep
// the handle instead and look it up again.
const SimWindow* SimDesktop::Find(Long handle) const {
  std::size_t i = IndexOf(handle);
  return i < windows_.size() ? &windows_[i] : nullptr;
}

SimWindow* SimDesktop::Find(Long handle) {
  std::size_t i = IndexOf(handle);
  return i < windows_.size() ? &windows_[i] : nullptr;
}

namespace {

// The left and top edges stay put and only right and bottom move out: {0, 0, 50, 20} becomes {0,
// 0, 112, 27}. A zero or negative size is raised the same way.
WindowRect AtLeastMinimumSize(WindowRect r) {
  r.right = r.left + std::max(r.right - r.left, kMinTrackWidth);
  r.bottom = r.top + std::max(r.bottom - r.top, kMinTrackHeight);
  return r;
}

}  // namespace

Long SimDesktop::Open(SimWindow window) {
  // Any handle the caller filled in is replaced. The first window gets 0x10010, the next 0x10020.
  window.handle = nextHandle_;
  window.rect = AtLeastMinimumSize(window.rect);
  nextHandle_ += 0x10;
  // A normal window goes in just below the topmost ones: opening C over [T, A], with T topmost,
  // gives [T, C, A]. If all are topmost this is the end of the list.
  auto firstNonTopmost = std::find_if(windows_.begin(), windows_.end(), [](const SimWindow& w) { return !w.topmost; });
  if (window.topmost) firstNonTopmost = windows_.begin();
  windows_.insert(firstNonTopmost, window);
  trace_.Add("windowOpened", {{"window", window.title}});
  return window.handle;
}

void SimDesktop::Close(Long handle) {
  std::size_t i = IndexOf(handle);
  // An unknown handle is ignored without a trace, so a delayed close may arrive after the window
  // has already gone.
  if (i == windows_.size()) return;
  trace_.Add("windowClosed", {{"window", windows_[i].title}});
  windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
  if (active_ == handle) active_ = 0;
  if (foreground_ == handle) foreground_ = 0;
  // Closing the holder ends the hold, so other windows can take the foreground again.
  if (foregroundHolder_ == handle) foregroundHolder_ = 0;
}

bool SimDesktop::CloseByOperator(const std::string& title, Long keep) {
  // The search runs from the top, so with duplicate titles the uppermost one other than keep is
  // closed.
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [&](const SimWindow& w) { return w.title == title && w.handle != keep; });
  const bool found = it != windows_.end();
  // The attempt is traced even when nothing matches, and comes before the windowClosed entry from
  // Close.
  trace_.Add("closeWindow", {{"window", title}, {"ok", found}});
  if (found) Close(it->handle);
  return found;
}

Long SimDesktop::FindByTitle(const std::string& title) const {
  for (const auto& w : windows_)
    if (w.title == title) return w.handle;
  return 0;
}

std::vector<Long> SimDesktop::ZOrder() const {
  std::vector<Long> out;
  for (const auto& w : windows_) out.push_back(w.handle);
  return out;
}

std::string SimDesktop::TitleOf(Long handle) const {
  // HWND_TOPMOST is a position for SetWindowPos and not a listed window, so it is named here.
  // Other unknown handles appear as decimal numbers.
  if (handle == HWND_TOPMOST) return "HWND_TOPMOST";
  const SimWindow* w = Find(handle);
  return w ? w->title : std::to_string(handle);
}

Long SimDesktop::GetWindow(Long window, Long command) {
  ++getWindowCalls_;
  // A link takes precedence over the z-order, and is tried before the window is looked up.
  if (auto link = links_.find(window); command == GW_HWNDNEXT && link != links_.end()) {
    // Copied first, because the erase below destroys the link. With left at 2, two calls return
    // this target and the third follows the z-order again.
    const Long to = link->second.to;
    if (--link->second.left <= 0) links_.erase(link);
    return to;
  }
  std::size_t i = IndexOf(window);
  if (i == windows_.size()) return 0;
  if (command == GW_HWNDNEXT) return i + 1 < windows_.size() ? windows_[i + 1].handle : 0;
  if (command == GW_HWNDPREV) return i > 0 ? windows_[i - 1].handle : 0;
  return 0;
}

std::string SimDesktop::GetWindowTextA(Long window, Long maxCount) {
  const SimWindow* w = Find(window);
  // A count of 1 has room for the terminator only, so the text is empty.
  if (!w || maxCount <= 1) return {};
  // The count includes the terminator; characters are counted as the single-byte ANSI code page of the
  // simulated panel has them, one each, and never cut in the middle of their UTF-8 form.
  auto characters = static_cast<std::size_t>(maxCount - 1);
  std::size_t end = 0;
  while (end < w->title.size() && characters > 0) {
    // Takes the first byte of a character, then the loop below takes its continuation bytes. With
    // maxCount 4, "Tür 1" gives "Tür": three characters in four bytes.
    ++end;
    while (end < w->title.size() && (static_cast<unsigned char>(w->title[end]) & 0xC0u) == 0x80u) ++end;
    --characters;
  }
  return w->title.substr(0, end);
}

bool SimDesktop::GetWindowRect(Long window, WindowRect& rect) {
  const SimWindow* w = Find(window);
  if (!w) return false;
  rect = w->minimized ? kMinimizedRect : w->rect;
  return true;
}

bool SimDesktop::SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) {
  std::size_t i = IndexOf(window);
  // The window's program sees where it now stands, which may be larger than asked.
  const WindowRect placed = AtLeastMinimumSize(WindowRect{x, y, x + cx, y + cy});
  // For a listed window the trace shows the size it really gets: a requested cx of 50 is traced as
  // 112. For an unknown one it shows the size as asked.
  if (i < windows_.size()) {
    cx = placed.right - placed.left;
    cy = placed.bottom - placed.top;
  }
  trace_.Add("setWindowPos", {{"window", TitleOf(window)},
                              {"insertAfter", TitleOf(insertAfter)},
                              {"x", x},
                              {"y", y},
                              {"cx", cx},
                              {"cy", cy},
                              {"flags", flags}});
  if (i == windows_.size()) return false;
  SimWindow w = windows_[i];
  w.rect = placed;
  // Taken out before insertAfter is looked up, so that index fits the shortened list. Moving A
  // behind C in [A, B, C] finds C at 1 in [B, C] and inserts at 2.
  windows_.erase(windows_.begin() + static_cast<std::ptrdiff_t>(i));
  if (insertAfter == HWND_TOPMOST) {
    w.topmost = true;
    windows_.insert(windows_.begin(), w);
  } else {
    // Directly behind the given window; a topmost window placed behind a normal one loses its band.
    std::size_t after = IndexOf(insertAfter);
    // When insertAfter isn't listed, or is the moved window itself, the window returns to its old
    // slot.
    if (after == windows_.size()) {
      windows_.insert(windows_.begin() + static_cast<std::ptrdiff_t>(std::min(i, windows_.size())), w);
    } else {
      if (!windows_[after].topmost) w.topmost = false;
      windows_.insert(windows_.begin() + static_cast<std::ptrdiff_t>(after + 1), w);
    }
  }
  return true;
}

nlohmann::json SimDesktop::TitleOrNull(Long handle) const {
  return handle == 0 ? nlohmann::json(nullptr) : nlohmann::json(TitleOf(handle));
}

Long SimDesktop::SetActiveWindow(Long window) {
  // Another thread's window is left as it is and the call answers 0, as on Windows.
  const SimWindow* w = Find(window);
  Long previous = 0;
  if (w && w->hostThread) {
    // Must be read before active_ changes, or the call would return the new window.
    previous = GetActiveWindow();
    active_ = window;
  }
  trace_.Add("setActiveWindow", {{"window", TitleOf(window)}, {"previous", TitleOrNull(previous)}});
  return previous;
}

bool SimDesktop::SetForegroundWindow(Long window) {
  // Decided at the time of the call: with a delay set, true is returned while foreground_ still
  // has its old value.
  const bool ok = Find(window) && (foregroundHolder_ == 0 || foregroundHolder_ == window);
  trace_.Add("setForegroundWindow", {{"window", TitleOf(window)}, {"ok", ok}});
  if (ok) SwitchForeground(window);
  return ok;
}

void SimDesktop::SwitchForeground(Long window) {
  // Activate comes here without checking the holder, so the hold is enforced here too.
  if (foregroundHolder_ != 0 && foregroundHolder_ != window) return;
  if (foregroundDelayMs_ <= 0) {
    foreground_ = window;
    return;
  }
  clock_.ScheduleBesideAfter(foregroundDelayMs_, [this, window] {
    // Checked again when the delay is over, since by then the window may have closed or another
    // may hold the foreground. The callback uses this, so the desktop must outlive it.
    if (Find(window) && (foregroundHolder_ == 0 || foregroundHolder_ == window)) foreground_ = window;
  });
}

bool SimDesktop::OpenIcon(Long window) {
  SimWindow* w = Find(window);
  // Only a minimised window is restored (to where it stood, and activated); for any other the call fails.
  const bool restored = w && w->minimized;
  trace_.Add("openIcon", {{"window", TitleOf(window)}, {"ok", restored}});
  if (!restored) return false;
  w->minimized = false;
  // Only the active window changes; the foreground stays as it was.
  active_ = window;
  return true;
}

bool SimDesktop::PostMessageA(Long window, Long message, Long wParam, Long lParam) {
  trace_.Add("postMessage", {{"window", TitleOf(window)}, {"msg", message}});
  (void)wParam;
  (void)lParam;
  SimWindow* w = Find(window);
  if (!w) return false;
  auto listed = [message](const std::vector<Long>& messages) {
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  };
  // Its program takes the message from its queue at its own time, whatever the poster does meanwhile.
  if (listed(w->closeMessages)) {
    // Captures the handle, not w, which could dangle by the time this runs. A message in both
    // lists closes the window and doesn't end the program.
    clock_.ScheduleBesideAfter(w->closeAfterMs, [this, window] { Close(window); });
  } else if (listed(w->endMessages) && w->endProgram) {
    clock_.ScheduleBesideAfter(0, w->endProgram);
  }
  // True means the window existed, even if it ignores the message.
  return true;
}

Long SimDesktop::GetActiveWindow() {
  const SimWindow* w = Find(active_);
  // active_ may name another program's window, set through Activate or OpenIcon; the caller then
  // gets 0.
  return w && w->hostThread ? active_ : 0;
}

}  // namespace ovrelt::sim
