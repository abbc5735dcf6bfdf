#pragma once
// The room the panel gives each of its pictures at a screen width, found by the control and the panel's
// painter themselves: the largest picture of each kind that the panel draws uncut, and the guide's table.
#include <string>
#include <vector>

#include "src/platform/vb_types.h"

namespace ovrelt::simtool {

struct PixelSize {
  int width = 0, height = 0;
  bool operator==(const PixelSize&) const = default;
};

struct PictureSlots {
  Integer resolution = 0;
  PixelSize keyUp;    // a key's picture while the key is up: the OK key's face
  PixelSize keyDown;  // while it is latched down: the blank face, the symbol of a function that is open
  PixelSize machine;  // the machine symbol, centred in its box
  PixelSize row;      // the step-symbol row's box
  int gap = 0;        // between two symbols of the row
  int rowRoom = 0;    // a full row's five pictures side by side are at most this wide
  // A full row shared out: a twelfth of the room for each plus symbol, a third of the rest for each
  // step kind, each as high as the row takes it.
  PixelSize kind;
  PixelSize plus;
};

// Plays the control at the width (its screen and "parameter<.aufloesung>") with pictures of trial sizes.
PictureSlots FindPictureSlots(Integer resolution, Single twipsPerPixel);

// The guide's table of the slots at these widths, in Markdown.
std::string PictureSlotTable(const std::vector<PictureSlots>& slots);

}  // namespace ovrelt::simtool
