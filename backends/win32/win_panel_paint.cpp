// Implements no port: the GDI canvas that executes the panel's display list.
#include <cstdint>
#include <variant>

#include "backends/win32/com_support.h"
#include "backends/win32/gui_census.h"
#include "backends/win32/win_parts.h"
#include "backends/win32/win_picture.h"

namespace ovrelt::win {
namespace {

// wingdi.h has no names for these two raster operations. ANDing with white keeps a pixel and with
// black clears it; ORing with black keeps it, and with a colour sets a cleared pixel to that
// colour.
constexpr DWORD kRopDestAndPattern = 0x00A000C9;
constexpr DWORD kRopDestOrPattern = 0x00FA0089;
constexpr int kTile = 8;  // a pattern brush's bitmap

// Owns one GDI object and keeps the census in step with it; a failed creation (null) is neither
// counted nor deleted. GDI won't delete an object still selected into a device context, so whoever
// selects one must put the old object back before this goes out of scope.
class Gdi {
 public:
  Gdi(HGDIOBJ object, GuiKind kind) : object_(object), kind_(kind) {
    if (object_) GuiObjectMade(kind_);
  }
  ~Gdi() {
    if (!object_) return;
    DeleteObject(object_);
    GuiObjectFreed(kind_);
  }
  // A copy would delete the object and count it as freed twice.
  Gdi(const Gdi&) = delete;
  Gdi& operator=(const Gdi&) = delete;
  HGDIOBJ get() const { return object_; }

 private:
  HGDIOBJ object_;
  GuiKind kind_;
};

// A tile whose pixels with x + y odd are `on`, the others `off`.
HBRUSH CheckerBrush(COLORREF on, COLORREF off) {
  // A packed DIB: the pixels must follow the header directly. At 32 bits a row is 8 * 4 = 32
  // bytes, so it needs no padding, and BI_RGB at that depth needs no colour table.
  struct {
    BITMAPINFOHEADER header;
    std::uint32_t pixels[kTile * kTile];
  } dib{};
  dib.header.biSize = sizeof(BITMAPINFOHEADER);
  dib.header.biWidth = kTile;
  dib.header.biHeight = kTile;  // bottom-up: the first row stored is the tile's last
  dib.header.biPlanes = 1;
  dib.header.biBitCount = 32;
  dib.header.biCompression = BI_RGB;
  // COLORREF has red in the low byte, a DIB pixel has blue there: 0x000000FF becomes 0x00FF0000.
  auto rgbQuad = [](COLORREF c) {
    return static_cast<std::uint32_t>(GetRValue(c)) << 16 | static_cast<std::uint32_t>(GetGValue(c)) << 8 |
           GetBValue(c);
  };
  for (int row = 0; row < kTile; ++row)
    for (int x = 0; x < kTile; ++x) {
      // Row 0 is y = 7, so its pixel x = 0 has the odd sum 7 and is `on`. Without the flip the
      // whole pattern would be inverted, the tile's height being even.
      const int y = kTile - 1 - row;
      dib.pixels[row * kTile + x] = (x + y) % 2 ? rgbQuad(on) : rgbQuad(off);
    }
  return CreateDIBPatternBrushPt(&dib, DIB_RGB_COLORS);
}

// Executes display list items; it decides nothing of the panel's looks.
class Canvas {
 public:
  Canvas(HDC dc, const RECT& bounds, GdiFonts& fonts, int dpi)
      : dc_(dc), ox_(bounds.left), oy_(bounds.top), fonts_(fonts), dpi_(dpi) {}

  // Each item runs between its own save and restore, so its clip, text settings and brush origin
  // don't reach the next one.
  void Draw(const panel::Item& item) {
    int saved = SaveDC(dc_);
    if (item.clip) Clip(*item.clip);
    // The overload of Do is chosen by the type the item holds; a new kind of item without a
    // matching overload doesn't compile.
    std::visit([this](const auto& op) { Do(op); }, item.op);
    RestoreDC(dc_, saved);
  }

 private:
  // Intersecting can only narrow the region, so an item's clip never opens what DrawDisplayList
  // has cut off.
  void Clip(const panel::Rect& r) { IntersectClipRect(dc_, ox_ + r.x, oy_ + r.y, ox_ + r.x + r.w, oy_ + r.y + r.h); }

  RECT At(const panel::Rect& r) const { return RECT{ox_ + r.x, oy_ + r.y, ox_ + r.x + r.w, oy_ + r.y + r.h}; }

  void Do(const panel::Fill& f) {
    Gdi brush(CreateSolidBrush(ToColorRef(f.colour)), GuiKind::kBrush);
    RECT r = At(f.rect);
    FillRect(dc_, &r, static_cast<HBRUSH>(brush.get()));
  }

  // Two L-shaped hexagons that meet along the corner diagonals. For a 100 by 40 rectangle at the
  // origin with size 2, the light one runs (0,40), (0,0), (100,0), (98,2), (2,2), (2,38), and the
  // dark one shares the edges (98,2)-(100,0) and (0,40)-(2,38).
  void Do(const panel::Bevel& b) {
    const int x = ox_ + b.rect.x, y = oy_ + b.rect.y, w = b.rect.w, h = b.rect.h, s = b.size;
    POINT topLeft[] = {{x, y + h}, {x, y}, {x + w, y}, {x + w - s, y + s}, {x + s, y + s}, {x + s, y + h - s}};
    POINT bottomRight[] = {{x + w, y},         {x + w, y + h},         {x, y + h},
                           {x + s, y + h - s}, {x + w - s, y + h - s}, {x + w - s, y + s}};
    Polygon(topLeft, b.light);
    Polygon(bottomRight, b.dark);
  }

