// Implements the panel's parts (picture boxes, text lines, images, lines, key buttons, timer, the
// control's surface) on the panel's window.
#include "backends/win32/win_parts.h"
#include "backends/win32/win_text.h"

#include <algorithm>
#include <cmath>

#include "backends/win32/com_support.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {

COLORREF ToColorRef(Long colour) {
  auto c = static_cast<std::uint32_t>(colour);
  // A system colour: the high bit with the colour's index in the low byte.
  if ((c & 0xFF000000u) == 0x80000000u) return GetSysColor(static_cast<int>(c & 0xFFu));
  return static_cast<COLORREF>(c & 0x00FFFFFFu);
}

WinFont::~WinFont() {
  if (handle_) DeleteObject(handle_);
}

void WinFont::Changed() {
  if (handle_) DeleteObject(handle_);
  handle_ = nullptr;
  if (site_) site_->Changed();
}

void WinFont::SetName(const std::string& v) { name_ = v, Changed(); }
void WinFont::SetBold(Boolean v) { bold_ = v, Changed(); }
void WinFont::SetCharset(Integer v) { charset_ = v, Changed(); }
void WinFont::SetWeight(Integer v) { weight_ = v, Changed(); }
void WinFont::SetSize(Single v) { size_ = v, Changed(); }

HFONT WinFont::Handle(int dpi) {
  if (handle_ && handleDpi_ == dpi) return handle_;
  if (handle_) DeleteObject(handle_);
  LOGFONTA lf{};
  lf.lfHeight = -static_cast<LONG>(std::lround(static_cast<double>(size_) * dpi / 72.0));
  int weight = std::clamp<int>(weight_, 0, 1000);
  lf.lfWeight = bold_ == True ? std::max(weight, static_cast<int>(FW_BOLD)) : weight;
  lf.lfCharSet = static_cast<BYTE>(charset_);
  lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
  lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  lf.lfQuality = DEFAULT_QUALITY;
  lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
  std::string face = ToCodePageLossy(codePage_, name_).substr(0, LF_FACESIZE - 1);
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  handle_ = CreateFontIndirectA(&lf);
  handleDpi_ = dpi;
  return handle_;
}

void WinTextLine::SetFontClass(const std::string& v) {
  fontClass = v;
  if (v.rfind("LSU", 0) == 0 && v.size() > 3) {
    try {
      font.SetSize(static_cast<Single>(std::stoi(v.substr(3))));
    } catch (const std::exception&) {
    }
  }
  site_.Changed();
}

void WinImage::SetPicture(PicturePtr p) {
  picture = std::move(p);
  if (picture) {
    Single tpp = site_.TwipsPerPixel();
    width = static_cast<Single>(picture->WidthPixels()) * tpp;
    height = static_cast<Single>(picture->HeightPixels()) * tpp;
  }
  site_.Changed();
}

WinKeyButton::WinKeyButton(PanelSite& site, std::string name, const KeyPersisted& persisted)
    : WinPart(site, std::move(name), "Key", nullptr), persisted(persisted) {
  state.unten = persisted.unten;
  state.farbe = persisted.backColor;
  state.farbe2 = persisted.backColorTasteUnten;
  state.freigabe = persisted.enabled;
  state.bereit = True;
  drawn = state;
}

void WinKeyButton::SetNeuzeichnen(Boolean v) {
  if (v != True) return;
  drawn = state;
  site_.Changed();
}

WinTimer::~WinTimer() { Disarm(); }

void WinTimer::Arm() {
  Disarm();
  if (interval_ <= 0) return;
  HWND window = site_.EnsureWindow();
  // SetTimer on an existing id replaces it, so a new interval starts counting now.
  armed_ = window && SetTimer(window, kTimerId, static_cast<UINT>(interval_), nullptr) != 0;
}

void WinTimer::Disarm() {
  if (armed_ && site_.Window()) KillTimer(site_.Window(), kTimerId);
  armed_ = false;
}

void WinTimer::WindowBack() {
  if (enabled_ == True && !armed_) Arm();
}

void WinTimer::SetEnabled(Boolean v) {
  bool on = v != False;
  if (on == (enabled_ == True)) return;
  enabled_ = on ? True : False;
  if (on)
    Arm();
  else
    Disarm();
}

void WinTimer::SetInterval(Long ms) {
  interval_ = ms;
  if (enabled_ == True) Arm();
}

void WinSurface::SetBackColor(Long v) {
  backColor = v;
  site_.Changed();
}

Single WinSurface::TextWidth(const std::string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) throw RuntimeError(err::kIllegalCall, "Invalid procedure call or argument", "TextWidth");
  HGDIOBJ old = SelectObject(dc, font_.Handle(site_.FontDpi()));
  const std::wstring wide = Widen(text);
  SIZE size{};
  BOOL ok = GetTextExtentPoint32W(dc, wide.data(), static_cast<int>(wide.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  if (!ok) throw RuntimeError(err::kIllegalCall, "Invalid procedure call or argument", "TextWidth");
  return static_cast<Single>(size.cx) * site_.TwipsPerPixel();
}

Single WinSurface::Width() {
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
