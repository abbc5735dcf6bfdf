#pragma once
// What every fuzz target shares. A target is a function over one input; its properties are checked inside
// it, and a broken one aborts, so that libFuzzer keeps the input and the corpus replay test fails on it.
// The replay test links every target into one program, so only the fuzz build gives each target
// libFuzzer's entry point.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ovrelt::fuzz {

using Target = int (*)(const std::uint8_t* data, std::size_t size);

int FuzzProfile(const std::uint8_t* data, std::size_t size);
int FuzzKeys(const std::uint8_t* data, std::size_t size);
int FuzzScenario(const std::uint8_t* data, std::size_t size);
int FuzzConversions(const std::uint8_t* data, std::size_t size);
int FuzzGif(const std::uint8_t* data, std::size_t size);
int FuzzServe(const std::uint8_t* data, std::size_t size);

[[noreturn]] inline void Broken(const char* file, int line, const char* condition, const std::string& detail) {
  std::fprintf(stderr, "%s:%d: broken: %s (%s)\n", file, line, condition, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace ovrelt::fuzz

#define FUZZ_CHECK(condition, detail) \
  do {                                \
    if (!(condition)) ::ovrelt::fuzz::Broken(__FILE__, __LINE__, #condition, (detail)); \
  } while (0)

#ifdef OVRELT_FUZZ_ENTRY
#define OVRELT_FUZZ_TARGET(function)                                                   \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    return ::ovrelt::fuzz::function(data, size);                                       \
  }
#else
#define OVRELT_FUZZ_TARGET(function)
#endif
