/*
 * Checks the GIF writer and decoder against each other and the decoder on its own. Pictures that
 * the writer stores are decoded again and compared pixel by pixel, with transparent pixels
 * expected as zero and others as opaque ARGB. For layouts and faults that need control over the
 * file's parts, a GifParts value is edited and BuildGif turns it into bytes for DecodeGifBytes.
 * Refused input has to give both a failed result and a reason in the error string, where one is
 * passed.
 */
#include "backends/render/gif_image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "backends/render/gif_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/render/gif_test_builder.h"

namespace ovrelt::render {
namespace {

using testing::BuildGif;
using testing::GifParts;

// Alpha is in the top byte, then red, green and blue, as in the decoder's argb pixels.
constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// Pixels are stored row by row, so (1, 2) in a picture 7 wide is element 15. Nothing is checked
// here: callers must first make sure that the picture has the expected size.
std::uint32_t At(const RgbaImage& img, int x, int y) { return img.argb[static_cast<std::size_t>(y * img.width + x)]; }

// Each test that writes files gets a folder of its own.
struct GifFolder {
  testsupport::TempFolder folder{"ovrelt-gif"};
  std::string operator()(const std::string& name) const { return (folder / name).string(); }
};

// A file that cannot be opened gives an empty vector, which the decoder then refuses as an empty
// file.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GifWriteDecode, RoundTripKeepsColoursAndMakesTransparentIndexAlphaZero) {
  const int w = 7, h = 5;  // five colours: the palette is padded to eight
  const std::vector<std::array<std::uint8_t, 3>> palette = {
      {1, 2, 3}, {255, 0, 0}, {0, 128, 0}, {10, 20, 250}, {255, 255, 0}};
  std::vector<std::uint8_t> indexes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indexes.push_back(static_cast<std::uint8_t>((x + 2 * y) % 5));
  const GifFolder temp;
  const std::string path = temp("roundtrip.gif");
  std::string error;
  // The 0 before the error pointer is the transparent index. In the second half of the test it is
  // -1, which means none.
  ASSERT_TRUE(WriteGif(path, w, h, indexes, palette, 0, &error)) << error;

  const auto img = DecodeGifFile(path, &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->width, w);
  ASSERT_EQ(img->height, h);
  ASSERT_EQ(img->argb.size(), static_cast<std::size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const auto index = indexes[static_cast<std::size_t>(y * w + x)];
      const auto& c = palette[index];
      // A transparent pixel must be zero throughout, colour included, not just in its alpha. Any
      // other index gives its palette entry: index 3, which is {10, 20, 250}, becomes 0xFF0A14FA.
      const std::uint32_t want =
          index == 0 ? 0u : 0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2];
      EXPECT_EQ(At(*img, x, y), want) << "x=" << x << " y=" << y;
    }
  }
  // Without a transparent index every pixel is opaque, index 0 included.
  ASSERT_TRUE(WriteGif(path, w, h, indexes, palette, -1, &error)) << error;
  // Decodes from memory this time, so both entry points are used. The pixel at (0, 0) has index 0,
  // whose colour {1, 2, 3} must now appear.
  const auto opaque = DecodeGifBytes(ReadAll(path), &error);
  ASSERT_TRUE(opaque) << error;
  EXPECT_EQ(At(*opaque, 0, 0), 0xFF010203u);
}

TEST(GifWriteDecode, LargerPictureWithFullPaletteSurvivesLzwTableGrowth) {
  // Enough varied pixels that the encoder's code table fills and resets several times.
  const int w = 300, h = 200;
  std::vector<std::array<std::uint8_t, 3>> palette;
  for (int i = 0; i < 256; ++i)
    palette.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 7)});
  std::vector<std::uint8_t> indexes;
  // A fixed seed and unsigned arithmetic, which wraps by definition, give the same picture on each
  // run.
  std::uint32_t seed = 12345;
  for (int i = 0; i < w * h; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Every third pixel can be any of the 256 colours and the rest come from the first four, which
    // mixes new strings with repeated ones for the code table.
    indexes.push_back(static_cast<std::uint8_t>((seed >> 16) % (i % 3 == 0 ? 256 : 4)));
  }
  const GifFolder temp;
  const std::string path = temp("large.gif");
  std::string error;
  ASSERT_TRUE(WriteGif(path, w, h, indexes, palette, -1, &error)) << error;
  const auto img = DecodeGifFile(path, &error);
  ASSERT_TRUE(img) << error;
  for (int i = 0; i < w * h; ++i) {
    const auto& c = palette[indexes[static_cast<std::size_t>(i)]];
    // ASSERT stops at the first wrong pixel. After one bad code the rest would often be wrong too,
    // with up to 60000 messages.
    ASSERT_EQ(img->argb[static_cast<std::size_t>(i)],
              0xFF000000u | (std::uint32_t{c[0]} << 16) | (std::uint32_t{c[1]} << 8) | c[2])
        << "pixel " << i;
  }
}

