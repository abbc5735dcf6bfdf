#pragma once
// The example line's pictures: which files exist, their sizes per screen width, and writing one.
#include <cairo.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ovrelt::pictures {

inline constexpr int kDesignWidth = 1280;  // screen width the design sizes are given for
inline constexpr int kResolutions[] = {800, 1024, 1280};

struct Picture {
  std::string name;  // as the file area names it, folders separated by backslashes
  int width = 0;     // pixels
  int height = 0;
  int design_width = 0;  // design units the drawing uses
  int design_height = 0;
  std::function<void(cairo_t*)> draw;
};

// A design size scaled from 1280 pixels of screen width to `resolution`: rounded, at least 8 pixels.
int ScaledSize(int design, int resolution);

// The whole set, in a fixed order.
std::vector<Picture> PictureSet();

// Where a file-area name lives under `root`: each backslash part is a folder.
std::filesystem::path DiskPath(const std::filesystem::path& root, const std::string& name);

// Draws, quantises and writes one picture under `root`, creating its folders.
bool WritePicture(const Picture& picture, const std::filesystem::path& root, std::string* error);

}  // namespace ovrelt::pictures
