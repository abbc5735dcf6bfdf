// Implements WindowSystem on the user32 window functions.
#include <algorithm>
#include <cstring>

#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"

namespace ovrelt::win {

Long WinWindows::GetActiveWindow() { return FromHwnd(::GetActiveWindow()); }

Long WinWindows::GetWindow(Long window, Long command) {
  return FromHwnd(::GetWindow(ToHwnd(window), static_cast<UINT>(command)));
}

std::string WinWindows::GetWindowTextA(Long window, Long maxCount) {
  // Wine fills the buffer with junk for a null window instead of failing.
  if (maxCount <= 0 || !::IsWindow(ToHwnd(window))) return {};
  // The buffer one larger than the count (255 for 254), as the window search has always passed them.
  std::string buffer(static_cast<size_t>(maxCount) + 1, '\0');
  int n = ::GetWindowTextA(ToHwnd(window), buffer.data(), maxCount);
  if (n <= 0) return {};
  const auto filled = static_cast<size_t>(std::min(n, maxCount - 1));
  return FromAnsi(buffer.data(), static_cast<int>(strnlen(buffer.data(), filled)));
}

bool WinWindows::GetWindowRect(Long window, WindowRect& rect) {
  RECT r{};
  if (!::GetWindowRect(ToHwnd(window), &r)) return false;
  rect = WindowRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool WinWindows::SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) {
  return ::SetWindowPos(ToHwnd(window), ToHwnd(insertAfter), x, y, cx, cy, static_cast<UINT>(flags)) != FALSE;
}

Long WinWindows::SetActiveWindow(Long window) { return FromHwnd(::SetActiveWindow(ToHwnd(window))); }

bool WinWindows::SetForegroundWindow(Long window) { return ::SetForegroundWindow(ToHwnd(window)) != FALSE; }

Long WinWindows::GetForegroundWindow() { return FromHwnd(::GetForegroundWindow()); }

bool WinWindows::OpenIcon(Long window) { return ::OpenIcon(ToHwnd(window)) != FALSE; }

bool WinWindows::IsWindow(Long window) { return ::IsWindow(ToHwnd(window)) != FALSE; }

bool WinWindows::PostMessageA(Long window, Long message, Long wParam, Long lParam) {
  // A 32-bit caller's wParam is unsigned and its lParam signed; widen each as such.
  return ::PostMessageA(ToHwnd(window), static_cast<UINT>(message), static_cast<WPARAM>(static_cast<DWORD>(wParam)),
                        static_cast<LPARAM>(lParam)) != FALSE;
}

}  // namespace ovrelt::win