TEST(GifWriter, RefusesBadArgumentsAndLeavesNoFile) {
  const GifFolder temp;
  const std::string path = temp("refused.gif");
  const std::vector<std::array<std::uint8_t, 3>> two = {{0, 0, 0}, {255, 255, 255}};
  struct Case {
    const char* name;
    int w, h;
    std::vector<std::uint8_t> indexes;
    std::vector<std::array<std::uint8_t, 3>> palette;
    int transparent;
  };
  // Indexes count from 0, so with two colours the value 2 is the first one out of range, both as a
  // pixel and as the transparent index.
  const Case cases[] = {
      {"index beyond palette", 2, 1, {0, 2}, two, -1},
      {"size mismatch", 2, 2, {0, 1, 1}, two, -1},
      {"zero width", 0, 1, {}, two, -1},
      {"empty palette", 1, 1, {0}, {}, -1},
      {"palette too big", 1, 1, {0}, std::vector<std::array<std::uint8_t, 3>>(257), -1},
      {"transparent beyond palette", 1, 1, {0}, two, 2},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteGif(path, c.w, c.h, c.indexes, c.palette, c.transparent, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // All rows share one path, so a file left by one row would make the later rows fail as well.
    // The first name reported is the one to look at.
    EXPECT_FALSE(std::filesystem::exists(path)) << c.name;
  }
  std::string error;
  EXPECT_FALSE(WriteGif("/nonexistent-dir/x.gif", 1, 1, {0}, two, -1, &error));
  EXPECT_FALSE(error.empty());
}

// On Linux this device can be opened, but writes to it fail for lack of space. The error therefore
// appears while writing or flushing, after the open has succeeded.
TEST(GifWriter, AFullDiskIsAFailureNotASuccess) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  std::string error;
  EXPECT_FALSE(WriteGif("/dev/full", 2, 1, {0, 1}, {{0, 0, 0}, {255, 255, 255}}, -1, &error));
  EXPECT_FALSE(error.empty());
  // The writer may clean up after a failure, but it must not delete a path that is not a regular
  // file.
  EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "only partial regular files may be removed";
}

TEST(GifDecode, InterlacedRowsLandWhereTheyBelong) {
  // Row y has colour y % 4; the file stores rows in the four interlace passes.
  GifParts p;
  p.screen_w = 3;
  p.screen_h = 10;
  p.w = 3;
  p.h = 10;
  p.interlaced = true;
  p.pixels.clear();
  // The second stored row has colour 0 and belongs at y = 8. A decoder that ignored the
  // interlacing would put it at y = 1, where green is expected.
  for (const int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
    for (int x = 0; x < 3; ++x) p.pixels.push_back(static_cast<std::uint8_t>(y % 4));
  std::string error;
  const auto img = DecodeGifBytes(BuildGif(p), &error);
  ASSERT_TRUE(img) << error;
  // Relies on the global colour map that GifParts starts with holding these four colours in this
  // order.
  const std::uint32_t colour[] = {kRed, kGreen, kBlue, kWhite};
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(*img, x, y), colour[y % 4]) << "x=" << x << " y=" << y;
}

