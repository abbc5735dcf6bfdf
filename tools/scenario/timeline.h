#pragma once
// The run's timeline as one picture: a lane per machine with its steps over time, the operator's presses
// and acknowledgements, the programs open, the problems and the snapshots (each a link to its moment).
// Drawn once as shapes, which the page writes as SVG and the PDF draws with cairo, so both show the same.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/scenario/run_digest.h"

namespace ovrelt::simtool {

inline constexpr std::uint32_t kNoColour = 0xFFFFFFFFu;

struct TimelineShape {
  enum class Kind { Rect, Line, Text, Circle, Diamond, TriangleUp, TriangleDown, Cross, Check };
  enum class Align { Start, Middle, End };
  Kind kind = Kind::Rect;
  // Rect, Line (x, y to x + w, y + h), Text (its baseline's start, middle or end); the marks are centred
  // on (x, y) and w wide.
  double x = 0, y = 0, w = 0, h = 0;
  std::uint32_t fill = kNoColour, stroke = kNoColour;  // 0xRRGGBB
  double strokeWidth = 1;
  bool dashed = false;
  std::string text;  // not escaped
  double fontSize = 11;
  bool bold = false;
  Align align = Align::Start;
  std::string href;   // "#moment-3": a link to a place on the page
  std::string title;  // what it is, in words (a tooltip on the page)
};

struct TimelinePicture {
  double width = 0, height = 0;
  std::vector<TimelineShape> shapes;
  std::vector<std::string> notes;  // what a long run left out of the picture
};

TimelinePicture DrawTimeline(const RunDigest& digest);
std::string TimelineSvg(const TimelinePicture& picture);

}  // namespace ovrelt::simtool
