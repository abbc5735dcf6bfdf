/*
 * Checks how the bits passed as HandEin become a row of symbols in the SchrittHandPic box: which
 * pictures are loaded, which of the five slots they fill and where each one starts. Each test
 * builds its own Line, changes picture files if its case needs that, runs passes and then reads
 * back the slots, the load trace and the reports. Expected positions are computed in twips from
 * pixel sizes, so the sizes in KindSizes must agree with the pictures actually loaded.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/unit/stepdisplay/display_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;
using fixture::Size;

// Sizes are in pixels and must be multiplied by the twips per pixel before use. The lookups use
// at(), so a kind missing here throws instead of counting as zero width.
const std::map<std::string, Size>& KindSizes() {
  static const std::map<std::string, Size> sizes = {{"Hand", fixture::kHand},   {"HandS", fixture::kHandS},
                                                    {"View", fixture::kView},   {"Reset", fixture::kReset},
                                                    {"Start", fixture::kStart}, {"Plus", fixture::kPlus}};
  return sizes;
}

std::string KindFile(const std::string& kind, const std::string& R) {
  return "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_" + kind + "_" + R + ".gif";
}

// Keeps load order and repeats, so a row of three kinds must list the Plus file twice.
std::vector<std::string> LoadedFiles(const Line& line, std::size_t since) {
  std::vector<std::string> files;
  for (const auto& e : line.world.trace.Of("picture", since)) files.push_back(e.fields["file"].get<std::string>());
  return files;
}

TEST(SchrittSymbolZeile, ShowsUpToThreeKindsJoinedByPlusCentredInTheBox) {
  struct Case {
    Integer handEin;
    std::vector<std::string> row;
  };
  // Together the cases fix the bits: 0x01 Hand, 0x02 HandS, 0x10 View, 0x04 Reset, 0x08 Start.
  // Higher bits add nothing, so 0x21 gives the same row as 0x01 would.
  const Case cases[] = {
      {0x15, {"Hand", "Plus", "View", "Plus", "Reset"}},  // bit 4 is examined before bit 2
      {0x1F, {"Hand", "Plus", "HandS", "Plus", "View"}},  // a fourth and fifth kind are ignored
      {0xFF, {"Hand", "Plus", "HandS", "Plus", "View"}},
      {0x04, {"Reset"}},
      {0x03, {"Hand", "Plus", "HandS"}},
      {0x18, {"View", "Plus", "Start"}},
      {0x21, {"Hand"}},
      {0xE0, {}},
      {0x300, {}},
  };
  // The row's gap is 45 twips scaled vertically and snapped to whole pixels.
  const std::pair<Integer, Single> screens[] = {{1280, 45}, {1024, 30}};
  for (const auto& [aufloesung, gap] : screens) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << aufloesung << " HandEin 0x" << std::hex << c.handEin);
      Line line(aufloesung);
      // The pass with 0 comes before the mark, so pictures loaded while the line is first set up
      // don't count as loads of the row.
      line.Pass(1001, 0);
      const std::size_t mark = line.world.trace.Mark();
      line.Pass(1001, c.handEin);

      std::vector<std::string> expectedFiles;
      for (const auto& kind : c.row) expectedFiles.push_back(KindFile(kind, line.R));
      EXPECT_EQ(LoadedFiles(line, mark), expectedFiles);

      auto& box = line.panel->pictureBox("SchrittHandPic");
      const Single tpp = line.tpp();
      Single rowWidth = 0;
      for (const auto& kind : c.row) rowWidth += static_cast<Single>(KindSizes().at(kind).w) * tpp;
      // The guard matters because size() is unsigned: for an empty row, size() - 1 would wrap to a
      // huge gap count. Five symbols have four gaps, as a Plus has one on either side.
      if (!c.row.empty()) rowWidth += static_cast<Single>(c.row.size() - 1) * gap;
      Single left = (box.width - rowWidth) / 2;
      for (int i = 1; i <= 5; ++i) {
        SCOPED_TRACE(i);
        const bool shown = i <= static_cast<int>(c.row.size());
        EXPECT_EQ(line.sym(i).visible, ToBoolean(shown));
        // Slots past the end of the row have no entry in c.row or expectedFiles, so the lookups
        // below must not run for them.
        if (!shown) continue;
        const Size size = KindSizes().at(c.row[static_cast<std::size_t>(i - 1)]);
        EXPECT_EQ(sim::PictureName(line.sym(i).picture), expectedFiles[static_cast<std::size_t>(i - 1)]);
        EXPECT_FLOAT_EQ(line.sym(i).left, left);
        EXPECT_FLOAT_EQ(line.sym(i).top, (box.height - static_cast<Single>(size.h) * tpp) / 2);
        left += static_cast<Single>(size.w) * tpp + gap;
      }
      EXPECT_TRUE(line.reports().empty());
    }
  }
}

TEST(SchrittSymbolZeile, ASingleSymbolStandsInTheMiddle) {
  Line line;
  line.Pass(1001, 0x04);
  auto& box = line.panel->pictureBox("SchrittHandPic");
  // Reset is 26 pixels wide, at 15 twips each 390, which leaves (4500 - 390) / 2 = 2055 on the
  // left.
  EXPECT_FLOAT_EQ(line.sym(1).left, (4500 - 26 * 15) / 2.0f);
  EXPECT_FLOAT_EQ(line.sym(1).left, (box.width - line.sym(1).width) / 2);
}

TEST(SchrittSymbolZeile, AWiderPictureShiftsTheWholeRow) {
  Line line;
  line.Pass(1001, 0x03);
  const Single before = line.sym(1).left;
  line.Gif("Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Plus_1280.gif", {30, 8});
  // Going back to Hand alone takes the Plus out of the row, so the next pass has to build it again
  // with the changed file.
  line.Pass(1001, 0x01);
  line.Pass(1001, 0x03);
  // The new Plus is 20 pixels or 300 twips wider, and centring moves the row's start left by half
  // of that, 150.
  EXPECT_FLOAT_EQ(line.sym(1).left, before - 20 * 15 / 2.0f);
  EXPECT_FLOAT_EQ(line.sym(3).left, line.sym(2).left + 30 * 15 + 45);
}

TEST(SchrittSymbolZeile, TheRowTotalIsRoundedAfterEachAddition) {
  // At 7.5 twips per pixel pictures of 2, 1 and 1 pixels are 15, 7.5 and 7.5 twips wide: the running sum
  // goes 15, 22.5 -> 22, 29.5 -> 30 (halves to even). Rounding each width first would give 31.
  Line line(1280, 7.5f);
  const std::string kinds = "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste";
  line.Gif(kinds + "_Hand_1280.gif", {2, 10});
  line.Gif(kinds + "_Plus_1280.gif", {1, 8});
  line.Gif(kinds + "_HandS_1280.gif", {1, 12});
  line.Pass(1001, 0x03);
  // The widths and the gap are asserted first because the expected start below is built on them.
  ASSERT_FLOAT_EQ(line.sym(1).width, 15);
  ASSERT_FLOAT_EQ(line.sym(2).width, 7.5f);
  // The gap of 45 twips snapped at this resolution is 36; the box keeps its 4500 twips.
  ASSERT_FLOAT_EQ(line.sym(2).left - line.sym(1).left - line.sym(1).width, 36);
  // (4500 - 102) / 2 = 2199; a total of 31 would give 2198.5.
  EXPECT_FLOAT_EQ(line.sym(1).left, (4500 - (30 + 2 * 36)) / 2.0f);
  EXPECT_TRUE(line.reports().empty());
}

TEST(SchrittSymbolZeile, AMissingSymbolKeepsItsPlaceAndIsShownEmpty) {
  Line line;
  line.Remove("Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Plus_1280.gif");
  line.Pass(1001, 0x03);
  EXPECT_EQ(line.world.messageBoxes.shown().size(), 1u);
  EXPECT_EQ(line.sym(2).picture, nullptr);
  EXPECT_EQ(line.sym(2).visible, True);
  // HandS stays in slot 3 rather than moving up into the empty slot 2.
  EXPECT_EQ(sim::PictureName(line.sym(3).picture), KindFile("HandS", "1280"));
  EXPECT_TRUE(line.reports().empty());
}

TEST(SchrittSymbolZeile, ARowTooWideFor16BitsIsReportedAndStillShown) {
  Line line;
  // At 15 twips per pixel this exceeds 32767, the largest signed 16-bit value.
  line.Gif("Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Hand_1280.gif", {3000, 10});  // 45000 twips
  line.Pass(1001, 0x01);
  ASSERT_FALSE(line.reports().empty());
  EXPECT_EQ(line.reports()[0].number, 6);
  EXPECT_EQ(line.reports()[0].text, "###U:### ###B:false### ###F:0###SchritteAnzeigen");
  EXPECT_EQ(line.sym(1).visible, True);
  EXPECT_EQ(sim::PictureName(line.sym(1).picture), KindFile("Hand", "1280"));
}

}  // namespace
}  // namespace ovrelt
