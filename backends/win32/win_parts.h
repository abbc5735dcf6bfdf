#pragma once
// Implements the panel's parts on the panel's window: the one model's parts (picture boxes, text lines,
// images, lines, key buttons, the control's surface) with this world's hook, a write repaints the window;
// the timer as WM_TIMER; the surface's text measured with GDI; the GDI canvas of the display list.
#include <windows.h>

#include <cstddef>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "backends/panel/panel_model.h"
#include "backends/panel/panel_painter.h"

namespace ovrelt::win {

// The GDI fonts of text runs and of the control's own font, one per set of attributes, owned here.
class GdiFonts {
 public:
  // `codePage`: the face names', for the fonts' creation.
  explicit GdiFonts(UINT codePage) : codePage_(codePage) {}
  GdiFonts(const GdiFonts&) = delete;
  GdiFonts& operator=(const GdiFonts&) = delete;
  ~GdiFonts();
  HFONT Get(const panel::TextFont& font, int dpi);

 private:
  void Clear();
  // Beyond it the cache starts afresh: a caller may set any number of sizes.
  static constexpr std::size_t kMaxFonts = 64;
  UINT codePage_;
  std::map<std::tuple<std::string, LONG, LONG, BYTE>, HFONT> fonts_;
};

// What a part needs of the window it is drawn in.
class PanelSite {
 public:
  virtual ~PanelSite() = default;
  // Something visible changed: the window repaints once, later.
  virtual void Changed() = 0;
  virtual Single TwipsPerPixel() const = 0;
  virtual int FontDpi() const = 0;
  // The window as it is: null once the container destroyed it.
  virtual HWND Window() const = 0;
  // The window, made anew (a hidden pop-up) when the container destroyed it; null when that fails.
  virtual HWND EnsureWindow() = 0;
  // The code page the A functions of the panel take their text in.
  virtual UINT AnsiCodePage() const = 0;
  virtual GdiFonts& Fonts() = 0;
};

// A colour as the control's properties carry it (red in the low byte, blue in the third, or a system
// colour's index with the high bit set) as GDI draws it.
COLORREF ToColorRef(Long colour);

template <class Model>
class WinPart : public Model {
 public:
  template <class... Args>
  explicit WinPart(PanelSite& site, Args&&... args) : Model(std::forward<Args>(args)...), site_(site) {}
  void OnWrite(const char*) override { site_.Changed(); }

 protected:
  PanelSite& site_;
};

using WinParts = panel::PartKinds<WinPart>;

// Ticks arrive as WM_TIMER on the panel's window while enabled with a positive interval.
class WinTimer : public panel::TimerModel {
 public:
  static constexpr UINT_PTR kTimerId = 1;
  explicit WinTimer(PanelSite& site) : site_(site) {}
  ~WinTimer() override;
  bool armed() const { return armed_; }
  // Its window was destroyed, and the system's timer with it.
  void WindowGone() { armed_ = false; }
  // The panel has a window again: an enabled timer runs on.
  void WindowBack();

 protected:
  void Start(Long ms) override;
  void Stop() override;

 private:
  PanelSite& site_;
  bool armed_ = false;
};

class WinSurface : public WinPart<panel::SurfaceModel> {
 public:
  explicit WinSurface(PanelSite& site) : WinPart(site) {}
  // Measured in the control's own font at the screen's resolution, in the wide form the text lines are
  // drawn in, so that characters outside the ANSI code page have their drawn widths.
  Single TextWidth(const std::string& text) override;
  Single Width() override;
  Single Height() override;
};

// Executes the panel's display list into `dc`, the panel's top left corner at the top left of `bounds`,
// clipped to it.
void DrawDisplayList(HDC dc, const RECT& bounds, const panel::DisplayList& list, GdiFonts& fonts, int dpi);

// The parts painted into `dc` inside `bounds`.
void PaintPanel(HDC dc, const RECT& bounds, PanelSite& site, const panel::PanelParts& parts,
                const panel::SurfaceModel& surface);

}  // namespace ovrelt::win
