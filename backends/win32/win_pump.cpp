// Implements MessagePump on the thread's message queue and Sleep.
#include "backends/win32/win_os_ports.h"

namespace ovrelt::win {

void WinPump::DoEvents() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // The quit belongs to the host's own loop: put it back and stop here.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void WinPump::Sleep(Long milliseconds) {
  // A negative time would be read as "forever" and hang the host's thread.
  ::Sleep(milliseconds < 0 ? 0 : static_cast<DWORD>(milliseconds));
}

}  // namespace ovrelt::win
