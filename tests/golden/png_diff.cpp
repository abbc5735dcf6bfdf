// png-diff A B [MAX_CHANNEL_DIFF] [MAX_DIFFERING_PERMILLE]: exit 0 when two PNGs look the same.
// Small differences from font rasterisation are allowed: a pixel counts as differing when a channel
// differs by more than MAX_CHANNEL_DIFF, and at most MAX_DIFFERING_PERMILLE of the pixels may differ.
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <cstdint>

// The exit status keeps two failures apart: 1 means both pictures were read but differ in size or
// content, 2 means there was nothing to compare, because an argument is missing or a file could
// not be read.
int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: png-diff A.png B.png [max channel difference=48] [max differing per mille=5]\n");
    return 2;
  }
  int maxChannel = argc > 3 ? std::atoi(argv[3]) : 48;
  int maxPermille = argc > 4 ? std::atoi(argv[4]) : 5;
  // Cairo reports a failed read through the status of the surface it returns, not through a null
  // pointer, so both surfaces can be queried and destroyed on every path below.
  cairo_surface_t* a = cairo_image_surface_create_from_png(argv[1]);
  cairo_surface_t* b = cairo_image_surface_create_from_png(argv[2]);
  int status = 0;
  if (cairo_surface_status(a) != CAIRO_STATUS_SUCCESS || cairo_surface_status(b) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "png-diff: cannot read %s or %s\n", argv[1], argv[2]);
    status = 2;
  } else if (cairo_image_surface_get_width(a) != cairo_image_surface_get_width(b) ||
             cairo_image_surface_get_height(a) != cairo_image_surface_get_height(b)) {
    std::fprintf(stderr, "png-diff: sizes differ: %dx%d and %dx%d\n", cairo_image_surface_get_width(a),
                 cairo_image_surface_get_height(a), cairo_image_surface_get_width(b), cairo_image_surface_get_height(b));
    status = 1;
  } else {
    int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a);
    long differing = 0;
    for (int y = 0; y < h; ++y) {
      // Rows are found through the stride, since cairo may pad them beyond four bytes per pixel.
      auto* ra = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(a) + y * cairo_image_surface_get_stride(a));
      auto* rb = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(b) + y * cairo_image_surface_get_stride(b));
      for (int x = 0; x < w; ++x) {
        for (int shift = 0; shift < 32; shift += 8) {
          int ca = (ra[x] >> shift) & 0xFF, cb = (rb[x] >> shift) & 0xFF;
          if (std::abs(ca - cb) > maxChannel) {
            // One channel over the limit is enough; leaving the loop here keeps a pixel from being
            // counted up to four times.
            ++differing;
            break;
          }
        }
      }
    }
    // The division rounds down: 200x100 pixels at 5 per mille allow 100, but 10x10 allow 0, so
    // there a single differing pixel fails.
    long allowed = static_cast<long>(w) * h * maxPermille / 1000;
    if (differing > allowed) {
      std::fprintf(stderr, "png-diff: %ld of %d pixels differ (at most %ld allowed)\n", differing, w * h, allowed);
      status = 1;
    }
  }
  cairo_surface_destroy(a);
  cairo_surface_destroy(b);
  return status;
}
