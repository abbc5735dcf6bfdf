// The panel drawn as a person sees it: colours, symbols, keys and text where the control put them.
#include "backends/render/panel_renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "backends/render/gif_writer.h"
#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"
#include "tests/support/temp_folder.h"

namespace ovrelt::render {
namespace {

struct Pixel {
  int r, g, b, a;
  bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << "rgba(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

class Png {
 public:
  explicit Png(const std::string& path) : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(surface_); }
  bool ok() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
  int width() const { return cairo_image_surface_get_width(surface_); }
  int height() const { return cairo_image_surface_get_height(surface_); }
  Pixel at(int x, int y) const {
    cairo_surface_flush(surface_);
    auto* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t v = reinterpret_cast<const std::uint32_t*>(row)[x];
    return Pixel{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF),
                 static_cast<int>(v >> 24)};
  }
  // Pixels in the rectangle whose colour is none of the given backgrounds.
  int Foreign(int x0, int y0, int x1, int y1, Pixel background) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        Pixel p = at(x, y);
        n += p.r != background.r || p.g != background.g || p.b != background.b;
      }
    return n;
  }

 private:
  cairo_surface_t* surface_;
};

constexpr Pixel kYellow{255, 255, 0, 255};

class PanelRender : public ::testing::Test {
 protected:
  PanelRender() : world(std::filesystem::path(OVRELT_SOURCE_DIR) / "examples/line") {
    world.pictures.SetDecoder(GifPictureDecoder());
    world.measure = PangoTextMeasure();
    world.variables.Set(kVarAufloesung, Integer{1280});
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_1>", "M1");
    world.variables.Set("parameter<.maschinenbez_2>", "M2");
    world.variables.Set("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>", Integer{0});
    world.texts["@MaterialChange.M2.3"] = "Change the die and confirm with OK";
    world.OpenHostWindow();
    panel = world.NewPanel();
    s = std::make_unique<Schrittleiste>(world.module(), *panel);
    png = (folder / "panel.png").string();
  }

  sim::SimWorld world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> s;
  testsupport::TempFolder folder{"ovrelt-render"};
  std::string png;
};

TEST_F(PanelRender, TheTypicalStepIsYellowWithItsSymbolsKeyAndText) {
  s->SchrittAm = 2003;
  s->HandEin = 0x111;  // hand, view and the OK key
  s->SchritteAnzeigen();
  ASSERT_TRUE(world.messageBoxes.shown().empty()) << world.messageBoxes.shown()[0];
  std::string error;
  ASSERT_TRUE(RenderPanelPng(*panel, 15, png, &error)) << error;
  Png image(png);
  ASSERT_TRUE(image.ok());
  EXPECT_EQ(image.width(), 1276);
  EXPECT_EQ(image.height(), 104);

  auto px = [](Single twips) { return static_cast<int>(twips / 15); };
  auto& hand = panel->pictureBox("SchrittHandPic");
  auto& text = panel->pictureBox("SchrittTextPic");
  auto& ok = panel->key("SchrittOkKey");
  // Background yellow where nothing is drawn: the top rows of the symbol area.
  Pixel corner = image.at(px(hand.left) + 2, 2);
  EXPECT_EQ(corner.r, 255);
  EXPECT_EQ(corner.g, 255);
  EXPECT_EQ(corner.b, 0);
  EXPECT_GT(image.Foreign(px(hand.left), 0, px(hand.left + hand.width), 104, kYellow), 200) << "symbols drawn";
  EXPECT_GT(image.Foreign(px(text.left), 0, px(text.left + text.width), 104, kYellow), 200) << "text drawn";
  EXPECT_GT(image.Foreign(0, 0, px(panel->pictureBox("MaschinenPic").width), 104, kYellow), 200) << "machine drawn";
  // The key face is yellow with its picture in the middle and a light top-left bevel.
  int kx = px(ok.left), ky = px(ok.top);
  Pixel bevel = image.at(kx + 1, ky + 1);
  EXPECT_EQ(bevel.r + bevel.g + bevel.b, 3 * 255);
  EXPECT_GT(image.Foreign(kx + 10, ky + 10, kx + 80, ky + 80, kYellow), 100) << "OK picture drawn";
}

