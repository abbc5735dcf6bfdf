/*
 * Turns an antialiased cairo drawing into one palette index per pixel, ready for a GIF. Drawing
 * code takes its colours from the same table that the matching step searches, so solid areas come
 * back as the ink they were drawn with and only blended edge pixels need a nearest match.
 */
#include "tools/pictures/palette.h"

namespace ovrelt::pictures {

// Entries stand in the order of the Ink enum, which indexes them; a new ink needs its colour at
// the same position. Entry 0 is a placeholder for transparent pixels.
const std::vector<Rgb>& Palette() {
  static const std::vector<Rgb> palette = {
      {0, 0, 0},       {0, 0, 0},       {255, 255, 255}, {64, 64, 64},   {128, 128, 128}, {192, 192, 192},
      {0, 170, 0},     {0, 100, 0},     {200, 0, 0},     {0, 90, 200},   {0, 40, 120},    {150, 200, 255},
      {240, 120, 0},   {235, 175, 130}, {120, 70, 20},   {90, 120, 150},
  };
  return palette;
}

std::vector<std::uint8_t> Quantise(cairo_surface_t* surface) {
  // Pending drawing must reach the image memory before it is read directly.
  cairo_surface_flush(surface);
  const int w = cairo_image_surface_get_width(surface);
  const int h = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const auto& palette = Palette();
  std::vector<std::uint8_t> indexes(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), kClear);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t px = row[x];
      const int a = static_cast<int>(px >> 24);
      if (a < 128) continue;
      // Undo the premultiplication before matching.
      const int r = static_cast<int>((px >> 16) & 0xFF) * 255 / a;
      // With alpha 128 a stored green of 64 stands for 64 * 255 / 128 = 127.
      const int g = static_cast<int>((px >> 8) & 0xFF) * 255 / a;
      const int b = static_cast<int>(px & 0xFF) * 255 / a;
      int best = kBlack;
      int best_distance = 1 << 30;
      // The search starts at kBlack, so a covered pixel cannot end up transparent.
      for (int i = kBlack; i < kInkCount; ++i) {
        const auto& c = palette[static_cast<std::size_t>(i)];
        const int dr = r - c[0], dg = g - c[1], db = b - c[2];
        // Green differences weigh most and blue least. Grey 100 is 9 * 36 * 36 = 11664 from dark
        // grey but 9 * 28 * 28 = 7056 from mid grey, so it becomes mid grey. On a tie the lower
        // index stays.
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < best_distance) {
          best_distance = distance;
          best = i;
        }
      }
      indexes[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] =
          static_cast<std::uint8_t>(best);
    }
  }
  return indexes;
}

}  // namespace ovrelt::pictures
