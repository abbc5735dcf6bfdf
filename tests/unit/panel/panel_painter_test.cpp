// The panel's one painter, read as a display list: a key in each of its looks, empty picture boxes, the
// hidden panel, text runs and clipping, and the keys' frames at every resolution the line runs at.
#include "backends/panel/panel_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"

namespace ovrelt::panel {
namespace {

// Carries nothing but a size in pixels, which is all that the expected picture offsets below
// depend on.
class FakePicture : public ovrelt::Picture {
 public:
  FakePicture(Long w, Long h) : w_(w), h_(h) {}
  Long WidthPixels() const override { return w_; }
  Long HeightPixels() const override { return h_; }

 private:
  Long w_, h_;
};

class Surface : public SurfaceModel {
 public:
  Single TextWidth(const std::string&) override { return 0; }
  // The design size is in twips. Tests that build their own PanelParts pass 100 × 100 pixels to
  // PaintPanel as well, and that is the size their background is expected to have.
  Single Width() override { return design::kPanelWidth; }
  Single Height() override { return design::kPanelHeight; }
};

// Picks the operations of one type out of the list in drawing order. The clip is dropped, so a
// test that cares about clipping has to compare whole Items.
template <class T>
std::vector<T> OpsOf(const DisplayList& list) {
  std::vector<T> ops;
  for (const Item& item : list.items)
    if (auto* op = std::get_if<T>(&item.op)) ops.push_back(*op);
  return ops;
}

constexpr Long kYellow = design::kPanelYellow;
constexpr Long kGrey = design::kPanelGrey;
constexpr Long kLight = design::kWhite, kDark = design::kShadowDark;

// One key alone on a panel of 100 × 100 pixels at 15 twips a pixel, at (10, 5) and 90 pixels square.
TEST(PanelPainter, AKeyLooksReadyNotReadyDownBlankOrHidden) {
  const PicturePtr ok = std::make_shared<FakePicture>(40, 30);
  // The bevel takes 3 pixels on each side, so the inner area starts at (13, 8) and is 90 - 2 × 3 =
  // 84 pixels square.
  const Rect rect{10, 5, 90, 90}, inner{13, 8, 84, 84};
  struct Case {
    const char* look;
    KeyFace face;
    Boolean visible;
    std::vector<Item> items;  // after the panel's background
  };
  // Both colours are yellow here, so pressing alone does not alter the fill. Only the case with a
  // grey farbe2 shows which colour a pressed key takes.
  const KeyFace ready{False, True, ok, kYellow, kYellow, True};
  KeyFace notReady = ready, down = ready, blank = ready, disabled = ready, downColour = ready;
  notReady.bereit = False;
  down.unten = True;
  blank.bild = nullptr;
  disabled.freigabe = False;
  downColour.unten = True;
  downColour.farbe2 = kGrey;
  // The picture is centred: x = 10 + (90 - 40) / 2 = 35 and y = 5 + (90 - 30) / 2 = 35. A pressed
  // key moves it 2 pixels right and down, while the clip stays on the inner area and keeps it off
  // the bevel.
  const Item picture{Image{ok, 35, 35}, inner}, pressedPicture{Image{ok, 37, 37}, inner};
  const Item frame{Frame{rect, kKeyFrameColour}, std::nullopt};
  // The order within a row counts, since later items are painted over earlier ones. The dither
  // comes last because it has to cover the picture too.
  const Case cases[] = {
      {"ready", ready, True, {{Fill{rect, kYellow}, {}}, {Bevel{rect, kKeyBevel, kLight, kDark}, {}}, frame, picture}},
      {"not ready: dithered in its colour",
       notReady,
       True,
       {{Fill{rect, kYellow}, {}},
        {Bevel{rect, kKeyBevel, kLight, kDark}, {}},
        frame,
        picture,
        {Dither{inner, kYellow}, inner}}},
      {"not enabled looks not ready",
       disabled,
       True,
       {{Fill{rect, kYellow}, {}},
        {Bevel{rect, kKeyBevel, kLight, kDark}, {}},
        frame,
        picture,
        {Dither{inner, kYellow}, inner}}},
      {"down: edges swapped, picture moved",
       down,
       True,
       {{Fill{rect, kYellow}, {}}, {Bevel{rect, kKeyBevel, kDark, kLight}, {}}, frame, pressedPicture}},
      {"down shows the second colour",
       downColour,
       True,
       {{Fill{rect, kGrey}, {}}, {Bevel{rect, kKeyBevel, kDark, kLight}, {}}, frame, pressedPicture}},
      {"blank", blank, True, {{Fill{rect, kYellow}, {}}, {Bevel{rect, kKeyBevel, kLight, kDark}, {}}, frame}},
      {"hidden", ready, False, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.look);
    PanelParts parts;
    auto& key = parts.Add("SchrittOkKey", std::make_unique<KeyButtonModel>("SchrittOkKey", KeyPersisted{}));
    key.left = 150, key.top = 75, key.width = 1350, key.height = 1350;
    key.visible = c.visible;
    key.drawn = c.face;
    Surface surface;
    const DisplayList list = PaintPanel(parts, surface, 15, 100, 100);
    ASSERT_FALSE(list.items.empty());
    // The background is expected even when the key is hidden. It is checked apart so that the rows
    // above hold the key's items alone.
    EXPECT_EQ(list.items.front(), (Item{Fill{Rect{0, 0, 100, 100}, kGrey}, {}}));
    EXPECT_EQ(std::vector<Item>(list.items.begin() + 1, list.items.end()), c.items);
    // The key is the only part, so the panel counts as shown exactly when the key is visible.
    EXPECT_EQ(list.shown, c.visible == True);
  }
}

TEST(PanelPainter, TextRunsStartWhereTheirAlignmentSaysAndAreClippedToLineAndBox) {
  PanelParts parts;
  auto& box = parts.Add("SchrittTextPic", std::make_unique<PictureBoxModel>("SchrittTextPic", nullptr));
  box.left = 150, box.top = 0, box.width = 600, box.height = 300;  // 10, 0, 40 × 20 pixels
  auto& line = parts.Add("SchrittText(1)", std::make_unique<TextLineModel>("SchrittText(1)", &box));
  line.left = 0, line.top = 150, line.width = 900, line.height = 300;  // wider than its box, and lower
  line.text = "3: Material";
  line.font.name = "Lucida Sans Unicode", line.font.size = 22, line.font.bold = True, line.font.weight = 700;
  line.backColor = kYellow;
  Surface surface;
  const DisplayList list = PaintPanel(parts, surface, 15, 100, 100);
  // A child's position is relative to its box: x = 10 + 0 / 15 = 10 and y = 0 + 150 / 15 = 10. The
  // line reaches 20 pixels past the box on the right and 10 below it.
  const Rect lineRect{10, 10, 60, 20}, boxRect{10, 0, 40, 20};
  ASSERT_EQ(list.items.size(), 4u);
  EXPECT_EQ(list.items[1], (Item{Fill{boxRect, kGrey}, {}})) << "an empty box shows its design colour";
  EXPECT_EQ(list.items[2], (Item{Fill{lineRect, kYellow}, boxRect}));
  const Text run{"3: Material", TextFont{"Lucida Sans Unicode", 22, True, 700, 0}, kTextColour, lineRect,
                 TextAlign::Left};
  // The run's clip is where line and box overlap, from (10, 10) to (50, 20). Its own rectangle
  // stays 60 pixels wide, because the alignment is worked out on the uncut line.
  EXPECT_EQ(list.items[3], (Item{run, Rect{10, 10, 40, 10}}));

  struct Case {
    Integer alignment;
    Point origin;  // of a text 30 × 12 pixels
  };
  // Values 3 to 5 place a text like 0 to 2. Left starts 2 pixels inside the line at 12, right ends
  // 2 pixels before its edge at 70 - 2 - 30 = 38, and centred starts at 10 + (60 - 30) / 2 = 25.
  // The height is centred each time: 10 + (20 - 12) / 2 = 14.
  for (const Case c : {Case{0, {12, 14}}, Case{3, {12, 14}}, Case{1, {38, 14}}, Case{4, {38, 14}}, Case{2, {25, 14}},
                       Case{5, {25, 14}}}) {
    SCOPED_TRACE(c.alignment);
    Text aligned = run;
    aligned.align = AlignmentOf(c.alignment);
    EXPECT_EQ(TextOrigin(aligned, 30, 12), c.origin);
  }
  // A text wider than its line starts left of it when centred.
  Text wide = run;
  wide.align = TextAlign::Centre;
  // The division cuts -21 / 2 toward zero to -10, so the text starts at 0; rounding down would
  // give -1.
  EXPECT_EQ(TextOrigin(wide, 81, 12).x, 10 + (60 - 81) / 2);
}

TEST(PanelPainter, APartInAHiddenBoxIsNotDrawnAndOneInAShownBoxIsClippedToIt) {
  PanelParts parts;
  auto& box = parts.Add("SchrittHandPic", std::make_unique<PictureBoxModel>("SchrittHandPic", nullptr));
  box.left = 300, box.top = 150, box.width = 300, box.height = 300;
  auto tpp = [] { return Single{15}; };
  auto& image = parts.Add("SchrittHandSym(1)", std::make_unique<ImageModel>("SchrittHandSym(1)", &box, tpp));
  image.left = 150, image.top = 0;
  image.SetPicture(std::make_shared<FakePicture>(30, 30));
  auto& empty = parts.Add("SchrittHandSym(2)", std::make_unique<ImageModel>("SchrittHandSym(2)", &box, tpp));
  empty.width = 300, empty.height = 300;
  Surface surface;
  DisplayList list = PaintPanel(parts, surface, 15, 100, 100);
  ASSERT_EQ(list.items.size(), 3u) << "an image without a picture draws nothing";
  // The box lies at (20, 10) and is 20 pixels square; the image starts 150 / 15 = 10 pixels
  // further right. At 30 × 30 pixels it would run out of the box, so the box becomes its clip.
  EXPECT_EQ(list.items[2], (Item{Image{image.picture, 30, 10}, Rect{20, 10, 20, 20}}));
  // Hiding the box has to take its children with it, although their own visible flags are left as
  // they were.
  box.visible = False;
  list = PaintPanel(parts, surface, 15, 100, 100);
  EXPECT_EQ(list.items.size(), 1u);
  EXPECT_FALSE(list.shown);
}

// A control on a line with two machines at a screen of `width` pixels.
struct Line {
  explicit Line(Integer width) {
    world.variables.Set(kVarAufloesung, width);
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_1>", "M1");
    world.variables.Set("parameter<.maschinenbez_2>", "M2");
    world.variables.Set("Ch1.M2_T_zyk_allge<.mM2_mw_visubits>", Integer{0});
    world.OpenHostWindow();
    panel = world.NewPanel();
    control = std::make_unique<Schrittleiste>(world.module(), *panel);
  }
  DisplayList Paint() {
    return PaintPanel(panel->parts(), panel->surface(), kTwips, static_cast<int>(design::kPanelWidth / kTwips),
                      static_cast<int>(design::kPanelHeight / kTwips));
  }
  static constexpr Single kTwips = 15;
  // Members are destroyed in reverse order, so the control goes before the panel it was given, and
  // the panel before the world. Keep this order when adding members.
  sim::SimWorld world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> control;
};

TEST(PanelPainter, ACreatedControlShowsTheDesignsGreyPanelWithItsKeyAndNoPicture) {
  Line line(1280);
  const DisplayList list = line.Paint();
  EXPECT_TRUE(list.shown);
  EXPECT_TRUE(OpsOf<Image>(list).empty()) << "nothing was given a picture";
  // Black is the key's frame only; every area is the design's grey.
  for (const Fill& f : OpsOf<Fill>(list)) EXPECT_EQ(f.colour, kGrey) << f.rect.x << "," << f.rect.y;
  const std::vector<Frame> frames = OpsOf<Frame>(list);
  // Each visible key draws one frame, so a count of one shows that the other key is not visible
  // yet.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].rect, (Rect{1180, 7, 90, 90}));
  EXPECT_TRUE(OpsOf<Text>(list).empty()) << "no text before the first refresh";
}

TEST(PanelPainter, AHiddenPanelIsItsBackgroundAlone) {
  Line line(1280);
  // A new control shows its panel, as the test above checks, so hiding it here is a real change
  // made by SchritteAnzeigen.
  line.control->SchrittAm = 0;
  line.control->SchritteAnzeigen();
  const DisplayList list = line.Paint();
  EXPECT_FALSE(list.shown);
  ASSERT_EQ(list.items.size(), 1u);
  EXPECT_EQ(list.items[0], (Item{Fill{Rect{0, 0, list.width, list.height}, kGrey}, {}}));
}

// Whether the item fills any pixel of the rectangle's outline.
bool CoversOutline(const Item& item, const Rect& r) {
  auto* fill = std::get_if<Fill>(&item.op);
  if (!fill) return false;
  // A fill larger than the key does no harm if its clip keeps it off the outline, so the clip is
  // applied first.
  const Rect area = item.clip ? Intersect(fill->rect, *item.clip) : fill->rect;
  // Four strips one pixel thick. For a key at x = 1180 and 90 pixels wide the right strip is at
  // 1269, so a fill starting at 1270 just misses it.
  const Rect edges[] = {
      {r.x, r.y, r.w, 1}, {r.x, r.y + r.h - 1, r.w, 1}, {r.x, r.y, 1, r.h}, {r.x + r.w - 1, r.y, 1, r.h}};
  for (const Rect& e : edges)
    if (!Intersect(area, e).empty()) return true;
  return false;
}

TEST(PanelPainter, BothKeysKeepTheirWholeFrameAtEveryResolution) {
  for (Integer width : {Integer{800}, Integer{1024}, Integer{1280}}) {
    SCOPED_TRACE(width);
    Line line(width);
    line.control->SchrittAm = 2003;
    line.control->HandEin = 0x300;  // both keys
    line.control->SchritteAnzeigen();
    const DisplayList list = line.Paint();
    for (const char* name : {"SchrittOkKey", "SchrittFunkKey"}) {
      SCOPED_TRACE(name);
      auto& key = line.panel->key(name);
      ASSERT_EQ(key.visible, True);
      auto px = [](Single twips) { return static_cast<int>(std::lround(twips / Line::kTwips)); };
      const Rect rect{px(key.left), px(key.top), px(key.width), px(key.height)};
      const auto at = std::find(list.items.begin(), list.items.end(), Item{Frame{rect, kKeyFrameColour}, {}});
      ASSERT_NE(at, list.items.end()) << "the frame is drawn on the key's pixels";
      // Items before the frame may touch its pixels, as the key's own fill does; only those after
      // it could paint over it.
      for (auto later = at + 1; later != list.items.end(); ++later)
        EXPECT_FALSE(CoversOutline(*later, rect)) << "item " << (later - list.items.begin()) << " paints over it";
      const std::vector<Bevel> bevels = OpsOf<Bevel>(list);
      // Light before dark is the bevel of a key that is not pressed.
      EXPECT_NE(std::find(bevels.begin(), bevels.end(), Bevel{rect, kKeyBevel, kLight, kDark}), bevels.end());
    }
  }
}

}  // namespace
}  // namespace ovrelt::panel
