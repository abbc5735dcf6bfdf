/*
 * Draws each pictogram as cairo vector paths in fixed design units, using palette inks only. The
 * drawing functions share a few helpers that build a path, fill it and outline it, and they paint
 * back to front, so the order of calls decides what covers what. Strokes get their dark rim from a
 * wider pass drawn beneath a narrower one. Colour, line width, cap and join stay set on the
 * context after a call, so a function sets what it depends on before it strokes.
 */
#include "tools/pictures/pictograms.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "tools/pictures/palette.h"

namespace ovrelt::pictures {
namespace {

constexpr double kPi = std::numbers::pi;

// Cairo wants components from 0 to 1, so palette bytes are divided by 255.
void Use(cairo_t* cr, Ink ink) {
  const Rgb& c = Palette()[ink];
  cairo_set_source_rgb(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
}

// Fills the current path, then outlines it; the path is consumed.
void FillOutline(cairo_t* cr, Ink fill, Ink line, double width) {
  Use(cr, fill);
  cairo_fill_preserve(cr);
  Use(cr, line);
  cairo_set_line_width(cr, width);
  cairo_stroke(cr);
}

// The outline is centred on the edge, so half its width lies outside the given rectangle.
void OutlinedRect(cairo_t* cr, double x, double y, double w, double h, Ink fill, Ink line, double width) {
  cairo_rectangle(cr, x, y, w, h);
  FillOutline(cr, fill, line, width);
}

void FilledRect(cairo_t* cr, double x, double y, double w, double h, Ink fill) {
  cairo_rectangle(cr, x, y, w, h);
  Use(cr, fill);
  cairo_fill(cr);
}

// Only the four corner arcs are given; cairo joins the end of one arc to the start of the next
// with a straight line, which makes the sides. The path is left for the caller to fill or stroke.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Without a new sub-path the first arc would be joined by a line to any current point left from
  // earlier drawing.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
  cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
  cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

struct Segment {
  double x0, y0, x1, y1;
};

// Thick round-capped strokes with a dark rim: the rim pass for all strokes first, so they merge.
void RimmedStrokes(cairo_t* cr, const std::vector<Segment>& segments, double width, Ink ink, Ink rim, double rim_width) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The rim adds its width on both sides: a 4.5 stroke with a 1.5 rim is first drawn 7.5 wide,
  // then 4.5 wide on top.
  for (const auto& [pass_ink, pass_width] : {std::pair{rim, width + 2 * rim_width}, std::pair{ink, width}}) {
    Use(cr, pass_ink);
    cairo_set_line_width(cr, pass_width);
    for (const auto& s : segments) {
      cairo_move_to(cr, s.x0, s.y0);
      cairo_line_to(cr, s.x1, s.y1);
      cairo_stroke(cr);
    }
  }
}

// Bold text centred on (cx, cy), optionally with a halo so it reads on any fill.
void Text(cairo_t* cr, const std::string& text, double cx, double cy, double size, Ink ink, Ink halo = kClear) {
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t ext;
  cairo_text_extents(cr, text.c_str(), &ext);
  // The bearings give the offset from the text origin to the inked box, so the ink itself is
  // centred, not the advance width. Capitals 12 high with a y bearing of -12 get their baseline at
  // cy + 6.
  cairo_move_to(cr, cx - (ext.width / 2 + ext.x_bearing), cy - (ext.height / 2 + ext.y_bearing));
  cairo_text_path(cr, text.c_str());
  if (halo != kClear) {
    Use(cr, halo);
    // Half of this stroke falls inside the glyphs and is covered by the fill below, so size 24
    // shows a halo of 2 units. The path is preserved for that fill.
    cairo_set_line_width(cr, size / 6);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke_preserve(cr);
  }
  Use(cr, ink);
  cairo_fill(cr);
}

}  // namespace

void DrawOk(cairo_t* cr) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // The 12-wide dark tick under the 7-wide green one leaves a rim of 2.5 on each side.
  for (const auto& [ink, width] : {std::pair{kDarkGreen, 12.0}, std::pair{kGreen, 7.0}}) {
    cairo_move_to(cr, 12, 23);
    cairo_line_to(cr, 26, 37);
    cairo_line_to(cr, 52, 8);
    Use(cr, ink);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
  }
  Text(cr, "OK", 32, 54, 17, kDarkGreen, kWhite);
}

