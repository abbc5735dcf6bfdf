#pragma once
// Implements the panel's parts (picture boxes, text lines, images, lines, key buttons, timer, the
// control's surface) as property holders of the panel's window; the window draws them with GDI.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "src/platform/panel_design.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::win {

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
};

// A colour as the control's properties carry it (red in the low byte, blue in the third, or a system
// colour's index with the high bit set) as GDI draws it.
COLORREF ToColorRef(Long colour);

class WinFont : public FontObject {
 public:
  // `site` null: the font is not shown (the control's own font only measures).
  // `codePage`: the face name's, for the font's creation.
  WinFont(PanelSite* site, UINT codePage) : site_(site), codePage_(codePage) {}
  ~WinFont() override;
  std::string Name() override { return name_; }
  void SetName(const std::string& v) override;
  Boolean Bold() override { return bold_; }
  void SetBold(Boolean v) override;
  Integer Charset() override { return charset_; }
  void SetCharset(Integer v) override;
  Integer Weight() override { return weight_; }
  void SetWeight(Integer v) override;
  Single Size() override { return size_; }
  void SetSize(Single v) override;

  // The GDI font of these attributes at `dpi` pixels per inch; owned by this object.
  HFONT Handle(int dpi);

 private:
  void Changed();
  PanelSite* site_;
  UINT codePage_;
  std::string name_;
  Boolean bold_ = False;
  Integer charset_ = 0;
  Integer weight_ = 400;
  Single size_ = 8.25f;
  HFONT handle_ = nullptr;
  int handleDpi_ = 0;
};

// Geometry and visibility shared by all parts; every change that shows repaints the window.
template <class Base>
class WinPart : public Base {
 public:
  WinPart(PanelSite& site, std::string name, std::string className, Control* container)
      : name(std::move(name)), container(container), site_(site), className_(std::move(className)) {}
  std::string ClassName() override { return className_; }
  Single Left() override { return left; }
  void SetLeft(Single v) override { Set(left, v); }
  Single Top() override { return top; }
  void SetTop(Single v) override { Set(top, v); }
  Single Width() override { return width; }
  void SetWidth(Single v) override { Set(width, v); }
  Single Height() override { return height; }
  void SetHeight(Single v) override { Set(height, v); }
  Boolean Visible() override { return visible; }
  void SetVisible(Boolean v) override { Set(visible, v); }

  std::string name;
  Control* container;
  Single left = 0, top = 0, width = 0, height = 0;
  Boolean visible = True;

 protected:
  template <class T>
  void Set(T& field, T value) {
    field = value;
    site_.Changed();
  }
  PanelSite& site_;

 private:
  std::string className_;
};

class WinPictureBox : public WinPart<PictureBox> {
 public:
  using WinPart::WinPart;
  Long BackColor() override { return backColor; }
  void SetBackColor(Long v) override { Set(backColor, v); }
  Long backColor = 0;
};

class WinTextLine : public WinPart<TextLine> {
 public:
  WinTextLine(PanelSite& site, std::string name, Control* container)
      : WinPart(site, std::move(name), "VWSIndex", container), font(&site, site.AnsiCodePage()) {}
  FontObject& Font() override { return font; }
  std::string FontClass() override { return fontClass; }
  // The kit's text control takes its font from its font class, so the font it reports is the one it shows.
  void SetFontClass(const std::string& v) override;
  Integer Alignment() override { return alignment; }
  void SetAlignment(Integer v) override { Set(alignment, v); }
  std::string Text() override { return text; }
  void SetText(const std::string& v) override { Set(text, v); }
  Long BackColor() override { return backColor; }
  void SetBackColor(Long v) override { Set(backColor, v); }

  WinFont font;
  std::string fontClass;
  Integer alignment = 0;
  std::string text;
  Long backColor = 0;
};

class WinImage : public WinPart<ImageControl> {
 public:
  WinImage(PanelSite& site, std::string name, Control* container)
      : WinPart(site, std::move(name), "Image", container) {}
  PicturePtr Picture() override { return picture; }
  // Takes the picture's size; no picture keeps the size it has.
  void SetPicture(PicturePtr p) override;
  PicturePtr picture;
};

