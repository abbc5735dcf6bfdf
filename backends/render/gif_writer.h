#pragma once
// Implements no port itself: writes single-frame GIFs, for generated pictures and test fixtures.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ovrelt::render {

// Writes a w x h picture of palette indexes (row-major, w*h of them). The palette (1..256 colours) is
// padded with black to a power of two; transparentIndex -1 means none. Returns false with a short
// reason in *error on bad arguments or a failed write, and then leaves no file behind.
bool WriteGif(const std::string& path, int w, int h, const std::vector<std::uint8_t>& indexes,
              const std::vector<std::array<std::uint8_t, 3>>& palette, int transparentIndex,
              std::string* error = nullptr);

}  // namespace ovrelt::render
