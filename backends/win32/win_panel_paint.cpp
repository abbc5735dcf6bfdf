// Implements no port: the panel's parts drawn with GDI, the way the simulator draws them.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "backends/win32/com_support.h"
#include "backends/win32/win_parts.h"
#include "backends/win32/win_picture.h"

namespace ovrelt::win {
namespace {

constexpr int kBevel = 3;           // pixels
constexpr int kDownOffset = 2;      // a latched-down key's face moves down and right
constexpr int kTextMargin = 2;      // pixels between a text line's edge and its text
constexpr DWORD kRopDestAndPattern = 0x00A000C9;
constexpr DWORD kRopDestOrPattern = 0x00FA0089;

class Gdi {
 public:
  explicit Gdi(HGDIOBJ object) : object_(object) {}
  ~Gdi() {
    if (object_) DeleteObject(object_);
  }
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
};

// Every other pixel of an 8×8 tile is `on`, the others `off`.
HBRUSH CheckerBrush(COLORREF on, COLORREF off) {
  struct {
    BITMAPINFOHEADER header;
    std::uint32_t pixels[64];
  } dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = 8;
  dib.header.biHeight = 8;
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 32;
  dib.header.biCompression = BI_RGB;
  auto rgbQuad = [](COLORREF c) {
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 |
           GetBValue(c);
  };
  for (int i = 0; i < 64; ++i) dib.pixels[i] = ((i / 8 + i % 8) % 2 == 0) ? rgbQuad(on) : rgbQuad(off);
  return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

class Painter {
 public:
  Painter(HDC dc, const RECT& bounds, const PanelSite& site)
      : dc_(dc), ox_(bounds.left), oy_(bounds.top), tpp_(site.TwipsPerPixel()), dpi_(site.FontDpi()) {}

  int Px(Single twips) const { return static_cast<int>(std::lround(twips / tpp_)); }

  void Fill(int x, int y, int w, int h, Long colour) {
    Gdi brush(CreateSolidBrush(ToColorRef(colour)));
    RECT r{ox_ + x, oy_ + y, ox_ + x + w, oy_ + y + h};
    FillRect(dc_, &r, static_cast<HBRUSH>(brush.get()));
  }

  void Clip(int x, int y, int w, int h) { IntersectClipRect(dc_, ox_ + x, oy_ + y, ox_ + x + w, oy_ + y + h); }

  void Picture(const PicturePtr& picture, int x, int y) {
    if (auto* p = dynamic_cast<const WinPicture*>(picture.get())) p->Render(dc_, ox_ + x, oy_ + y);
  }

  void Text(WinTextLine& line, int x, int y) {
    int w = Px(line.width), h = Px(line.height);
    Fill(x, y, w, h, line.backColor);
    if (line.text.empty()) return;
    // Drawn in Unicode: an operator language outside the ANSI code page still shows.
    const std::wstring wide = Widen(line.text);
    HGDIOBJ oldFont = SelectObject(dc_, line.font.Handle(dpi_));
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
    // Alignments 1 and 4 are right, 2 and 5 centred, the others left (3 to 5 are the mirrored ones).
    int tx = x + kTextMargin;
    int a = line.alignment;
    if (a == 1 || a == 4) tx = x + w - size.cx - kTextMargin;
    if (a == 2 || a == 5) tx = x + (w - size.cx) / 2;
    int saved = SaveDC(dc_);
    Clip(x, y, w, h);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, RGB(0, 0, 0));
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TextOutW(dc_, ox_ + tx, oy_ + y + (h - size.cy) / 2, wide.data(), static_cast<int>(wide.size()));
    RestoreDC(dc_, saved);
    SelectObject(dc_, oldFont);
  }

  void Key(const WinKeyButton& key) {
    int x = Px(key.left), y = Px(key.top), w = Px(key.width), h = Px(key.height);
    const WinKeyFace& face = key.drawn;
    bool down = face.unten == True;
    // The second face colour is the latched-down one, as the key stores it ("backcolortasteunten").
    Long faceColour = down ? face.farbe2 : face.farbe;
    Fill(x, y, w, h, faceColour);
    Long light = key.persisted.shadowColorTopLeft, dark = key.persisted.shadowColorBottomRight;
    if (down) std::swap(light, dark);
    const int b = kBevel;
    POINT topLeft[] = {{x, y + h}, {x, y}, {x + w, y}, {x + w - b, y + b}, {x + b, y + b}, {x + b, y + h - b}};
    POINT bottomRight[] = {{x + w, y},         {x + w, y + h},     {x, y + h},
                           {x + b, y + h - b}, {x + w - b, y + h - b}, {x + w - b, y + b}};
    Polygon(topLeft, light);
    Polygon(bottomRight, dark);
    Gdi black(CreateSolidBrush(RGB(0, 0, 0)));
    RECT frame{ox_ + x, oy_ + y, ox_ + x + w, oy_ + y + h};
    FrameRect(dc_, &frame, static_cast<HBRUSH>(black.get()));
    if (face.bild) {
      int pw = face.bild->WidthPixels(), ph = face.bild->HeightPixels();
      int offset = down ? kDownOffset : 0;
      int saved = SaveDC(dc_);
      Clip(x + b, y + b, w - 2 * b, h - 2 * b);
      Picture(face.bild, static_cast<int>(std::lround(x + (w - pw) / 2.0 + offset)),
              static_cast<int>(std::lround(y + (h - ph) / 2.0 + offset)));
      RestoreDC(dc_, saved);
    }
    // Not ready or not enabled: every other pixel of the face goes back to the face colour.
    if (face.bereit != True || face.freigabe != True) Dither(x + b, y + b, w - 2 * b, h - 2 * b, faceColour);
  }

  void Line(const WinLine& line) {
    Gdi pen(CreatePen(PS_SOLID, 1, ToColorRef(line.borderColor)));
    HGDIOBJ old = SelectObject(dc_, pen.get());
    MoveToEx(dc_, ox_ + Px(line.x1), oy_ + Px(line.y1), nullptr);
    LineTo(dc_, ox_ + Px(line.x2), oy_ + Px(line.y2));
    SelectObject(dc_, old);
  }

 private:
  template <std::size_t N>
  void Polygon(POINT (&points)[N], Long colour) {
    for (POINT& p : points) p.x += ox_, p.y += oy_;
    Gdi brush(CreateSolidBrush(ToColorRef(colour)));
    HGDIOBJ oldBrush = SelectObject(dc_, brush.get());
    HGDIOBJ oldPen = SelectObject(dc_, GetStockObject(NULL_PEN));
    ::Polygon(dc_, points, static_cast<int>(N));
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
  }

  void Dither(int x, int y, int w, int h, Long colour) {
    if (w <= 0 || h <= 0) return;
    COLORREF c = ToColorRef(colour);
    // Clear the chosen pixels, then set them: the others keep what was drawn.
    Gdi mask(CheckerBrush(RGB(0, 0, 0), RGB(255, 255, 255)));
    Gdi paint(CheckerBrush(c, RGB(0, 0, 0)));
    SetBrushOrgEx(dc_, 0, 0, nullptr);
    HGDIOBJ old = SelectObject(dc_, mask.get());
    PatBlt(dc_, ox_ + x, oy_ + y, w, h, kRopDestAndPattern);
    SelectObject(dc_, paint.get());
    PatBlt(dc_, ox_ + x, oy_ + y, w, h, kRopDestOrPattern);
    SelectObject(dc_, old);
  }

  HDC dc_;
  int ox_, oy_;
  Single tpp_;
  int dpi_;
};

bool Shown(Control* c) { return !c || c->Visible() == True; }

struct Origin {
  Single left = 0, top = 0;
};
Origin OriginOf(Control* container) {
  if (!container) return {};
  return Origin{container->Left(), container->Top()};
}

}  // namespace

void PaintPanel(HDC dc, const RECT& bounds, const PanelSite& site, Long backColor,
                const std::vector<std::unique_ptr<Port>>& parts) {
  if (site.TwipsPerPixel() <= 0) return;
  int saved = SaveDC(dc);
  Painter paint(dc, bounds, site);
  IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  paint.Fill(0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top, backColor);

  // A child lies inside its container and is clipped to it.
  auto inContainer = [&](Control* container, auto draw) {
    if (!Shown(container)) return;
    int inner = SaveDC(dc);
    if (container)
      paint.Clip(paint.Px(container->Left()), paint.Px(container->Top()), paint.Px(container->Width()),
                 paint.Px(container->Height()));
    draw(OriginOf(container));
    RestoreDC(dc, inner);
  };

  for (const auto& part : parts) {
    if (auto* key = dynamic_cast<WinKeyButton*>(part.get())) {
      if (key->visible == True) paint.Key(*key);
    } else if (auto* box = dynamic_cast<WinPictureBox*>(part.get())) {
      if (box->visible != True) continue;
      inContainer(box->container, [&](Origin o) {
        paint.Fill(paint.Px(o.left + box->left), paint.Px(o.top + box->top), paint.Px(box->width),
                   paint.Px(box->height), box->backColor);
      });
    } else if (auto* text = dynamic_cast<WinTextLine*>(part.get())) {
      if (text->visible != True) continue;
      inContainer(text->container, [&](Origin o) {
        paint.Text(*text, paint.Px(o.left + text->left), paint.Px(o.top + text->top));
      });
    } else if (auto* image = dynamic_cast<WinImage*>(part.get())) {
      if (image->visible != True || !image->picture) continue;
      inContainer(image->container, [&](Origin o) {
        paint.Picture(image->picture, paint.Px(o.left + image->left), paint.Px(o.top + image->top));
      });
    } else if (auto* line = dynamic_cast<WinLine*>(part.get())) {
      if (line->visible == True) paint.Line(*line);
    }
  }
  RestoreDC(dc, saved);
}

}  // namespace ovrelt::win
