#pragma once
// What a picture file may be in every world: the Windows loader and the simulated one refuse the same files.
#include <cstddef>

namespace ovrelt {

inline constexpr int kMaxPictureSide = 4096;                  // logical screen, either side
inline constexpr std::size_t kMaxPictureFileBytes = 64u << 20;  // the whole file
inline constexpr int kMaxPictureRecordsBeforeImage = 4096;    // extension records before the first frame

}  // namespace ovrelt
