#pragma once
// PNG files without a compression library: the image data goes into stored (uncompressed) deflate blocks,
// which every PNG reader accepts; the files are larger, but a snapshot is written once and looked at.
#include <cstdint>
#include <string>
#include <vector>

namespace ovrelt::winhost {

// `pixels` are 0x00RRGGBB, top row first. The PNG file's bytes.
std::string EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels);

std::uint32_t Crc32(const unsigned char* data, std::size_t size, std::uint32_t crc = 0);
std::uint32_t Adler32(const unsigned char* data, std::size_t size);

}  // namespace ovrelt::winhost
