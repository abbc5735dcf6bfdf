// The fuzz target run on every file of its corpus, as an ordinary test: the target's own checks trap on a
// broken promise, and the corpus's named seeds must come out as their names say.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <vector>

#include "backends/render/gif_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace ovrelt::render {
namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(GifFuzzCorpus, EveryInputKeepsTheTargetsPromisesAndSeedsDecodeAsNamed) {
  const std::filesystem::path corpus = OVRELT_GIF_CORPUS;
  std::size_t files = 0, valid = 0, bad = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = ReadAll(entry.path());
    ++files;
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    // Files the fuzzer adds are named by their hash and only have to keep the promises above.
    if (name.rfind("valid-", 0) == 0) {
      ++valid;
      std::string error;
      EXPECT_TRUE(DecodeGifBytes(std::span<const std::uint8_t>(bytes), &error)) << error;
    } else if (name.rfind("bad-", 0) == 0) {
      ++bad;
      EXPECT_FALSE(DecodeGifBytes(std::span<const std::uint8_t>(bytes)));
    }
  }
  EXPECT_GT(valid, 0u) << "no corpus found in " << corpus;
  EXPECT_GT(bad, 0u) << "no corpus found in " << corpus;
  EXPECT_GE(files, valid + bad);
}

}  // namespace
}  // namespace ovrelt::render