void DrawHand(cairo_t* cr) {
  // All rims first, then all skin, so fingers, thumb and palm read as one outlined shape.
  const Segment fingers[] = {{17, 30, 17, 12}, {24.5, 30, 24.5, 7}, {32, 30, 32, 9}, {39, 32, 39, 16}, {17, 40, 7, 28}};
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  // The finger strokes differ by 3 in width, which leaves a black rim of 1.5 around the skin.
  for (const auto& [ink, width] : {std::pair{kBlack, 9.5}, std::pair{kSkin, 6.5}}) {
    Use(cr, ink);
    cairo_set_line_width(cr, width);
    for (const auto& f : fingers) {
      cairo_move_to(cr, f.x0, f.y0);
      cairo_line_to(cr, f.x1, f.y1);
      cairo_stroke(cr);
    }
    RoundedRect(cr, 13, 24, 30, 24, 7);
    if (ink == kBlack) {
      // The palm is a filled shape of the same size in both passes, so the black pass also strokes
      // it 3 wide; the 1.5 outside the edge matches the rim of the fingers.
      cairo_set_line_width(cr, 3);
      cairo_stroke_preserve(cr);
    }
    cairo_fill(cr);
  }
  // Drawn last because it overlaps the bottom of the palm, from 45 to 48.
  RoundedRect(cr, 16, 45, 24, 10, 2);
  FillOutline(cr, kBlue, kBlack, 2);
}

void DrawHandS(cairo_t* cr) {
  // The scale applies to the hand alone, rims included; after the restore the letter is placed in
  // the full 56 x 56 units.
  cairo_save(cr);
  cairo_scale(cr, 0.82, 0.82);
  DrawHand(cr);
  cairo_restore(cr);
  Text(cr, "S", 44, 41, 24, kRed, kWhite);
}

void DrawEye(cairo_t* cr) {
  cairo_move_to(cr, 3, 28);
  cairo_curve_to(cr, 15, 9, 41, 9, 53, 28);
  cairo_curve_to(cr, 41, 47, 15, 47, 3, 28);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  FillOutline(cr, kWhite, kBlack, 3);
  cairo_arc(cr, 28, 28, 10.5, 0, 2 * kPi);
  FillOutline(cr, kBlue, kDarkBlue, 1.5);
  cairo_arc(cr, 28, 28, 4.5, 0, 2 * kPi);
  Use(cr, kBlack);
  cairo_fill(cr);
  // The highlight sits up and right of the centre and overlaps both pupil and iris, so it has to
  // come after them.
  cairo_arc(cr, 31.5, 24.5, 2.2, 0, 2 * kPi);
  Use(cr, kWhite);
  cairo_fill(cr);
}

