// Implements ScreenMetrics on the screen's device context and the system metrics.
#include "backends/win32/win_os_ports.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

constexpr Single kTwipsPerInch = 1440;

// Divides the twips of an inch by the pixels of an inch: 96 dpi gives 1440 / 96 = 15. Without a
// usable resolution it throws, so the division never meets zero.
Single TwipsPerPixel(int capability) {
  HDC screen = ::GetDC(nullptr);
  int dpi = screen ? ::GetDeviceCaps(screen, capability) : 0;
  // Released before the check below, which may throw.
  if (screen) ::ReleaseDC(nullptr, screen);
  if (dpi <= 0) throw RuntimeError(err::kIllegalCall, "Screen resolution not available", "Screen");
  return kTwipsPerInch / static_cast<Single>(dpi);
}

}  // namespace

Single WinScreen::TwipsPerPixelX() { return TwipsPerPixel(LOGPIXELSX); }
Single WinScreen::TwipsPerPixelY() { return TwipsPerPixel(LOGPIXELSY); }
// Covers the primary monitor: 1280 pixels at 96 dpi give 19200 twips.
Single WinScreen::WidthTwips() { return static_cast<Single>(::GetSystemMetrics(SM_CXSCREEN)) * TwipsPerPixelX(); }
Single WinScreen::HeightTwips() { return static_cast<Single>(::GetSystemMetrics(SM_CYSCREEN)) * TwipsPerPixelY(); }

}  // namespace ovrelt::win
