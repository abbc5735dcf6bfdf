// The scenario's own desktop windows and their window procedure.
#include "tools/winhost/desktop_windows.h"

#include <string>

#include "tools/hosting/recording_world.h"
#include "tools/winhost/recorder.h"

namespace ovrelt::winhost {
namespace {

std::string TitleOf(HWND w) {
  wchar_t text[256] = {};
  GetWindowTextW(w, text, 256);
  return Utf8(text);
}

// The scenario's own desktop windows see their placing as the stand-ins do (desktop_helper.cpp) and trace
// it the same way: a z-order change with its place and the flags a program can see.
bool g_openingDesktopWindow = false;  // its own showing is no placing

LRESULT CALLBACK DesktopWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) g_trace.Add("windowClosed", {{"window", TitleOf(w)}});
  if (msg == WM_WINDOWPOSCHANGED && !g_openingDesktopWindow) {
    const auto& pos = *reinterpret_cast<const WINDOWPOS*>(lp);
    const bool activationOnly = pos.hwndInsertAfter == HWND_TOP && (pos.flags & SWP_NOMOVE) && (pos.flags & SWP_NOSIZE);
    if (!(pos.flags & SWP_NOZORDER) && !activationOnly) {
      RECT r{};
      GetWindowRect(w, &r);
      const std::string after = pos.hwndInsertAfter == HWND_TOPMOST     ? "HWND_TOPMOST"
                                : pos.hwndInsertAfter == HWND_NOTOPMOST ? "HWND_NOTOPMOST"
                                : pos.hwndInsertAfter == HWND_TOP       ? "HWND_TOP"
                                : pos.hwndInsertAfter == HWND_BOTTOM    ? "HWND_BOTTOM"
                                                                        : TitleOf(pos.hwndInsertAfter);
      g_trace.Add("setWindowPos", {{"window", TitleOf(w)},
                                   {"x", r.left},
                                   {"y", r.top},
                                   {"cx", r.right - r.left},
                                   {"cy", r.bottom - r.top},
                                   {"insertAfter", after},
                                   {"flags", pos.flags & (SWP_NOACTIVATE | SWP_SHOWWINDOW)}});
    }
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

void OpenDesktopWindow(const simtool::WindowSpec& w) {
  static bool registered = false;
  if (!registered) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DesktopWindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"OvreltWinhostDesktopWindow";
    RegisterClassW(&wc);
    registered = true;
  }
  g_openingDesktopWindow = true;
  // Where the simulated desktop has it, as GetWindowRect tells it: an overlapped window's outer rectangle.
  const WindowRect& r = w.rect;
  HWND h =
      CreateWindowExW(0, L"OvreltWinhostDesktopWindow", testhosts::Widen(w.title).c_str(), WS_OVERLAPPEDWINDOW, r.left,
                      r.top, r.right - r.left, r.bottom - r.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ShowWindow(h, w.active ? SW_SHOW : SW_SHOWNOACTIVATE);
  if (w.active) SetForegroundWindow(h);
  g_openingDesktopWindow = false;
  g_trace.Add("windowOpened", {{"window", w.title}});
}

}  // namespace ovrelt::winhost
