// Every fuzz target run on every file of its corpus, as an ordinary test: the targets' own checks abort on
// a broken promise, so a crash the fuzzer once found stays fixed. The GIF corpus's named seeds must
// also decode as their names say.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "backends/render/gif_image.h"
#include "tests/fuzz/fuzz_target.h"

namespace ovrelt::fuzz {
namespace {

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> Corpus(const std::string& target) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(OVRELT_FUZZ_CORPUS) / target))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

struct Replay {
  const char* name;
  Target target;
  friend void PrintTo(const Replay& r, std::ostream* os) { *os << r.name; }
};

class CorpusReplay : public testing::TestWithParam<Replay> {};

TEST_P(CorpusReplay, EveryInputKeepsTheTargetsPromises) {
  const std::vector<std::filesystem::path> files = Corpus(GetParam().name);
  ASSERT_GE(files.size(), 3u) << "no corpus for " << GetParam().name;
  for (const auto& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<std::uint8_t> bytes = ReadAll(file);
    EXPECT_EQ(GetParam().target(bytes.data(), bytes.size()), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay,
                         testing::Values(Replay{"profile", FuzzProfile}, Replay{"keys", FuzzKeys},
                                         Replay{"scenario", FuzzScenario}, Replay{"conversions", FuzzConversions},
                                         Replay{"gif", FuzzGif}, Replay{"serve", FuzzServe}),
                         [](const testing::TestParamInfo<Replay>& info) { return std::string(info.param.name); });

// Files the fuzzer adds are named by their hash and only have to keep the target's promises.
TEST(GifCorpus, NamedSeedsDecodeAsTheirNamesSay) {
  std::size_t valid = 0, bad = 0;
  for (const auto& file : Corpus("gif")) {
    const std::string name = file.filename().string();
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> bytes = ReadAll(file);
    std::string error;
    if (name.rfind("valid-", 0) == 0) {
      ++valid;
      EXPECT_TRUE(render::DecodeGifBytes(std::span<const std::uint8_t>(bytes), &error)) << error;
    } else if (name.rfind("bad-", 0) == 0) {
      ++bad;
      EXPECT_FALSE(render::DecodeGifBytes(std::span<const std::uint8_t>(bytes)));
    }
  }
  EXPECT_GT(valid, 0u);
  EXPECT_GT(bad, 0u);
}

}  // namespace
}  // namespace ovrelt::fuzz