TEST(GifDecode, FrameInsideTheScreenLeavesTheRestTransparentAndUsesItsLocalMap) {
  GifParts p;
  p.screen_w = 5;
  p.screen_h = 4;
  p.left = 3;
  p.top = 1;
  p.w = 2;
  p.h = 2;
  p.local_map = {{9, 9, 9}, {1, 2, 3}};
  p.pixels = {0, 1, 1, 0};
  std::string error;
  const auto img = DecodeGifBytes(BuildGif(p), &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->width, 5);
  ASSERT_EQ(img->height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      std::uint32_t want = 0u;
      // The frame covers x 3 to 4 and y 1 to 2 in a chequered pattern: (3, 1) and (4, 2) have
      // index 0 and the other two index 1. Both colours come from the local map, so using the
      // global one would show.
      if (x >= 3 && y >= 1 && y <= 2) want = ((x - 3) + (y - 1)) % 2 == 0 ? 0xFF090909u : 0xFF010203u;
      EXPECT_EQ(At(*img, x, y), want) << "x=" << x << " y=" << y;
    }
  }
}

TEST(GifDecode, LastGraphicControlBeforeTheFrameWinsAndOtherExtensionsAreSkipped) {
  GifParts p;
  p.pixels = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
  // A data block in a GIF holds at most 255 bytes, so 600 bytes of comment need at least three
  // blocks. The decoder has to skip the whole chain to reach the second graphic control.
  p.extensions = {testing::GraphicControl(1), testing::Comment(std::vector<std::uint8_t>(600, 'x')),
                  testing::GraphicControl(2)};
  std::string error;
  const auto img = DecodeGifBytes(BuildGif(p), &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(At(*img, 0, 0), kRed);
  // Index 1 was transparent in the first control, and the later one replaces that choice instead
  // of adding to it: 1 is opaque again and 2 is clear.
  EXPECT_EQ(At(*img, 1, 0), kGreen);
  EXPECT_EQ(At(*img, 2, 0), 0u);
  EXPECT_EQ(At(*img, 3, 0), kWhite);
}

TEST(GifDecode, OnlyTheFirstFrameIsRead) {
  // A broken second frame does not matter: decoding stops after the first.
  GifParts p;
  // Without the trailer the bytes added below follow the first frame directly, where a decoder
  // that read on would meet them.
  p.with_trailer = false;
  auto bytes = BuildGif(p);
  // Starts like a second image of 65535 by 65535 pixels and breaks off inside its data.
  const std::vector<std::uint8_t> junk = {0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xEE, 0x01};
  bytes.insert(bytes.end(), junk.begin(), junk.end());
  std::string error;
  const auto img = DecodeGifBytes(bytes, &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(At(*img, 3, 3), kGreen);
}

// The frame is a single pixel and the screen one row high, so the width alone decides: kMaxGifSide
// is accepted and one more is refused.
TEST(GifDecode, ScreenSizeCapIsInclusive) {
  GifParts p;
  p.screen_w = kMaxGifSide;
  p.screen_h = 1;
  p.w = 1;
  p.h = 1;
  p.pixels = {2};
  std::string error;
  const auto img = DecodeGifBytes(BuildGif(p), &error);
  ASSERT_TRUE(img) << error;
  EXPECT_EQ(img->argb.size(), static_cast<std::size_t>(kMaxGifSide));
  EXPECT_EQ(At(*img, 0, 0), kBlue);
  p.screen_w = kMaxGifSide + 1;
  EXPECT_FALSE(DecodeGifBytes(BuildGif(p)));
}

struct Malformed {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
};

// Starts from parts that build a valid file and applies one edit, so a refusal can be traced to
// that edit.
std::vector<std::uint8_t> With(const std::function<void(GifParts&)>& edit) {
  GifParts p;
  edit(p);
  return BuildGif(p);
}

TEST(GifDecode, MalformedFilesFailWithAReason) {
  // The cut points follow the file layout: 6 bytes of signature and 7 of screen descriptor make
  // 13, and a map of four colours adds 12. Cutting at 17 therefore leaves 4 bytes of the map, and
  // 13 + 12 + 5 leaves half of the 10-byte image descriptor.
  const Malformed cases[] = {
      {"empty file", [] { return std::vector<std::uint8_t>{}; }},
      {"not a GIF", [] { return std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 0}; }},
      {"header only", [] { return std::vector<std::uint8_t>{'G', 'I', 'F', '8', '9', 'a'}; }},
      {"truncated after screen descriptor", [] { auto b = With([](GifParts&) {}); b.resize(13); return b; }},
      {"truncated inside the colour map", [] { auto b = With([](GifParts&) {}); b.resize(17); return b; }},
      {"truncated after the colour map", [] { auto b = With([](GifParts&) {}); b.resize(13 + 12); return b; }},
      {"truncated inside the image descriptor", [] { auto b = With([](GifParts&) {}); b.resize(13 + 12 + 5); return b; }},
      {"truncated inside the pixel data", [] { auto b = With([](GifParts&) {}); b.resize(b.size() - 8); return b; }},
      {"no image before the trailer", [] { return With([](GifParts& p) { p.with_image = false; }); }},
      {"no image and no trailer", [] { return With([](GifParts& p) { p.with_image = false; p.with_trailer = false; }); }},
      {"zero-size screen", [] { return With([](GifParts& p) { p.screen_w = 0; }); }},
      {"zero-width image", [] { return With([](GifParts& p) { p.w = 0; p.pixels.clear(); }); }},
      {"zero-height image", [] { return With([](GifParts& p) { p.h = 0; p.pixels.clear(); }); }},
      {"frame wider than the screen", [] { return With([](GifParts& p) { p.w = 5; p.pixels.assign(20, 1); }); }},
      {"frame offset past the screen", [] { return With([](GifParts& p) { p.left = 1; }); }},
      {"frame far outside the screen", [] { return With([](GifParts& p) { p.top = 65535; }); }},
      {"screen beyond the cap", [] { return With([](GifParts& p) { p.screen_h = 60000; }); }},
      {"pixel index beyond the map", [] { return With([](GifParts& p) { p.global_map.resize(2); p.pixels[5] = 3; }); }},
      {"pixel index beyond a local map", [] {
         // A code size of 3 allows indexes up to 7, so the 7 can be encoded properly and just the
         // lookup in the two-colour map is out of range.
         return With([](GifParts& p) { p.local_map = {{1, 1, 1}, {2, 2, 2}}; p.code_size = 3; p.pixels[0] = 7; });
       }},
      {"background index beyond the map", [] { return With([](GifParts& p) { p.background = 9; }); }},
      {"no colour map at all", [] { return With([](GifParts& p) { p.global_map.clear(); }); }},
      {"LZW code size 12", [] { return With([](GifParts& p) { p.code_size = 12; }); }},
      {"LZW code size 9", [] { return With([](GifParts& p) { p.code_size = 9; }); }},
      {"LZW code size 0", [] { return With([](GifParts& p) { p.code_size = 0; }); }},
      {"fewer pixels than the image needs", [] { return With([](GifParts& p) { p.pixels.resize(10); }); }},
      {"graphic control block too short", [] {
         return With([](GifParts& p) { p.extensions = {testing::GraphicControl(0, 3)}; });
       }},
      {"graphic control without a block", [] {
         return With([](GifParts& p) { p.extensions = {{0x21, 0xF9, 0x00}}; });
       }},
      {"extension cut off", [] { return With([](GifParts& p) { p.extensions = {{0x21, 0xFE, 10, 'a', 'b'}}; p.with_image = false; p.with_trailer = false; }); }},
      {"unknown record", [] { return With([](GifParts& p) { p.extensions = {{0x42}}; }); }},
      {"endless extensions", [] {
         // One record more than the limit, each a well-formed comment, so it is their number that
         // has to cause the refusal.
         return With([](GifParts& p) {
           p.extensions.assign(static_cast<std::size_t>(kMaxGifRecordsBeforeImage) + 1, testing::Comment({'c'}));
         });
       }},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto bytes = c.make();
    EXPECT_FALSE(DecodeGifBytes(bytes, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
  }
}

TEST(GifDecode, FileErrorsAreFailures) {
  const GifFolder temp;
  std::string error;
  EXPECT_FALSE(DecodeGifFile(temp("does-not-exist.gif"), &error));
  EXPECT_FALSE(error.empty());
  // Without this the text from the first failure would satisfy the check after the second call.
  error.clear();
  EXPECT_FALSE(DecodeGifFile(temp.folder.path().string(), &error));  // a folder
  EXPECT_FALSE(error.empty());
  // The error pointer is optional, so a failure without one must still return an empty result.
  EXPECT_FALSE(DecodeGifFile(temp("does-not-exist.gif")));  // no error out-parameter
}

}  // namespace
}  // namespace ovrelt::render
