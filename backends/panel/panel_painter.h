#pragma once
// What the panel looks like, decided once: the parts' model turned into a display list in panel pixels,
// which each world's canvas (cairo, GDI) only executes, item by item, in order.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "backends/panel/panel_model.h"

namespace ovrelt::panel {

// The key's looks, at every resolution.
inline constexpr int kKeyBevel = 3;       // pixels of the light and the dark edge
inline constexpr int kKeyDownOffset = 2;  // a latched-down key's picture moves down and right
inline constexpr Long kKeyFrameColour = 0x00000000;
// A text line's text: black, two pixels from the edge it is aligned to, centred from top to bottom.
inline constexpr int kTextMargin = 2;
inline constexpr Long kTextColour = 0x00000000;

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect&) const = default;
  bool empty() const { return w <= 0 || h <= 0; }
};
Rect Intersect(const Rect& a, const Rect& b);

// The rectangle filled with the colour.
struct Fill {
  Rect rect;
  Long colour;
  bool operator==(const Fill&) const = default;
};
// Inside the rectangle's edge, `size` pixels wide: the light colour along the top and left, the dark one
// along the bottom and right, meeting on the diagonals of the corners.
struct Bevel {
  Rect rect;
  int size;
  Long light, dark;
  bool operator==(const Bevel&) const = default;
};
// A one-pixel outline on the rectangle's outermost pixels.
struct Frame {
  Rect rect;
  Long colour;
  bool operator==(const Frame&) const = default;
};
// A one-pixel line from the first point to the second, the second point itself not drawn.
struct Line {
  int x1, y1, x2, y2;
  Long colour;
  bool operator==(const Line&) const = default;
};
// The picture at its own size, its top left corner at (x, y); its transparent pixels leave what lies below.
struct Image {
  PicturePtr picture;
  int x, y;
  bool operator==(const Image&) const = default;
};
// The greyed look: the pixels of the rectangle whose panel coordinates x + y are odd take the colour.
struct Dither {
  Rect rect;
  Long colour;
  bool operator==(const Dither&) const = default;
};

struct TextFont {
  std::string name;
  Single points = 0;
  Boolean bold = False;
  Integer weight = 400;
  Integer charset = 0;
  bool operator==(const TextFont&) const = default;
};
TextFont FontOf(const FontModel& font);

enum class TextAlign { Left, Right, Centre };
// One line of text in its box; where it starts depends on its measured size (TextOrigin).
struct Text {
  std::string text;  // UTF-8
  TextFont font;
  Long colour;
  Rect box;
  TextAlign align;
  bool operator==(const Text&) const = default;
};
struct Point {
  int x, y;
  bool operator==(const Point&) const = default;
};
// Where a text of the measured size starts (its top left corner) in the run's box.
Point TextOrigin(const Text& run, int textWidth, int textHeight);
// A text line's alignment (1 and 4 right, 2 and 5 centred, others left; 3 to 5 are the mirrored ones).
TextAlign AlignmentOf(Integer alignment);
// The run a text line draws in its box.
Text TextRunOf(const TextLineModel& line, const Rect& box);

using Op = std::variant<Fill, Bevel, Frame, Line, Image, Dither, Text>;
struct Item {
  Op op;
  std::optional<Rect> clip;  // nothing outside it is drawn; every item stays inside the panel anyway
  bool operator==(const Item&) const = default;
};

struct DisplayList {
  int width = 0, height = 0;  // the panel's pixels; the list draws nothing outside them
  // Whether anything but the background shows: false for the panel the step display hid.
  bool shown = false;
  std::vector<Item> items;
};

// The panel of `width` × `height` pixels: the surface's colour, then each visible part in creation order,
// a contained part inside its container and clipped to it. Reads the parts' state, never their members.
DisplayList PaintPanel(const PanelParts& parts, const SurfaceModel& surface, Single twipsPerPixel, int width,
                       int height);

}  // namespace ovrelt::panel
