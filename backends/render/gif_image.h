#pragma once
// Implements no port itself: the hardened GIF decoder that the simulated picture loading and the renderer use.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "src/platform/picture_limits.h"

namespace ovrelt::render {

// Pixels as cairo's ARGB32 wants them: premultiplied, row-major, stride = width.
struct RgbaImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;
};

// What a picture may cost. Files beyond these are refused, not cut down.
inline constexpr int kMaxGifSide = kMaxPictureSide;                         // logical screen, either side
inline constexpr std::size_t kMaxGifInputBytes = kMaxPictureFileBytes;      // bytes the decoder may read
inline constexpr int kMaxGifRecordsBeforeImage = kMaxPictureRecordsBeforeImage;  // before the first frame

// Decodes the first frame onto a canvas the size of the logical screen; what the frame does not cover,
// and its transparent colour, is alpha 0. A frame reaching past the screen is refused, not clipped.
// Any malformed, truncated or non-GIF input, or one beyond the caps, gives std::nullopt and a short
// reason in *error.
std::optional<RgbaImage> DecodeGifFile(const std::string& path, std::string* error = nullptr);
std::optional<RgbaImage> DecodeGifBytes(std::span<const std::uint8_t> bytes, std::string* error = nullptr);

}  // namespace ovrelt::render