  void Do(const panel::Frame& f) {
    Gdi brush(CreateSolidBrush(ToColorRef(f.colour)), GuiKind::kBrush);
    RECT r = At(f.rect);
    FrameRect(dc_, &r, static_cast<HBRUSH>(brush.get()));
  }

  // LineTo leaves out the end point: from (0,0) to (10,0) the pixels 0 to 9 are drawn.
  void Do(const panel::Line& l) {
    Gdi pen(CreatePen(PS_SOLID, 1, ToColorRef(l.colour)), GuiKind::kPen);
    HGDIOBJ old = SelectObject(dc_, pen.get());
    MoveToEx(dc_, ox_ + l.x1, oy_ + l.y1, nullptr);
    LineTo(dc_, ox_ + l.x2, oy_ + l.y2);
    SelectObject(dc_, old);
  }

  void Do(const panel::Image& i) {
    // A null picture, or one of another class, draws nothing.
    if (auto* p = dynamic_cast<const WinPicture*>(i.picture.get())) p->Render(dc_, ox_ + i.x, oy_ + i.y);
  }

  void Do(const panel::Dither& d) {
    if (d.rect.empty()) return;
    COLORREF c = ToColorRef(d.colour);
    // Clear the chosen pixels, then set them: the others keep what was drawn.
    Gdi mask(CheckerBrush(RGB(0, 0, 0), RGB(255, 255, 255)), GuiKind::kBrush);
    // With colour 0x0000FF over 0x123456, an odd pixel goes to 0 and then to 0x0000FF; an even one
    // is ANDed with white and ORed with black and stays 0x123456.
    Gdi paint(CheckerBrush(c, RGB(0, 0, 0)), GuiKind::kBrush);
    // The tile starts at the panel's origin, where the display list counts its pixels from.
    SetBrushOrgEx(dc_, ox_, oy_, nullptr);
    HGDIOBJ old = SelectObject(dc_, mask.get());
    RECT r = At(d.rect);
    PatBlt(dc_, r.left, r.top, d.rect.w, d.rect.h, kRopDestAndPattern);
    SelectObject(dc_, paint.get());
    PatBlt(dc_, r.left, r.top, d.rect.w, d.rect.h, kRopDestOrPattern);
    SelectObject(dc_, old);
  }

  void Do(const panel::Text& t) {
    if (t.text.empty()) return;
    // Drawn in Unicode: an operator language outside the ANSI code page still shows.
    const std::wstring wide = Widen(t.text);
    // The font belongs to the cache, so it is not wrapped in Gdi. It must be selected before
    // measuring, since TextOrigin places the text by the measured size.
    HGDIOBJ oldFont = SelectObject(dc_, fonts_.Get(t.font, dpi_));
    SIZE size{};
    GetTextExtentPoint32W(dc_, wide.data(), static_cast<int>(wide.size()), &size);
    const panel::Point at = panel::TextOrigin(t, size.cx, size.cy);
    SetBkMode(dc_, TRANSPARENT);
    SetTextColor(dc_, ToColorRef(t.colour));
    // The device context may be a container's, with an alignment of its own; TextOutW must take
    // the point as the top left corner.
    SetTextAlign(dc_, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    TextOutW(dc_, ox_ + at.x, oy_ + at.y, wide.data(), static_cast<int>(wide.size()));
    SelectObject(dc_, oldFont);
  }

  template <std::size_t N>
  void Polygon(POINT (&points)[N], Long colour) {
    Gdi brush(CreateSolidBrush(ToColorRef(colour)), GuiKind::kBrush);
    HGDIOBJ oldBrush = SelectObject(dc_, brush.get());
    // With the null pen no outline in the context's current pen colour surrounds the fill.
    HGDIOBJ oldPen = SelectObject(dc_, GetStockObject(NULL_PEN));
    ::Polygon(dc_, points, static_cast<int>(N));
    SelectObject(dc_, oldPen);
    SelectObject(dc_, oldBrush);
  }

  HDC dc_;
  int ox_, oy_;
  GdiFonts& fonts_;
  int dpi_;
};

}  // namespace

// Items are drawn in list order, later ones over earlier ones, and the caller gets its clip region
// back as it was.
void DrawDisplayList(HDC dc, const RECT& bounds, const panel::DisplayList& list, GdiFonts& fonts, int dpi) {
  int saved = SaveDC(dc);
  IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
  Canvas canvas(dc, bounds, fonts, dpi);
  for (const panel::Item& item : list.items) canvas.Draw(item);
  RestoreDC(dc, saved);
}

void PaintPanel(HDC dc, const RECT& bounds, PanelSite& site, const panel::PanelParts& parts,
                const panel::SurfaceModel& surface) {
  // The layout depends on the size of `bounds` alone; its position enters only when the list is
  // drawn.
  const panel::DisplayList list =
      panel::PaintPanel(parts, surface, site.TwipsPerPixel(), bounds.right - bounds.left, bounds.bottom - bounds.top);
  DrawDisplayList(dc, bounds, list, site.Fonts(), site.FontDpi());
}

}  // namespace ovrelt::win
