#pragma once
// Writes a valid single-colour GIF of a given pixel size, for file areas built by tests.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace ovrelt::fixture {

inline void WriteTinyGif(const std::filesystem::path& path, int w, int h) {
  std::filesystem::create_directories(path.parent_path());
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  auto u16 = [&](int v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  u16(w);
  u16(h);
  out.insert(out.end(), {0x80, 0, 0});              // global table of two colours
  out.insert(out.end(), {0, 0, 0, 255, 255, 255});  // black, white
  out.push_back(',');
  u16(0);
  u16(0);
  u16(w);
  u16(h);
  out.push_back(0);
  // LZW with minimum code size 2: a clear code before every pixel keeps all codes 3 bits wide.
  constexpr unsigned kClear = 4, kEnd = 5;
  std::vector<std::uint8_t> data;
  unsigned acc = 0;
  int bits = 0;
  auto put = [&](unsigned code) {
    acc |= code << bits;
    bits += 3;
    while (bits >= 8) {
      data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
      acc >>= 8;
      bits -= 8;
    }
  };
  for (long i = 0; i < static_cast<long>(w) * h; ++i) {
    put(kClear);
    put(0);
  }
  put(kEnd);
  if (bits > 0) data.push_back(static_cast<std::uint8_t>(acc & 0xFF));
  out.push_back(2);
  for (std::size_t at = 0; at < data.size(); at += 255) {
    std::size_t n = std::min<std::size_t>(255, data.size() - at);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<long>(at), data.begin() + static_cast<long>(at + n));
  }
  out.push_back(0);
  out.push_back(';');
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()),
                                              static_cast<std::streamsize>(out.size()));
}

}  // namespace ovrelt::fixture
