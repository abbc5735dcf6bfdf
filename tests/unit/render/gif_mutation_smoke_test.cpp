// Seeded byte mutations of valid GIFs, fed to the decoder. It asserts the decoder's promises on each
// result; its real catch comes under the address sanitizer, where any out-of-bounds access aborts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "backends/render/gif_image.h"
#include "backends/render/gif_writer.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/render/gif_test_builder.h"

namespace ovrelt::render {
namespace {

std::vector<std::uint8_t> WrittenSeed() {
  // Real LZW from the encoder, with transparency, so mutations reach the code-table paths.
  const int w = 40, h = 30;
  std::vector<std::array<std::uint8_t, 3>> palette;
  for (int i = 0; i < 16; ++i) palette.push_back({static_cast<std::uint8_t>(i * 16), 80, static_cast<std::uint8_t>(255 - i * 16)});
  std::vector<std::uint8_t> indexes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) indexes.push_back(static_cast<std::uint8_t>(((x / 3) ^ (y / 2)) % 16));
  const testsupport::TempFolder folder("ovrelt-gif-seed");
  const std::string path = (folder / "seed.gif").string();
  std::string error;
  EXPECT_TRUE(WriteGif(path, w, h, indexes, palette, 3, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> BuiltSeed() {
  // Interlaced, local colour map, a frame smaller than the screen, a comment and a control block.
  testing::GifParts p;
  p.screen_w = 9;
  p.screen_h = 11;
  p.left = 1;
  p.top = 2;
  p.w = 6;
  p.h = 9;
  p.interlaced = true;
  p.local_map = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}, {22, 23, 24}};
  p.code_size = 3;
  p.pixels.clear();
  for (int i = 0; i < p.w * p.h; ++i) p.pixels.push_back(static_cast<std::uint8_t>(i % 8));
  p.extensions = {testing::Comment({'h', 'i'}), testing::GraphicControl(5)};
  return testing::BuildGif(p);
}

// Operations are drawn from raw engine output: std::mt19937 is fully specified, distributions are not.
std::vector<std::uint8_t> Mutate(std::vector<std::uint8_t> b, std::mt19937& rng) {
  static constexpr std::uint8_t kInteresting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0x2C, 0x21, 0x3B, 0xF9, 0x0C};
  const int ops = 1 + static_cast<int>(rng() % 3);
  for (int op = 0; op < ops && !b.empty(); ++op) {
    const std::size_t at = rng() % b.size();
    switch (rng() % 6) {
      case 0:
        b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
        break;
      case 1:
        b[at] = kInteresting[rng() % std::size(kInteresting)];
        break;
      case 2:
        b[at] = static_cast<std::uint8_t>(rng());
        break;
      case 3:
        b.resize(at);
        break;
      case 4: {  // repeat a slice, which duplicates blocks and records
        const std::size_t len = 1 + rng() % std::min<std::size_t>(32, b.size() - at);
        const std::vector<std::uint8_t> slice(b.begin() + static_cast<std::ptrdiff_t>(at),
                                              b.begin() + static_cast<std::ptrdiff_t>(at + len));
        const std::size_t to = rng() % (b.size() + 1);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), slice.begin(), slice.end());
        break;
      }
      default: {
        const std::size_t len = 1 + rng() % std::min<std::size_t>(16, b.size() - at);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + len));
        break;
      }
    }
  }
  return b;
}

TEST(gif_mutation_smoke, SeededMutationsNeverBreakTheDecodersPromises) {
  const std::vector<std::vector<std::uint8_t>> seeds = {WrittenSeed(), BuiltSeed()};
  std::mt19937 rng(20240611u);
  int decoded = 0, refused = 0;
  for (const auto& seed : seeds) {
    ASSERT_TRUE(DecodeGifBytes(seed)) << "seed must be valid";
    for (int i = 0; i < 2500; ++i) {
      const auto bytes = Mutate(seed, rng);
      std::string error;
      const auto img = DecodeGifBytes(bytes, &error);
      if (!img) {
        ASSERT_FALSE(error.empty()) << "mutation " << i;
        ++refused;
        continue;
      }
      ++decoded;
      ASSERT_GT(img->width, 0);
      ASSERT_GT(img->height, 0);
      ASSERT_LE(img->width, kMaxGifSide);
      ASSERT_LE(img->height, kMaxGifSide);
      ASSERT_EQ(img->argb.size(), static_cast<std::size_t>(img->width) * static_cast<std::size_t>(img->height));
      for (const std::uint32_t px : img->argb) {
        const std::uint32_t alpha = px >> 24;
        ASSERT_TRUE(alpha == 0xFF || px == 0u) << "not premultiplied one-bit alpha: " << std::hex << px;
      }
    }
  }
  // Both outcomes must occur, or the mutations are not exercising the decoder.
  EXPECT_GT(decoded, 100);
  EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace ovrelt::render
