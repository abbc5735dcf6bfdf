// libFuzzer entry for the GIF decoder: any input must give an image or a refusal, never a fault.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "backends/render/gif_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto image = ovrelt::render::DecodeGifBytes(std::span<const std::uint8_t>(data, size), &error);
  if (image && image->argb.size() != static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height))
    __builtin_trap();
  if (!image && error.empty()) __builtin_trap();
  return 0;
}
