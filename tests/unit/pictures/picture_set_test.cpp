/*
 * Builds the list of pictures for three screen widths, writes it to disk twice and decodes the
 * files again, so names, sizes, bytes and transparency are checked on real output. The reduction
 * to palette colours is tested apart, on four hand-made pixels. An environment registered at
 * start-up frees the font caches after the last test.
 */
#include "tools/pictures/picture_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fontconfig/fontconfig.h>

#include <fstream>
#include <set>

#include "backends/render/gif_image.h"
#include "tests/support/temp_folder.h"
#include "tools/pictures/palette.h"

namespace ovrelt::pictures {
namespace {

// A file that cannot be opened gives an empty vector, so two missing files would compare equal;
// the decoding after the comparison catches that case.
std::vector<char> ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PictureSet, NamesAndSizesFollowTheResolution) {
  const auto set = PictureSet();
  std::set<std::string> names;
  for (const auto& p : set) EXPECT_TRUE(names.insert(p.name).second) << "twice: " << p.name;
  EXPECT_EQ(set.size(), 1u + 3u * 14u);
  // Sizes are rounded to the nearest pixel: 64 at width 1280 becomes 40 at 800, and 51.2, so 51,
  // at 1024.
  const struct {
    const char* name;
    int w, h;
  } expected[] = {
      {"Standard\\Empty.gif", 64, 64},
      {"Standard\\OK_800.gif", 40, 40},
      {"Standard\\OK_1024.gif", 51, 51},
      {"Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_HandS_1024.gif", 45, 45},
      {"Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Plus_800.gif", 15, 15},
      {"Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Prog_1280.gif", 64, 64},
      {"Standard\\MachineSymbol_M2_1024.gif", 77, 64},
      {"Symbols\\Remote_800.gif", 40, 40},
  };
  for (const auto& e : expected) {
    const auto it = std::find_if(set.begin(), set.end(), [&](const Picture& p) { return p.name == e.name; });
    ASSERT_NE(it, set.end()) << e.name;
    EXPECT_EQ(it->width, e.w) << e.name;
    EXPECT_EQ(it->height, e.h) << e.name;
  }
  // Scaling alone would give 10 × 800 / 1280 = 6.25.
  EXPECT_EQ(ScaledSize(10, 800), 8);  // never below 8 pixels
  EXPECT_EQ(DiskPath("/out", "Standard\\OvreltSchrittleiste\\X.gif"),
            std::filesystem::path("/out/Standard/OvreltSchrittleiste/X.gif"));
}

TEST(PictureSet, WrittenFilesDecodeAreVisibleAndAreTheSameOnEveryRun) {
  const testsupport::TempFolder folder("ovrelt-pictures");
  const std::filesystem::path& base = folder.path();
  const auto set = PictureSet();
  for (const char* run : {"a", "b"}) {
    for (const auto& p : set) {
      std::string error;
      ASSERT_TRUE(WritePicture(p, base / run, &error)) << error;
    }
  }
  for (const auto& p : set) {
    const auto a = DiskPath(base / "a", p.name);
    EXPECT_EQ(ReadAll(a), ReadAll(DiskPath(base / "b", p.name))) << p.name;
    std::string error;
    const auto img = render::DecodeGifFile(a.string(), &error);
    ASSERT_TRUE(img) << p.name << ": " << error;
    EXPECT_EQ(img->width, p.width) << p.name;
    EXPECT_EQ(img->height, p.height) << p.name;
    std::size_t opaque = 0;
    for (const std::uint32_t px : img->argb) opaque += (px >> 24) != 0 ? 1 : 0;
    if (p.name == "Standard\\Empty.gif") {
      EXPECT_EQ(opaque, 0u);
    } else {
      // Something drawn, and a see-through surround or at least a good share of ink.
      EXPECT_GT(opaque, img->argb.size() / 5) << p.name;
      EXPECT_LT(opaque, img->argb.size()) << p.name;
    }
  }
}

TEST(Quantise, ThinCoverageIsTransparentAndColoursSnapToThePalette) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 1);
  // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
  // With a single row the stride does not matter.
  cairo_surface_flush(s);
  auto* px = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
  px[0] = 0x7F7F0000u;  // half-covered red, premultiplied: below the threshold
  px[1] = 0xFFC80000u;  // the palette's red
  // Alpha 0x80 is just enough to be kept, while 0x7F above is not. Undoing the premultiplication
  // gives 100 × 255 / 128, about 199, next to the palette's 200.
  px[2] = 0x80640000u;  // 50 % red, premultiplied: still red once undone
  px[3] = 0xFF10A510u;  // near the palette's green
  cairo_surface_mark_dirty(s);
  const auto indexes = Quantise(s);
  cairo_surface_destroy(s);
  EXPECT_EQ(indexes, (std::vector<std::uint8_t>{kClear, kRed, kRed, kGreen}));
}

// Text drawing fills cairo's and fontconfig's process-wide caches; releasing them at exit keeps the
// leak checker of sanitizer builds pointed at our own allocations.
class ReleaseFontCaches : public ::testing::Environment {
 public:
  void TearDown() override {
    // Cairo goes first, since its caches can still hold fontconfig objects that FcFini expects to
    // be released.
    cairo_debug_reset_static_data();
    FcFini();
  }
};
// The constant exists for its initialiser, which registers the environment before main runs.
// GoogleTest owns the object and deletes it, so nothing here may.
const auto* const kReleaseFontCaches = ::testing::AddGlobalTestEnvironment(new ReleaseFontCaches);

}  // namespace
}  // namespace ovrelt::pictures
