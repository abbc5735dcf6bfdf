// The panel's picture slots, as the control and the painter give them, and the guide's table of them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tools/sim/picture_slots.h"

namespace ovrelt::simtool {
namespace {

// At the design width the slots are the designed parts: keys of 90 pixels less their 3-pixel bevel (and 2
// more while latched down, as the picture moves down and right), the machine box of 135 x 104, the symbol
// row's 300 x 104 with 3-pixel gaps.
TEST(PictureSlots, AtTheDesignWidthAreTheDesignedParts) {
  const PictureSlots s = FindPictureSlots(1280, 15);
  EXPECT_EQ(s.keyUp, (PixelSize{84, 84}));
  EXPECT_EQ(s.keyDown, (PixelSize{80, 80}));
  EXPECT_EQ(s.machine, (PixelSize{135, 104}));
  EXPECT_EQ(s.row, (PixelSize{300, 104}));
  EXPECT_EQ(s.gap, 3);
  EXPECT_EQ(s.rowRoom, 300 - 4 * 3);
  EXPECT_EQ(s.plus, (PixelSize{24, 104}));
  EXPECT_EQ(s.kind, (PixelSize{80, 104}));
}

// The panel shrinks with the screen; every slot with it, none to nothing.
TEST(PictureSlots, ShrinkWithTheScreen) {
  const PictureSlots small = FindPictureSlots(800, 15), mid = FindPictureSlots(1024, 15),
                     large = FindPictureSlots(1280, 15);
  for (const auto& [a, b] : {std::pair{small, mid}, std::pair{mid, large}}) {
    for (auto [x, y] : {std::pair{a.keyUp, b.keyUp}, std::pair{a.keyDown, b.keyDown}, std::pair{a.machine, b.machine},
                        std::pair{a.kind, b.kind}, std::pair{a.row, b.row}}) {
      EXPECT_GT(x.width, 0);
      EXPECT_GT(x.height, 0);
      EXPECT_LT(x.width, y.width) << a.resolution;
      EXPECT_LT(x.height, y.height) << a.resolution;
    }
    EXPECT_LE(a.keyDown.width, a.keyUp.width);
    EXPECT_LT(a.rowRoom, a.row.width);
  }
}

// The guide gives the table the slots make, so the sizes it tells are the panel's.
TEST(PictureSlots, TheGuidesTableIsTheOneTheSlotsMake) {
  std::ifstream in(std::string(OVRELT_SOURCE_DIR) + "/docs/INTEGRATION.md");
  std::stringstream guide;
  guide << in.rdbuf();
  const std::string table =
      PictureSlotTable({FindPictureSlots(800, 15), FindPictureSlots(1024, 15), FindPictureSlots(1280, 15)});
  EXPECT_NE(guide.str().find(table), std::string::npos)
      << "docs/INTEGRATION.md, \"Picture sizes\", should hold this table:\n"
      << table;
}

}  // namespace
}  // namespace ovrelt::simtool