void DrawReset(cairo_t* cr) {
  const double cx = 28, cy = 30, r = 17;
  // Y points down, so angles grow clockwise: the arc runs from the upper right through the bottom
  // to the upper left, 275 degrees, and leaves a gap of 85.
  const double from = -50 * kPi / 180, to = 225 * kPi / 180;  // clockwise, leaving a gap at the top
  // Arrow head at the end of the arc, pointing along the clockwise tangent.
  const double ex = cx + r * std::cos(to), ey = cy + r * std::sin(to);
  // At 225 degrees the tangent is about (0.71, -0.71), up and to the right, so the head points
  // into the gap.
  const double tx = -std::sin(to), ty = std::cos(to);  // tangent
  const double nx = std::cos(to), ny = std::sin(to);   // outward normal
  // Only builds the path, and is called once per colour because filling consumes it. The tip lies
  // 11 units ahead of the arc's end; the base corners lie 9 to either side and 3 behind it, so the
  // head overlaps the stroke.
  auto head = [&] {
    cairo_move_to(cr, ex + tx * 11, ey + ty * 11);
    cairo_line_to(cr, ex + nx * 9 - tx * 3, ey + ny * 9 - ty * 3);
    cairo_line_to(cr, ex - nx * 9 - tx * 3, ey - ny * 9 - ty * 3);
    cairo_close_path(cr);
  };
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  Use(cr, kBlack);
  cairo_set_line_width(cr, 10);
  cairo_arc(cr, cx, cy, r, from, to);
  cairo_stroke(cr);
  head();
  // Stroking the black head 3 wide lets 1.5 show around the blue head, which is filled without a
  // stroke.
  cairo_set_line_width(cr, 3);
  cairo_stroke_preserve(cr);
  cairo_fill(cr);
  Use(cr, kBlue);
  cairo_set_line_width(cr, 6.5);
  cairo_arc(cr, cx, cy, r, from, to);
  cairo_stroke(cr);
  // Blue arc and blue head both follow all the black, so no rim line is left where they meet.
  head();
  cairo_fill(cr);
}

void DrawStart(cairo_t* cr) {
  cairo_move_to(cr, 15, 7);
  cairo_line_to(cr, 15, 49);
  cairo_line_to(cr, 50, 28);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  FillOutline(cr, kGreen, kDarkGreen, 3.5);
}

void DrawPlus(cairo_t* cr) {
  // Round caps on the 7.5-wide rim reach 3.75 past the ends at 4 and 20, so the sign spans 0.25 to
  // 23.75 and just fits its 24 units.
  RimmedStrokes(cr, {{12, 4, 12, 20}, {4, 12, 20, 12}}, 4.5, kGreen, kBlack, 1.5);
}

void DrawProgram(cairo_t* cr) {
  OutlinedRect(cr, 6, 10, 52, 44, kWhite, kBlack, 2.5);
  // Inset by 1.25, half the outline's width, so the blue bar does not cover the inner part of the
  // frame.
  FilledRect(cr, 7.25, 11.25, 49.5, 9, kBlue);
  OutlinedRect(cr, 48, 13, 6, 5, kRed, kWhite, 1);
  cairo_move_to(cr, 6, 21);
  cairo_line_to(cr, 58, 21);
  Use(cr, kBlack);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_width(cr, 3);
  Use(cr, kDarkGrey);
  // Each pair is the height of a text line and its right end.
  for (const auto& [y, end] : {std::pair{29.0, 50.0}, std::pair{36.0, 42.0}, std::pair{43.0, 47.0}}) {
    cairo_move_to(cr, 13, y);
    cairo_line_to(cr, end, y);
    cairo_stroke(cr);
  }
}

void DrawMachine(cairo_t* cr, const std::string& name) {
  OutlinedRect(cr, 4, 62, 88, 11, kDarkGrey, kBlack, 2);
  cairo_rectangle(cr, 10, 73, 12, 5);
  cairo_rectangle(cr, 74, 73, 12, 5);
  Use(cr, kBlack);
  cairo_fill(cr);
  OutlinedRect(cr, 30, 4, 36, 14, kMidGrey, kBlack, 2);
  // The body follows the base and the top box, so its outline closes the seams with both.
  OutlinedRect(cr, 11, 18, 74, 44, kSteel, kBlack, 2.5);
  RoundedRect(cr, 22, 25, 52, 31, 4);
  FillOutline(cr, kWhite, kBlack, 1.5);
  // Centred on the white plate, which spans 22 to 74 and 25 to 56. The size is fixed and nothing
  // shrinks a long name to the plate.
  Text(cr, name, 48, 40.5, 22, kBlack);
}

