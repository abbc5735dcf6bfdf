// The GDI canvas executes the panel's display list as the list defines its items, the same pixels the
// simulator's canvas draws: a list drawn at an offset into a bitmap and read back.
#include <windows.h>

#include <gtest/gtest.h>

#include "backends/panel/panel_painter.h"
#include "backends/win32/win_parts.h"
#include "tests/win/panel/dib_canvas.h"

namespace ovrelt::win {
namespace {

constexpr int kW = 40, kH = 30;
constexpr POINT kAt{7, 4};  // where the panel's top left corner lies in the bitmap
constexpr Long kRed = 0x000000FF, kBlue = 0x00FF0000, kGreen = 0x0000FF00, kWhite = 0x00FFFFFF;

// The panel drawn at kAt into a bitmap with room around it; its colours as the properties hold them.
class Bitmap : public Canvas {
 public:
  Bitmap() : Canvas(kW + kAt.x, kH + kAt.y) {}
  Long At(int x, int y) const { return static_cast<Long>(Canvas::At(x + kAt.x, y + kAt.y)); }
  Long Outside() const { return static_cast<Long>(Canvas::At(0, 0)); }
};

panel::DisplayList ListOf(std::vector<panel::Item> items) {
  panel::DisplayList list;
  list.width = kW, list.height = kH, list.shown = true;
  list.items = std::move(items);
  return list;
}

void Draw(Bitmap& bitmap, const panel::DisplayList& list) {
  GdiFonts fonts(CP_ACP);
  DrawDisplayList(bitmap.dc(), RECT{kAt.x, kAt.y, kAt.x + kW, kAt.y + kH}, list, fonts, 96);
}

TEST(GdiCanvas, FillsFramesLinesAndDitherCoverThePixelsTheListNames) {
  using namespace panel;
  Bitmap bitmap;
  Draw(bitmap, ListOf({
                   {Fill{Rect{-5, -5, 100, 100}, kWhite}, {}},  // clipped to the panel
                   {Frame{Rect{2, 2, 10, 8}, kRed}, {}},
                   {Line{20, 2, 20, 12, kBlue}, {}},
                   {Fill{Rect{25, 2, 10, 10}, kGreen}, Rect{25, 2, 4, 4}},
                   {Dither{Rect{2, 20, 6, 6}, kBlue}, {}},
               }));
  EXPECT_EQ(bitmap.Outside(), 0) << "nothing outside the panel";
  struct Probe {
    const char* what;
    int x, y;
    Long colour;
  } probes[] = {
      {"frame top left", 2, 2, kRed},     {"frame bottom right", 11, 9, kRed},
      {"inside the frame", 5, 5, kWhite}, {"right of the frame", 12, 5, kWhite},
      {"line start", 20, 2, kBlue},       {"line end left out", 20, 12, kWhite},
      {"clipped fill", 28, 5, kGreen},    {"fill beyond its clip", 29, 5, kWhite},
      {"dither x + y odd", 3, 20, kBlue}, {"dither x + y even", 2, 20, kWhite},
      {"dither next row", 2, 21, kBlue},
  };
  for (const Probe& p : probes) EXPECT_EQ(bitmap.At(p.x, p.y), p.colour) << p.what;
}

TEST(GdiCanvas, BevelIsLightTopLeftAndDarkBottomRightUpToTheDiagonal) {
  using namespace panel;
  Bitmap bitmap;
  Draw(bitmap, ListOf({{Fill{Rect{0, 0, kW, kH}, kWhite}, {}}, {Bevel{Rect{0, 0, 20, 20}, 3, kRed, kBlue}, {}}}));
  EXPECT_EQ(bitmap.At(10, 0), kRed);
  EXPECT_EQ(bitmap.At(0, 10), kRed);
  EXPECT_EQ(bitmap.At(10, 19), kBlue);
  EXPECT_EQ(bitmap.At(19, 10), kBlue);
  EXPECT_EQ(bitmap.At(10, 10), kWhite) << "the face inside the edges is left alone";
  EXPECT_EQ(bitmap.At(10, 3), kWhite);
}

}  // namespace
}  // namespace ovrelt::win
