#pragma once
// Profile files made from a fixed seed, so every run and both builds compare the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace ovrelt::win::test {

struct CorpusFile {
  std::string name;
  std::string bytes;
};

std::vector<CorpusFile> GenerateCorpus(std::uint32_t seed, int count);

}  // namespace ovrelt::win::test
