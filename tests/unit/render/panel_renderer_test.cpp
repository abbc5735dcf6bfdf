// The panel drawn as a person sees it: colours, symbols, keys and text where the control put them.
#include "backends/render/panel_renderer.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"
#include "tests/support/temp_folder.h"

namespace ovrelt::render {
namespace {

struct Pixel {
  int r, g, b, a;
};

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

TEST_F(PanelRender, AHiddenPanelShowsOnlyTheControlsBackground) {
  s->SchrittAm = 0;
  s->SchritteAnzeigen();
  ASSERT_TRUE(RenderPanelPng(*panel, 15, png));
  Png image(png);
  Pixel grey = image.at(10, 10);
  EXPECT_EQ(image.Foreign(0, 0, image.width(), image.height(), grey), 0);
}

TEST_F(PanelRender, AnUnwritableFileIsAnErrorNotACrash) {
  std::string error;
  EXPECT_FALSE(RenderPanelPng(*panel, 15, "/nonexistent-dir/x.png", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(RenderPanelPng(*panel, 0, png, &error));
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
}

}  // namespace
}  // namespace ovrelt::render