void DrawGlue(cairo_t* cr) {
  // Nozzle and cap, bottle, label, and a drop at the tip.
  cairo_move_to(cr, 27, 19);
  cairo_line_to(cr, 37, 19);
  cairo_line_to(cr, 33.5, 5);
  cairo_line_to(cr, 30.5, 5);
  cairo_close_path(cr);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  FillOutline(cr, kOrange, kBlack, 2);
  // Covers the nozzle's lower edge at 19, so it is drawn after the nozzle.
  OutlinedRect(cr, 24, 18, 16, 8, kRed, kBlack, 2);
  RoundedRect(cr, 17, 26, 30, 34, 6);
  FillOutline(cr, kWhite, kBlack, 2.5);
  FilledRect(cr, 18.25, 36, 27.5, 13, kOrange);
  Text(cr, "G", 32, 42.5, 12, kWhite);
  // The drop starts at its point, curves down to (51, 16), follows the lower half circle to (39,
  // 16) and returns. Both curves meet the arc exactly at its ends, so no extra line appears.
  cairo_move_to(cr, 45, 5);
  cairo_curve_to(cr, 49, 11, 51, 14, 51, 16);
  cairo_arc(cr, 45, 16, 6, 0, kPi);
  cairo_curve_to(cr, 39, 14, 41, 11, 45, 5);
  cairo_close_path(cr);
  FillOutline(cr, kLightBlue, kDarkBlue, 1.5);
}

void DrawRemote(cairo_t* cr) {
  OutlinedRect(cr, 4, 6, 46, 33, kDarkGrey, kBlack, 2);
  FilledRect(cr, 8, 10, 38, 25, kLightBlue);
  OutlinedRect(cr, 23, 39, 8, 6, kMidGrey, kBlack, 1.5);
  OutlinedRect(cr, 14, 45, 26, 5, kDarkGrey, kBlack, 1.5);
  // A chain link of two rounded loops, drawn along a diagonal.
  for (const auto& [ink, width] : {std::pair{kBlack, 8.0}, std::pair{kOrange, 4.0}}) {
    // Both loops are drawn black before either is drawn orange, so the orange runs through where
    // they overlap.
    for (const auto& [x, y] : {std::pair{43.0, 53.0}, std::pair{53.0, 43.0}}) {
      cairo_save(cr);
      cairo_translate(cr, x, y);
      cairo_rotate(cr, -kPi / 4);
      RoundedRect(cr, -9, -4.5, 18, 9, 4.5);
      // Restoring puts back the transform but keeps the path, which is still there to stroke;
      // without it the second loop would be moved and turned on top of the first.
      cairo_restore(cr);
      Use(cr, ink);
      cairo_set_line_width(cr, width);
      cairo_stroke(cr);
    }
  }
}

void DrawScreen(cairo_t* cr) {
  FilledRect(cr, 6, 10, 52, 44, kLightBlue);
  cairo_move_to(cr, 6, 54);
  cairo_line_to(cr, 6, 42);
  cairo_line_to(cr, 21, 28);
  cairo_line_to(cr, 35, 43);
  cairo_line_to(cr, 44, 35);
  cairo_line_to(cr, 58, 47);
  cairo_line_to(cr, 58, 54);
  cairo_close_path(cr);
  FillOutline(cr, kGreen, kDarkGreen, 1.5);
  cairo_arc(cr, 44, 21, 6, 0, 2 * kPi);
  FillOutline(cr, kOrange, kBrown, 1.5);
  // The frame is repeated as the last step to cover the outline of the hills where it runs along
  // the picture's edge.
  cairo_rectangle(cr, 6, 10, 52, 44);
  Use(cr, kBlack);
  cairo_set_line_width(cr, 3.5);
  cairo_stroke(cr);
}

}  // namespace ovrelt::pictures
