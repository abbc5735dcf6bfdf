#pragma once
// Snapshots as PNG files through the system's imaging component (WIC), which compresses them.
#include <cstdint>
#include <string>
#include <vector>

namespace ovrelt::winhost {

// `pixels` are 0x00RRGGBB, top row first. The PNG file's bytes in `png`; false with `error` set when the
// imaging component cannot encode it. COM must be initialised on the calling thread.
bool EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, std::string* png, std::string* error);

}  // namespace ovrelt::winhost