TEST_F(PanelRender, SeparatorsBevelsAndThePressedKeysPictureAreDrawnWherePixelsSayTheyAre) {
  s->SchrittAm = 2003;
  s->HandEin = 0x111;
  s->SchritteAnzeigen();
  auto& ok = panel->key("SchrittOkKey");
  auto draw = [&](Boolean down) {
    ok.drawn.unten = down;
    std::string error;
    EXPECT_TRUE(RenderPanelPng(*panel, 15, png, &error)) << error;
    return std::make_unique<Png>(png);
  };
  const auto up = draw(False);
  const auto pressed = draw(True);
  ASSERT_TRUE(up->ok() && pressed->ok());

  // Both separators, one pixel wide in their light grey, from top to bottom, with the background beside them.
  constexpr Pixel kSeparator{0xDF, 0xDF, 0xDF, 255};
  for (int x : {2025 / 15, 6540 / 15})
    for (int y : {0, 50, 103}) {
      SCOPED_TRACE(testing::Message() << "separator at x=" << x << " y=" << y);
      EXPECT_EQ(up->at(x, y), kSeparator);
      EXPECT_NE(up->at(x - 1, y), kSeparator);
      EXPECT_NE(up->at(x + 1, y), kSeparator);
    }
  // The control's background right of the OK key.
  EXPECT_EQ(up->at(up->width() - 2, 50), kYellow);

  // Bevels: light top and left, dark bottom and right; swapped while pressed; the black outline around.
  constexpr Pixel kLight{255, 255, 255, 255}, kDark{0x80, 0x80, 0x80, 255}, kBlack{0, 0, 0, 255};
  const int kx = 17700 / 15, ky = 105 / 15, k = 1350 / 15;
  struct Probe {
    int x, y;
    bool lightWhenUp;
  };
  for (const Probe p : {Probe{kx + k / 2, ky + 1, true}, Probe{kx + 1, ky + k / 2, true},
                        Probe{kx + k / 2, ky + k - 2, false}, Probe{kx + k - 2, ky + k / 2, false}}) {
    SCOPED_TRACE(testing::Message() << "bevel at x=" << p.x << " y=" << p.y);
    EXPECT_EQ(up->at(p.x, p.y), p.lightWhenUp ? kLight : kDark);
    EXPECT_EQ(pressed->at(p.x, p.y), p.lightWhenUp ? kDark : kLight);
  }
  EXPECT_EQ(up->at(kx, ky + k / 2), kBlack);
  EXPECT_EQ(up->at(kx + k - 1, ky + k / 2), kBlack);

  // The picture on a pressed key moves two pixels right and down.
  auto box = [&](const Png& image) {
    int x0 = k, y0 = k, x1 = -1, y1 = -1;
    for (int y = ky + 4; y < ky + k - 4; ++y)
      for (int x = kx + 4; x < kx + k - 4; ++x)
        if (image.at(x, y) != kYellow) {
          x0 = std::min(x0, x - kx), y0 = std::min(y0, y - ky);
          x1 = std::max(x1, x - kx), y1 = std::max(y1, y - ky);
        }
    return std::array<int, 4>{x0, y0, x1, y1};
  };
  const auto a = box(*up), b = box(*pressed);
  ASSERT_LT(a[0], a[2]) << "the OK picture is drawn";
  EXPECT_EQ(b, (std::array<int, 4>{a[0] + 2, a[1] + 2, a[2] + 2, a[3] + 2}));
}

TEST_F(PanelRender, AHiddenPanelShowsOnlyTheControlsBackground) {
  s->SchrittAm = 0;
  s->SchritteAnzeigen();
  ASSERT_EQ(panel->surface().backColor, design::kPanelGrey);
  ASSERT_TRUE(RenderPanelPng(*panel, 15, png));
  Png image(png);
  constexpr Pixel kGrey{0xC0, 0xC0, 0xC0, 255};
  EXPECT_EQ(image.at(10, 10), kGrey);
  EXPECT_EQ(image.Foreign(0, 0, image.width(), image.height(), kGrey), 0);
}

// As the real control draws a control that was created and not started: the design's grey everywhere,
// the OK key with its frame, no black area where nothing was given a picture or a colour yet.
TEST_F(PanelRender, ACreatedControlIsTheDesignsGreyPanel) {
  ASSERT_TRUE(RenderPanelPng(*panel, 15, png));
  Png image(png);
  ASSERT_TRUE(image.ok());
  constexpr Pixel kGrey{0xC0, 0xC0, 0xC0, 255}, kBlack{0, 0, 0, 255};
  const int kx = 17700 / 15, ky = 105 / 15, k = 1350 / 15;
  int black = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) black += image.at(x, y) == kBlack;
  EXPECT_EQ(black, 4 * (k - 1)) << "the key's frame is the only black";
  for (int x : {10, 6540 / 15 + 40, kx - 10, image.width() - 2}) EXPECT_EQ(image.at(x, 50), kGrey) << x;
  EXPECT_EQ(image.at(kx, ky), kBlack);
  EXPECT_EQ(image.at(kx + k - 1, ky + k - 1), kBlack);
}

