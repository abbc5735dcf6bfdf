#pragma once
// Builds GIF byte streams field by field, so tests can make exactly the broken file they need.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ovrelt::render::testing {

using Rgb = std::array<std::uint8_t, 3>;

struct GifParts {
  int screen_w = 4;
  int screen_h = 4;
  std::vector<Rgb> global_map = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};  // empty: none
  int background = 0;
  std::vector<std::vector<std::uint8_t>> extensions;  // whole records, written before the image
  int left = 0;
  int top = 0;
  int w = 4;
  int h = 4;
  bool interlaced = false;
  std::vector<Rgb> local_map;  // empty: none
  int code_size = 2;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(16, 1);  // in the order the file stores them
  bool with_image = true;
  bool with_trailer = true;
};

inline int BitsFor(std::size_t colours) {
  int bits = 1;
  while ((std::size_t{1} << bits) < colours) ++bits;
  return bits;
}

inline void PutWord(std::vector<std::uint8_t>& out, int v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void PutMap(std::vector<std::uint8_t>& out, const std::vector<Rgb>& map) {
  const std::size_t size = std::size_t{1} << BitsFor(map.size());
  for (std::size_t i = 0; i < size; ++i) {
    const Rgb c = i < map.size() ? map[i] : Rgb{0, 0, 0};
    out.insert(out.end(), c.begin(), c.end());
  }
}

// LZW data that a decoder reads as plain literals: a clear code before every pixel keeps the code
// width at code_size + 1, so the stream is trivially right for any pixel values a test wants.
inline std::vector<std::uint8_t> LiteralLzw(int code_size, const std::vector<std::uint8_t>& pixels) {
  const int width = code_size + 1;
  const int clear = 1 << code_size;
  std::vector<std::uint8_t> bytes;
  std::uint32_t acc = 0;
  int nbits = 0;
  auto put = [&](int code) {
    acc |= static_cast<std::uint32_t>(code) << nbits;
    nbits += width;
    while (nbits >= 8) {
      bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
      acc >>= 8;
      nbits -= 8;
    }
  };
  for (const std::uint8_t p : pixels) {
    put(clear);
    put(p);
  }
  put(clear + 1);
  if (nbits > 0) bytes.push_back(static_cast<std::uint8_t>(acc & 0xFF));
  return bytes;
}

inline void PutSubBlocks(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& data) {
  for (std::size_t i = 0; i < data.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, data.size() - i);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i), data.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.push_back(0);
}

inline std::vector<std::uint8_t> GraphicControl(int transparent, std::uint8_t block_size = 4) {
  std::vector<std::uint8_t> ext = {0x21, 0xF9, block_size, static_cast<std::uint8_t>(transparent >= 0 ? 1 : 0), 0, 0,
                                   static_cast<std::uint8_t>(transparent >= 0 ? transparent : 0)};
  ext.resize(3 + block_size, 0);
  ext.push_back(0);
  return ext;
}

inline std::vector<std::uint8_t> Comment(const std::vector<std::uint8_t>& text) {
  std::vector<std::uint8_t> ext = {0x21, 0xFE};
  PutSubBlocks(ext, text);
  return ext;
}

// The image part alone: descriptor, optional local map, code size and data.
inline void PutImage(std::vector<std::uint8_t>& out, const GifParts& p) {
  out.push_back(0x2C);
  PutWord(out, p.left);
  PutWord(out, p.top);
  PutWord(out, p.w);
  PutWord(out, p.h);
  std::uint8_t flags = p.interlaced ? 0x40 : 0x00;
  if (!p.local_map.empty()) flags |= static_cast<std::uint8_t>(0x80 | (BitsFor(p.local_map.size()) - 1));
  out.push_back(flags);
  if (!p.local_map.empty()) PutMap(out, p.local_map);
  out.push_back(static_cast<std::uint8_t>(p.code_size));
  PutSubBlocks(out, LiteralLzw(p.code_size < 2 || p.code_size > 11 ? 2 : p.code_size, p.pixels));
}

inline std::vector<std::uint8_t> BuildGif(const GifParts& p) {
  std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
  PutWord(out, p.screen_w);
  PutWord(out, p.screen_h);
  std::uint8_t flags = 0x70;  // 8 bits of colour resolution, unsorted
  if (!p.global_map.empty()) flags |= static_cast<std::uint8_t>(0x80 | (BitsFor(p.global_map.size()) - 1));
  out.push_back(flags);
  out.push_back(static_cast<std::uint8_t>(p.background));
  out.push_back(0);
  if (!p.global_map.empty()) PutMap(out, p.global_map);
  for (const auto& ext : p.extensions) out.insert(out.end(), ext.begin(), ext.end());
  if (p.with_image) PutImage(out, p);
  if (p.with_trailer) out.push_back(0x3B);
  return out;
}

}  // namespace ovrelt::render::testing
