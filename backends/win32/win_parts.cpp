// Implements the panel's parts on the panel's window: the hooks, the timer, the surface's measurement.
#include "backends/win32/win_parts.h"

#include <algorithm>
#include <cmath>

#include "backends/win32/com_support.h"
#include "backends/win32/gui_census.h"
#include "backends/win32/win_text.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {

namespace {
constexpr double kPointsPerInch = 72.0;
// A height beyond what a font can have is the default height.
constexpr double kLargestFontPixels = 32767.0;
}  // namespace

// For example, 0x8000000F asks the system for colour index 15, while 0x000000FF is plain red.
COLORREF ToColorRef(Long colour) {
  auto c = static_cast<std::uint32_t>(colour);
  // A system colour: the high bit with the colour's index in the low byte.
  if ((c & 0xFF000000u) == 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFFu));
  // GDI reads a COLORREF's high byte as a palette flag, so it is dropped.
  return static_cast<COLORREF>(c & 0x00FFFFFFu);
}

GdiFonts::~GdiFonts() { Clear(); }

// Invalidates every handle Get has returned; callers must not keep one across a later Get.
void GdiFonts::Clear() {
  for (auto& entry : fonts_) {
    DeleteObject(entry.second);
    GuiObjectFreed(GuiKind::kFont);
  }
  fonts_.clear();
}

HFONT GdiFonts::Get(const panel::TextFont& font, int dpi) {
  const double pixels = static_cast<double>(font.points) * dpi / kPointsPerInch;
  // Negative asks for character height rather than cell height: 12 points at 96 dpi are 16 pixels,
  // so -16.
  const LONG height =
      std::isfinite(pixels) && std::fabs(pixels) < kLargestFontPixels ? -static_cast<LONG>(std::lround(pixels)) : 0;
  const int weight = std::clamp<int>(font.weight, 0, 1000);
  // Bold only raises the weight: 400 becomes 700, 900 stays.
  const LONG lfWeight = font.bold == True ? std::max(weight, static_cast<int>(FW_BOLD)) : weight;
  // Leaves room for the terminating zero, which the zeroed LOGFONTA supplies.
  const std::string face = ToCodePageLossy(codePage_, font.name).substr(0, LF_FACESIZE - 1);
  // The key holds the final values, so requests that come to the same font share one handle; the
  // dpi counts through the height.
  auto key = std::make_tuple(face, height, lfWeight, static_cast<BYTE>(font.charset));
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  LOGFONTA lf{};
  lf.lfHeight = height;
  lf.lfWeight = lfWeight;
  lf.lfCharSet = static_cast<BYTE>(font.charset);
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  HFONT handle = CreateFontIndirectA(&lf);
  // A failure is not cached: the next call tries again.
  if (!handle) return nullptr;
  GuiObjectMade(GuiKind::kFont);
  // The new handle is not in the map yet, so it survives the clearing.
  if (fonts_.size() >= kMaxFonts) Clear();
  fonts_.emplace(std::move(key), handle);
  return handle;
}

// Done here because the base destructor could no longer reach this class's Stop.
WinTimer::~WinTimer() { Stop(); }

// EnsureWindow may make a new window and call WindowBack on this very timer before it returns. If
// no timer can be set, `armed_` stays false and a later WindowBack may try again.
void WinTimer::Start(Long ms) {
  HWND window = site_.EnsureWindow();
  // SetTimer on an existing id replaces it, so a new interval starts counting now.
  armed_ = window && SetTimer(window, kTimerId, static_cast<UINT>(ms), nullptr) != 0;
}

void WinTimer::Stop() {
  // Asks for the window as it is, since stopping must not create one.
  if (armed_ && site_.Window()) KillTimer(site_.Window(), kTimerId);
  armed_ = false;
}

void WinTimer::WindowBack() {
  // A timer already armed is left alone, as arming it again would restart its interval.
  if (enabled_ == True && !armed_) Rearm();
}

// Measures in a memory context, so it works while the panel has no window.
Single WinSurface::TextWidth(const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw RuntimeError(err::kIllegalCall, "Invalid procedure call or argument", "TextWidth");
  GuiObjectMade(GuiKind::kDc);
  HGDIOBJ old = SelectObject(dc, site_.Fonts().Get(panel::FontOf(font), site_.FontDpi()));
  const std::wstring wide = Widen(text);
  SIZE size{};
  BOOL ok = GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  GuiObjectFreed(GuiKind::kDc);
  // Thrown only after the context is released and counted.
  if (!ok) throw RuntimeError(err::kIllegalCall, "Invalid procedure call or argument", "TextWidth");
  // At 96 dpi a pixel is 1440 / 96 = 15 twips, so 40 pixels give 600.
  return static_cast<Single>(size.cx) * site_.TwipsPerPixel();
}

Single WinSurface::Width() {
  // Zeroed first: without a window GetClientRect fails and the width is 0.
  RECT r{};
  GetClientRect(site_.Window(), &r);
  return static_cast<Single>(r.right - r.left) * site_.TwipsPerPixel();
}

Single WinSurface::Height() {
  RECT r{};
  GetClientRect(site_.Window(), &r);
  return static_cast<Single>(r.bottom - r.top) * site_.TwipsPerPixel();
}

}  // namespace ovrelt::win