// A key that is not ready keeps its picture, every other pixel of its face back in the face colour.
TEST_F(PanelRender, ANotReadyKeyIsDitheredInItsColour) {
  s->SchrittAm = 2003;
  s->HandEin = 0x111;
  s->SchritteAnzeigen();
  auto& ok = panel->key("SchrittOkKey");
  ASSERT_TRUE(RenderPanelPng(*panel, 15, png));
  const Png ready(png);
  ok.drawn.bereit = False;
  const std::string notReadyPng = (folder / "not-ready.png").string();
  ASSERT_TRUE(RenderPanelPng(*panel, 15, notReadyPng));
  const Png notReady(notReadyPng);
  const int kx = 17700 / 15, ky = 105 / 15, k = 1350 / 15;
  int picture = 0;
  for (int y = ky + 3; y < ky + k - 3; ++y)
    for (int x = kx + 3; x < kx + k - 3; ++x) {
      if (ready.at(x, y) == kYellow) continue;
      ++picture;
      if ((x + y) % 2)
        ASSERT_EQ(notReady.at(x, y), kYellow) << x << "," << y;
      else
        ASSERT_EQ(notReady.at(x, y), ready.at(x, y)) << x << "," << y;
    }
  EXPECT_GT(picture, 100) << "the OK picture is on the face";
}

TEST_F(PanelRender, StepTextBreaksWhereThePanelFontSaysTheFirstLineStopsFitting) {
  // The same metric as the renderer's: the first line fits the area, the next word would not have.
  const sim::TextMeasure measure = PangoTextMeasure();
  const Single area = panel->pictureBox("SchrittTextPic").width;
  for (const std::string text : {"Log in on the terminal and load the new format, then restart the drive",
                                 "Change the die of the second press and confirm the change with the OK key"}) {
    SCOPED_TRACE(text);
    s->SchrittTextAnzeigen(text);
    const std::string first = panel->textLine(1).text, second = panel->textLine(2).text;
    ASSERT_FALSE(second.empty()) << "too long for one line in any panel font";
    EXPECT_EQ(first + " " + second, text);
    const sim::SimFont& font = panel->surface().font;
    EXPECT_LE(measure(first, font, 15), area);
    EXPECT_GT(measure(first + " " + second.substr(0, second.find(' ')), font, 15), area);
  }
}

TEST_F(PanelRender, AnUnwritableFileIsAnErrorNotACrash) {
  std::string error;
  EXPECT_FALSE(RenderPanelPng(*panel, 15, "/nonexistent-dir/x.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(RenderPanelPng(*panel, 0, png, &error));
}

// The decoder keeps what it decoded while the file stays the same; a picture replaced during a run, even
// by one of the same size right after it was loaded, is decoded anew.
TEST(GifPictureDecoder, AReplacedPictureIsDecodedAnew) {
  testsupport::TempFolder folder{"ovrelt-decoder"};
  const std::string path = (folder.path() / "p.gif").string();
  const sim::PictureDecoder decode = GifPictureDecoder();
  auto firstPixel = [&](std::uint8_t index) {
    EXPECT_TRUE(WriteGif(path, 2, 2, std::vector<std::uint8_t>(4, index), {{255, 0, 0}, {0, 0, 255}}, -1));
    std::optional<sim::SimPicture> picture = decode(path);
    EXPECT_TRUE(picture && picture->argb && picture->argb->size() == 4u);
    return picture && picture->argb ? picture->argb->front() : 0u;
  };
  const std::uint32_t red = firstPixel(0), blue = firstPixel(1);
  EXPECT_EQ(red, 0xFFFF0000u);
  EXPECT_EQ(blue, 0xFF0000FFu);
  std::filesystem::remove(path);
  EXPECT_FALSE(decode(path)) << "a picture that is gone is not shown from memory";
}

TEST(PangoTextMeasure, IsWiderForLongerTextAndLargerFonts) {
  sim::TextMeasure measure = PangoTextMeasure();
  sim::SimFont font;
  font.size = 22;
  font.bold = True;
  Single shortText = measure("OK", font, 15);
  Single longText = measure("OK and more words", font, 15);
  EXPECT_GT(shortText, 0);
  EXPECT_GT(longText, shortText);
  font.size = 11;
  EXPECT_LT(measure("OK and more words", font, 15), longText);
  // Widths are kept per text and font: each attribute is part of what was measured.
  font.size = 22;
  EXPECT_EQ(measure("OK and more words", font, 15), longText);
  font.bold = False;
  EXPECT_LT(measure("OK and more words", font, 15), longText);
}

}  // namespace
}  // namespace ovrelt::render
