/*
 * Builds a complete PNG in memory from packed pixels, without compressing them. EncodePng lays out
 * the scan lines, wraps them in a zlib stream of stored blocks, then frames header, data and end
 * marker through Chunk. Two checksums apply: Adler-32 covers the raw scan lines inside the stream,
 * CRC-32 covers each chunk around it. The output grows by appending, so the order of the calls is
 * the file layout.
 */
#include "tools/winhost/png_writer.h"

#include <algorithm>
#include <array>

namespace ovrelt::winhost {
namespace {

// A stored deflate block holds at most this many bytes (its length is 16 bits).
constexpr std::size_t kStoredBlockMax = 65535;

const std::array<std::uint32_t, 256>& CrcTable() {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

void PutBig32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  out += static_cast<char>(v >> 16);
  out += static_cast<char>(v >> 8);
  out += static_cast<char>(v);
}

// The length counts data alone, while the CRC also covers the four type bytes.
void Chunk(std::string& out, const char type[4], const std::string& data) {
  PutBig32(out, static_cast<std::uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  PutBig32(out, Crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

}  // namespace

// The inversions on entry and exit cancel between calls, so passing an earlier result as crc
// continues it over the next bytes.
std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc) {
  const auto& t = CrcTable();
  crc = ~crc;
  for (std::size_t i = 0; i < size; ++i) crc = t[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

// Both sums stay below 65521, so each fits its 16-bit half of the result.
std::uint32_t Adler32(const unsigned char* data, std::size_t size) {
  std::uint32_t a = 1, b = 0;
  for (std::size_t i = 0; i < size; ++i) {
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Pixels run row by row from the top and must number at least width * height; bits 24 to 31 are
// dropped.
std::string EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels) {
  // Raw scan lines: filter byte 0, then RGB.
  std::string raw;
  raw.reserve(static_cast<std::size_t>(height) * (1 + 3 * static_cast<std::size_t>(width)));
  for (int y = 0; y < height; ++y) {
    raw += '\0';
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      raw += static_cast<char>(p >> 16);
      raw += static_cast<char>(p >> 8);
      raw += static_cast<char>(p);
    }
  }

  std::string z = "\x78\x01";  // deflate, 32K window, no preset dictionary; (0x78 << 8 | 0x01) % 31 == 0
  std::size_t at = 0;
  // 70000 raw bytes give a block of 65535 and a last one of 4465. Testing at the end still writes
  // a final block when there are no bytes.
  do {
    std::size_t n = std::min(kStoredBlockMax, raw.size() - at);
    bool last = at + n == raw.size();
    z += static_cast<char>(last ? 1 : 0);
    z += static_cast<char>(n & 0xFF);
    z += static_cast<char>(n >> 8);
    // The length's complement follows it, low byte first: 4465 is written 71 11 8E EE in hex.
    z += static_cast<char>(~n & 0xFF);
    z += static_cast<char>((~n >> 8) & 0xFF);
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  PutBig32(z, Adler32(reinterpret_cast<const unsigned char*>(raw.data()), raw.size()));

  std::string ihdr;
  PutBig32(ihdr, static_cast<std::uint32_t>(width));
  PutBig32(ihdr, static_cast<std::uint32_t>(height));
  // The explicit size keeps the zero bytes, which would otherwise end the string.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, truecolour, deflate, filter 0, no interlace

  std::string png = "\x89PNG\r\n\x1a\n";
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", "");
  return png;
}

}  // namespace ovrelt::winhost
