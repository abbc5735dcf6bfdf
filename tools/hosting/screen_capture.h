#pragma once
// What a window shows on the screen, as 32-bit pixels, and a BMP of it for people to look at.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ovrelt::wintest {

struct Capture {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB, top row first
  std::uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // Pixels in [x0, x1) x [y0, y1) for which `match` holds.
  template <class F>
  int Count(int x0, int y0, int x1, int y1, F&& match) const {
    int n = 0;
    for (int y = y0; y < y1 && y < height; ++y)
      for (int x = x0; x < x1 && x < width; ++x) n += match(At(x, y)) ? 1 : 0;
    return n;
  }
  bool SaveBmp(const std::string& path) const;
};

Capture CaptureWindow(HWND window);

inline int Red(std::uint32_t p) { return (p >> 16) & 0xFF; }
inline int Green(std::uint32_t p) { return (p >> 8) & 0xFF; }
inline int Blue(std::uint32_t p) { return p & 0xFF; }
inline bool IsYellow(std::uint32_t p) { return Red(p) > 230 && Green(p) > 230 && Blue(p) < 40; }
inline bool IsDark(std::uint32_t p) { return Red(p) < 90 && Green(p) < 90 && Blue(p) < 90; }

}  // namespace ovrelt::wintest
