// The GIF decoder: any input gives an image whose pixels fill its size, or a refusal with a reason.
#include <span>
#include <string>

#include "backends/render/gif_image.h"
#include "tests/fuzz/fuzz_target.h"

namespace ovrelt::fuzz {

int FuzzGif(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto image = render::DecodeGifBytes(std::span<const std::uint8_t>(data, size), &error);
  if (image) {
    FUZZ_CHECK(image->width >= 1 && image->width <= render::kMaxGifSide && image->height >= 1 &&
                   image->height <= render::kMaxGifSide,
               std::to_string(image->width) + "x" + std::to_string(image->height));
    FUZZ_CHECK(image->argb.size() == static_cast<std::size_t>(image->width) * static_cast<std::size_t>(image->height),
               std::to_string(image->width) + "x" + std::to_string(image->height));
  } else {
    FUZZ_CHECK(!error.empty(), "a refusal without a reason");
  }
  return 0;
}

}  // namespace ovrelt::fuzz

OVRELT_FUZZ_TARGET(FuzzGif)
