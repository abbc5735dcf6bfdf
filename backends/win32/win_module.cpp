// Implements MessagePump, ScreenMetrics and ModuleInfo: the control's thread, its screen and its own
// module, on the message queue, the screen's device context and GetModuleFileNameA.
#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"
#include "src/platform/runtime_error.h"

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

namespace {

constexpr Single kTwipsPerInch = 1440;
// The longest path a module can have.
constexpr std::size_t kLongestPath = 32768;

Single TwipsPerPixel(int capability) {
  HDC screen = ::GetDC(nullptr);
  int dpi = screen ? ::GetDeviceCaps(screen, capability) : 0;
  if (screen) ::ReleaseDC(nullptr, screen);
  if (dpi <= 0) throw RuntimeError(err::kIllegalCall, "Screen resolution not available", "Screen");
  return kTwipsPerInch / static_cast<Single>(dpi);
}

}  // namespace

Single WinScreen::TwipsPerPixelX() { return TwipsPerPixel(LOGPIXELSX); }
Single WinScreen::TwipsPerPixelY() { return TwipsPerPixel(LOGPIXELSY); }
Single WinScreen::WidthTwips() { return static_cast<Single>(::GetSystemMetrics(SM_CXSCREEN)) * TwipsPerPixelX(); }
Single WinScreen::HeightTwips() { return static_cast<Single>(::GetSystemMetrics(SM_CYSCREEN)) * TwipsPerPixelY(); }

std::string WinModuleInfo::EXEName() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameA(module_, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw RuntimeError(err::kIllegalCall, "Module name not available", "App");
    // A full buffer means the name was cut: try again with more room.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= kLongestPath) throw RuntimeError(err::kIllegalCall, "Module name not available", "App");
    path.resize(path.size() * 2);
  }
  std::string name = FromAnsi(path);
  std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace ovrelt::win