class WinLine : public WinPart<LineControl> {
 public:
  WinLine(PanelSite& site, std::string name) : WinPart(site, std::move(name), "Line", nullptr) {}
  Single X1() override { return x1; }
  void SetX1(Single v) override { Set(x1, v); }
  Single X2() override { return x2; }
  void SetX2(Single v) override { Set(x2, v); }
  Single Y1() override { return y1; }
  void SetY1(Single v) override { Set(y1, v); }
  Single Y2() override { return y2; }
  void SetY2(Single v) override { Set(y2, v); }
  Long BorderColor() override { return borderColor; }
  void SetBorderColor(Long v) override { Set(borderColor, v); }
  Single x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  Long borderColor = 0;
};

// What a key shows: its properties as they were at the last Neuzeichnen.
struct WinKeyFace {
  Boolean unten = False;
  Boolean bereit = False;
  PicturePtr bild;
  Long farbe = 0;
  Long farbe2 = 0;
  Boolean freigabe = False;
};

class WinKeyButton : public WinPart<KeyButton> {
 public:
  WinKeyButton(PanelSite& site, std::string name, const KeyPersisted& persisted);
  Boolean TasteUnten() override { return state.unten; }
  void SetTasteUnten(Boolean v) override { state.unten = v; }
  Boolean Neuzeichnen() override { return False; }
  void SetNeuzeichnen(Boolean v) override;
  PicturePtr TastenBild() override { return state.bild; }
  void SetTastenBild(PicturePtr p) override { state.bild = std::move(p); }
  Boolean TasteBereit() override { return state.bereit; }
  void SetTasteBereit(Boolean v) override { state.bereit = v; }
  Long TastenFarbe2() override { return state.farbe2; }
  void SetTastenFarbe2(Long v) override { state.farbe2 = v; }
  Long TastenFarbe() override { return state.farbe; }
  void SetTastenFarbe(Long v) override { state.farbe = v; }
  Boolean TasteFreigabe() override { return state.freigabe; }
  void SetTasteFreigabe(Boolean v) override { state.freigabe = v; }

  KeyPersisted persisted;
  WinKeyFace state;  // as last written
  WinKeyFace drawn;  // as shown since the last redraw
};

// Ticks arrive as WM_TIMER on the panel's window while enabled with a positive interval.
class WinTimer : public TimerControl {
 public:
  static constexpr UINT_PTR kTimerId = 1;
  explicit WinTimer(PanelSite& site) : site_(site) {}
  ~WinTimer() override;
  Boolean Enabled() override { return enabled_; }
  void SetEnabled(Boolean v) override;
  Long Interval() override { return interval_; }
  void SetInterval(Long ms) override;
  bool armed() const { return armed_; }
  // Its window was destroyed, and the system's timer with it.
  void WindowGone() { armed_ = false; }
  // The panel has a window again: an enabled timer runs on.
  void WindowBack();

 private:
  void Arm();
  void Disarm();
  PanelSite& site_;
  Boolean enabled_ = False;
  Long interval_ = 0;
  bool armed_ = false;
};

class WinSurface : public UserControlSurface {
 public:
  explicit WinSurface(PanelSite& site) : site_(site), font_(nullptr, site.AnsiCodePage()) {}
  Long BackColor() override { return backColor; }
  void SetBackColor(Long v) override;
  FontObject& Font() override { return font_; }
  // Measured in the control's own font at the screen's resolution, in the wide form the text lines are
  // drawn in, so that characters outside the ANSI code page have their drawn widths.
  Single TextWidth(const std::string& text) override;
  Single Width() override;
  Single Height() override;

  // The panel's grey until the step display sets its colour: never an undrawn black area.
  Long backColor = design::kPanelGrey;

 private:
  PanelSite& site_;
  WinFont font_;
};

// Draws the parts, in creation order (later ones on top), into `dc` with the panel's top left corner at
// the top left of `bounds`, clipped to it.
void PaintPanel(HDC dc, const RECT& bounds, const PanelSite& site, Long backColor,
                const std::vector<std::unique_ptr<Port>>& parts);

}  // namespace ovrelt::win
