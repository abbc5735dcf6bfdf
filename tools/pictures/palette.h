#pragma once
// The fixed palette of the generated pictures and the step from a cairo surface to its indexes.
#include <cairo.h>

#include <array>
#include <cstdint>
#include <vector>

namespace ovrelt::pictures {

using Rgb = std::array<std::uint8_t, 3>;

// Index 0 is transparent. Dark outlines keep every ink visible on yellow and on light grey keys.
enum Ink : std::uint8_t {
  kClear = 0,
  kBlack,
  kWhite,
  kDarkGrey,
  kMidGrey,
  kSilver,
  kGreen,
  kDarkGreen,
  kRed,
  kBlue,
  kDarkBlue,
  kLightBlue,
  kOrange,
  kSkin,
  kBrown,
  kSteel,
  kInkCount
};

const std::vector<Rgb>& Palette();

// Pixels under half coverage become transparent; the rest take the nearest palette colour.
std::vector<std::uint8_t> Quantise(cairo_surface_t* argb_surface);

}  // namespace ovrelt::pictures
