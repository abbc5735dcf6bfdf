// The timeline's shapes from a run's digest, and their SVG.
#include "tools/scenario/timeline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/scenario/page_style.h"

namespace ovrelt::simtool {
namespace {

using Shape = TimelineShape;
using Kind = Shape::Kind;

// Turns a run's digest into a list of plain shapes, then writes those shapes as SVG. DrawTimeline
// has a Painter lay out one lane per machine, then the operator, programs, problems and snapshots
// lanes, moving y down by kLane each time. The height of the lanes is known only after that, so
// the grid and the legend follow them. Times in milliseconds become x positions through X.
// TimelineSvg has Element write each shape and collect the distinct paints in a shared map, which
// is why the style block is put together after the body.
constexpr double kWidth = 960, kLabelWidth = 128, kRight = 14, kAxis = 26, kLane = 30, kBar = 18;
// A step bar narrower than this many units is merged with its narrow neighbours.
constexpr double kNarrow = 4;
constexpr std::uint32_t kInk = 0x1C1C1C, kMuted = 0x5A5A5A, kRule = 0xD4D4D4, kPanelGrey = 0xC0C0C0,
                        kPanelYellow = 0xFFFF00, kProblem = 0xB3001B, kFine = 0x1E6B2C, kProgram = 0xB9D3EE,
                        kProgramEdge = 0x2A5D8F;

std::uint32_t FromBgr(std::int64_t colour) {
  const auto c = static_cast<std::uint32_t>(colour);
  // Swaps the first and third bytes and keeps the middle one: 0x112233 becomes 0x332211. Bits
  // above the low 24 are dropped.
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The spacing of the time axis's marks: at most about ten over the run.
double TickSpacing(double seconds) {
  static const double kSteps[] = {0.1, 0.2, 0.5, 1,    2,    5,    10,    15,    30,    60,   120,
                                  300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  // The first spacing that gives ten intervals or fewer wins: for 45 seconds, 2 would give 22.5
  // and 5 gives 9, so the marks stand 5 seconds apart.
  for (double s : kSteps)
    if (seconds / s <= 10) return s;
  // Past ten days the spacing is a whole number of days: 25 days give 2.5, rounded up to a mark
  // every 3 days.
  return std::ceil(seconds / 10 / 86400) * 86400;
}

std::string AxisLabel(double seconds) {
  char text[48];
  const long long whole = std::llround(seconds);
  if (seconds < 60) {
    // The axis adds up its spacing, so a whole second can be off by a rounding error: ten times
    // 0.1 comes to just under 1 and must still read "1 s". Without the tolerance it would read
    // "1.0 s".
    if (std::fabs(seconds - std::round(seconds)) < 1e-9)
      std::snprintf(text, sizeof text, "%lld s", whole);
    else
      std::snprintf(text, sizeof text, "%.1f s", seconds);
  } else if (seconds < 3600) {
    // The shorter format leaves the last argument unused, which printf allows: 90 gives "1 min 30
    // s" and 120 gives "2 min".
    std::snprintf(text, sizeof text, whole % 60 ? "%lld min %lld s" : "%lld min", whole / 60, whole % 60);
  } else {
    // Seconds are left out here. A run that reaches an hour has marks at least 600 seconds apart,
    // so no mark loses any: 5400 gives "1 h 30 min".
    std::snprintf(text, sizeof text, whole % 3600 ? "%lld h %lld min" : "%lld h", whole / 3600, whole % 3600 / 60);
  }
  return text;
}

class Painter {
 public:
  // The end is at least 1 ms, so X never divides by zero, even for a run that ended at 0.
  explicit Painter(const RunDigest& d) : d_(d), end_(std::max<std::int64_t>(d.end(), 1)) {}

  TimelinePicture Draw() {
    double y = kAxis;
    Axis();
    std::vector<int> machines;
    for (const auto& [machine, steps] : d_.stepsShown()) machines.push_back(machine);
    if (machines.empty()) {
      Label(y, "steps");
      Text(X(0) + 6, y + kLane / 2 + 4, "no step was active", kMuted, 11, false, Shape::Align::Start);
      y += kLane;
    }
    for (int machine : machines) {
      Steps(y, machine);
      y += kLane;
    }
    Operator(y);
    y += kLane;
    Programs(y);
    y += kLane;
    Problems(y);
    y += kLane;
    Snapshots(y);
    y += kLane;
    // Needs the y below the last lane, so it is drawn after the lanes and moved to the front of
    // the list further down.
    Grid(kAxis, y);
    y = Legend(y + 10);
    picture_.width = kWidth;
    picture_.height = y + 6;
    if (d_.stepChangesNotKept())
      picture_.notes.push_back("The first " + std::to_string(kDigestMarks) + " step changes are drawn; " +
                               std::to_string(d_.stepChangesNotKept()) + " later ones are not.");
    // Tells the reader when the digest counted more than it kept: with 12 reports counted and 10
    // kept, the note is "The first 10 of 12 reports are drawn."
    auto note = [&](std::size_t count, std::size_t drawn, const std::string& what) {
      if (count > drawn)
        picture_.notes.push_back("The first " + std::to_string(drawn) + " of " + std::to_string(count) + " " + what +
                                 " are drawn.");
    };
    note(d_.pressCount(true), d_.presses(true).size(), "presses of the OK key");
    note(d_.pressCount(false), d_.presses(false).size(), "presses of the function key");
    note(d_.reportCount(), d_.reports().size(), "reports");
    note(d_.messageCount(), d_.messages().size(), "message boxes");
    // The grid lies under everything else.
    std::stable_partition(picture_.shapes.begin(), picture_.shapes.end(),
                          [](const Shape& s) { return s.kind == Kind::Line && s.stroke == kRule; });
    // The picture is moved out, so a Painter is good for one Draw.
    return std::move(picture_);
  }

 private:
  double X(std::int64_t t) const {
    const double plot = kWidth - kLabelWidth - kRight;
    // The plot is 960 - 128 - 14 = 818 units wide, so in a run of 60000 ms the time 30000 lies at
    // 128 + 409 = 537. Times before 0 or after the end are held at the edges instead of leaving
    // the plot.
    return kLabelWidth + plot * static_cast<double>(std::clamp<std::int64_t>(t, 0, end_)) / static_cast<double>(end_);
  }

  // The reference holds only until the next Add, because push_back may move the shapes. Callers
  // finish setting up one shape before they add another.
  Shape& Add(Shape s) {
    picture_.shapes.push_back(std::move(s));
    return picture_.shapes.back();
  }
  void Text(double x, double y, std::string text, std::uint32_t colour, double size, bool bold, Shape::Align align) {
    Shape s;
    s.kind = Kind::Text;
    s.x = x;
    s.y = y;
    s.text = std::move(text);
    s.fill = colour;
    s.fontSize = size;
    s.bold = bold;
    s.align = align;
    Add(std::move(s));
  }
  void Label(double y, const std::string& text) {
    // SVG places text by its baseline, so 4 units below the middle of the lane make the letters
    // look centred.
    Text(kLabelWidth - 8, y + kLane / 2 + 4, text, kInk, 11.5, true, Shape::Align::End);
  }
  // x and y are the centre for every kind but Rect, where they are the top left corner. Only w is
  // set from the size, so callers drawing a Rect must set h themselves.
  Shape& Mark(Kind kind, double x, double y, double size, std::uint32_t fill, std::uint32_t stroke) {
    Shape s;
    s.kind = kind;
    s.x = x;
    s.y = y;
    s.w = size;
    s.fill = fill;
    s.stroke = stroke;
    return Add(std::move(s));
  }
  void Rule(double x1, double y1, double x2, double y2, std::uint32_t colour, double width = 1) {
    Shape s;
    s.kind = Kind::Line;
    s.x = x1;
    s.y = y1;
    // A line keeps its extent in w and h rather than its far end; Element adds them to x and y
    // again.
    s.w = x2 - x1;
    s.h = y2 - y1;
    s.stroke = colour;
    s.strokeWidth = width;
    Add(std::move(s));
  }

  void Axis() {
    const double seconds = static_cast<double>(end_) / 1000.0;
    spacing_ = TickSpacing(seconds);
    // The small allowance keeps the last mark when adding up the spacing lands just past the end
    // of the run.
    for (double s = 0; s <= seconds + 1e-9; s += spacing_) {
      const double x = X(static_cast<std::int64_t>(std::llround(s * 1000)));
      // The label at 0 starts at its mark, and one beyond x 922 (960 - 14 - 24) ends at its mark,
      // so that neither runs into the lane names or out of the picture.
      Text(x, kAxis - 9, AxisLabel(s), kMuted, 10.5, false,
           s == 0                     ? Shape::Align::Start
           : x > kWidth - kRight - 24 ? Shape::Align::End
                                      : Shape::Align::Middle);
    }
    Rule(kLabelWidth, kAxis - 2, kWidth - kRight, kAxis - 2, kMuted);
  }

  void Grid(double top, double bottom) {
    const double seconds = static_cast<double>(end_) / 1000.0;
    // Uses the spacing_ that Axis worked out, so Axis must run first for the lines to meet the
    // marks.
    for (double s = 0; s <= seconds + 1e-9; s += spacing_) {
      const double x = X(static_cast<std::int64_t>(std::llround(s * 1000)));
      Rule(x, top, x, bottom, kRule);
    }
    for (double y = top + kLane; y < bottom; y += kLane) Rule(kLabelWidth, y, kWidth - kRight, y, kRule);
  }

  void Steps(double y, int machine) {
    auto d = d_.designations().find(machine);
    std::string name = machine == 0 ? std::string("other machine")
                                    : (d != d_.designations().end() && !d->second.empty()
                                           ? d->second + " (machine " + std::to_string(machine) + ")"
                                           : "machine " + std::to_string(machine));
    Label(y, name);
    // Steps too short and too close to tell apart at this scale are drawn as one bar that says how many they are.
    std::vector<const StepSpan*> narrow;
    // Ends the current group of narrow steps. A single one is drawn as a usual step with its own
    // title; several become one bar from the start of the first to the end of the last.
    auto flush = [&] {
      if (narrow.size() == 1) Step(y, name, machine, *narrow.front());
      if (narrow.size() > 1) {
        const std::int64_t from = narrow.front()->from, to = End(*narrow.back());
        Bar(y, X(from), X(to),
            std::to_string(narrow.size()) + " short steps of " + name + " between " + Seconds(from) + " and " +
                Seconds(to));
      }
      narrow.clear();
    };
    for (const StepSpan& span : d_.steps()) {
      // The code holds machine and step together: 3012 is step 12 of machine 3. Codes up to 999
      // have no machine part and are drawn in no lane.
      if (span.code <= 999) continue;
      const std::int64_t m = span.code / 1000;
      // Machine numbers outside 1 to 5 fall into lane 0, "other machine": 7004 is drawn there.
      if ((m >= 1 && m <= 5 ? static_cast<int>(m) : 0) != machine) continue;
      // A gap of 4 units or more ends the group. After a narrow bar ending at 205, a step from 207
      // can still join, while one from 210 starts afresh.
      if (!narrow.empty() && X(span.from) - X(End(*narrow.back())) >= kNarrow) flush();
      if (X(End(span)) - X(span.from) < kNarrow) {
        narrow.push_back(&span);
        continue;
      }
      // The group waiting from before is drawn ahead of this wide step, which keeps the bars in
      // time order and stops later narrow steps from joining across it.
      flush();
      Step(y, name, machine, span);
    }
    // Draws the group still waiting when the steps run out; without this the last narrow steps
    // would be missing.
    flush();
  }

  // A negative `to` marks a step that was still active, which is drawn up to the end of the run.
  std::int64_t End(const StepSpan& span) const { return span.to < 0 ? end_ : span.to; }

  void Bar(double y, double x1, double x2, std::string title) {
    Shape bar;
    bar.kind = Kind::Rect;
    bar.x = x1;
    bar.y = y + (kLane - kBar) / 2;
    // At least 2 units wide, so a step of no length can still be seen and pointed at.
    bar.w = std::max(x2 - x1, 2.0);
    bar.h = kBar;
    bar.fill = kPanelGrey;
    bar.stroke = 0x606060;
    bar.title = std::move(title);
    Add(std::move(bar));
  }

  void Step(double y, const std::string& name, int machine, const StepSpan& span) {
    const int step = static_cast<int>(span.code % 1000);
    const double x1 = X(span.from), x2 = std::max(X(End(span)), x1 + 2);
    const std::string text = d_.StepText(machine, step);
    Bar(y, x1, x2,
        name + " step " + std::to_string(step) + (text.empty() ? "" : " \u201C" + text + "\u201D") + ", " +
            Seconds(span.from) + " to " + Seconds(End(span)));
    const std::string label = std::to_string(step);
    // The number is drawn only where it fits, at about 7 units a digit plus 4: "12" needs a bar of
    // 18 units. The title gives it in any case.
    if (x2 - x1 >= 7.0 * static_cast<double>(label.size()) + 4)
      Text((x1 + x2) / 2, y + kLane / 2 + 4, label, kInk, 10.5, true, Shape::Align::Middle);
  }

  void Operator(double y) {
    Label(y, "operator");
    const double mid = y + kLane / 2;
    for (const auto& p : d_.presses(true)) {
      Shape& s = Mark(Kind::TriangleUp, X(p.t), mid - 3, 11, kPanelYellow, kInk);
      s.title = "OK key pressed at " + Seconds(p.t);
      s.href = "#" + MomentAnchor(p.moment, d_.snapshots().size());
    }
    for (const auto& p : d_.presses(false)) {
      Shape& s = Mark(Kind::TriangleDown, X(p.t), mid - 3, 11, kPanelGrey, kInk);
      s.title = "function key pressed at " + Seconds(p.t);
      s.href = "#" + MomentAnchor(p.moment, d_.snapshots().size());
    }
    for (const auto& a : d_.acknowledgements()) {
      // Set 8 units below the middle of the lane, to stand clear of the key marks. The fill is
      // none because SVG would otherwise fill the open path of the tick.
      Shape& s = Mark(Kind::Check, X(a.t), mid + 8, 9, kNoColour, kFine);
      s.strokeWidth = 2;
      s.title = "acknowledgement of " + a.label + " written at " + Seconds(a.t);
    }
  }

  void Programs(double y) {
    Label(y, "programs");
    for (const auto& p : d_.programSpans()) {
      // A program without an end time, marked by a negative `to`, runs to the end of the axis, and
      // a very short one is widened to 2 units.
      const double x1 = X(p.from), x2 = std::max(X(p.to < 0 ? end_ : p.to), x1 + 2);
      Shape bar;
      bar.kind = Kind::Rect;
      bar.x = x1;
      bar.y = y + (kLane - kBar) / 2;
      bar.w = x2 - x1;
      bar.h = kBar;
      bar.fill = kProgram;
      bar.stroke = kProgramEdge;
      bar.title = p.label + " open from " + Seconds(p.from) +
                  (p.closedWith ? " to " + Seconds(p.to) + " (status " + std::to_string(p.closedWith) + ", " +
                                      StatusCodeWord(p.closedWith) + ")"
                                : ", still open at the end");
      bar.href = "#" + MomentAnchor(p.moment, d_.snapshots().size());
      Add(std::move(bar));
      if (x2 - x1 > 6.2 * static_cast<double>(p.label.size()) + 8)
        Text(x1 + 4, y + kLane / 2 + 4, p.label, kInk, 10.5, false, Shape::Align::Start);
    }
    // Drawn after all the bars so that the crosses lie on top of them. Calls whose status is no
    // problem get no mark.
    for (const auto& c : d_.programCalls()) {
      if (!StatusCodeIsProblem(c.code)) continue;
      Shape& s = Mark(Kind::Cross, X(c.t), y + kLane / 2, 10, kNoColour, kProblem);
      s.strokeWidth = 2.5;
      s.title =
          c.program + ": status " + std::to_string(c.code) + " (" + StatusCodeWord(c.code) + ") at " + Seconds(c.t);
      s.href = "#" + MomentAnchor(c.moment, d_.snapshots().size());
    }
  }

  void Problems(double y) {
    Label(y, "problems");
    const double mid = y + kLane / 2;
    const std::size_t snapshots = d_.snapshots().size();
    for (const auto& r : d_.reports()) {
      Shape& s = Mark(Kind::Diamond, X(r.t), mid, 11, kProblem, kProblem);
      s.title = "report at " + Seconds(r.t) + ": " + r.label;
      s.href = "#" + MomentAnchor(r.moment, snapshots);
    }
    for (const auto& m : d_.messages()) {
      // A Rect is placed by its corner, so 6 is taken off both ways to centre the 12 unit square
      // on its time.
      Shape& s = Mark(Kind::Rect, X(m.t) - 6, mid - 6, 12, 0xFFFFFF, kProblem);
      s.h = 12;
      s.strokeWidth = 2;
      s.title = "message box at " + Seconds(m.t) + ": " + m.label;
      s.href = "#" + MomentAnchor(m.moment, snapshots);
    }
    for (const auto& m : d_.failedPictures()) {
      // The same circle as a host error but white inside; the fill alone tells the two apart, as
      // in the legend.
      Shape& s = Mark(Kind::Circle, X(m.t), mid, 10, 0xFFFFFF, kProblem);
      s.strokeWidth = 2;
      s.title = "picture not loaded at " + Seconds(m.t) + ": " + m.label;
      s.href = "#" + MomentAnchor(m.moment, snapshots);
    }
    for (const auto& m : d_.hostErrors()) {
      Shape& s = Mark(Kind::Circle, X(m.t), mid, 10, kProblem, kProblem);
      s.title = "host error at " + Seconds(m.t) + ": " + m.label;
      s.href = "#" + MomentAnchor(m.moment, snapshots);
    }
    // Rests on the digest's own count, not on whether this lane has drawn a mark.
    if (!d_.problemCount()) Text(X(0) + 6, mid + 4, "none", kFine, 11, false, Shape::Align::Start);
  }

  void Snapshots(double y) {
    Label(y, "snapshots");
    const double mid = y + kLane / 2;
    for (const auto& s : d_.snapshots()) {
      std::uint32_t fill = 0xFFFFFF;
      // The circle stays white unless the panel was shown and its colour is known; a negative
      // backColor means there is none to convert.
      if (s.panel == SnapshotMark::Panel::Shown && s.backColor >= 0) fill = FromBgr(s.backColor);
      Shape& c = Mark(Kind::Circle, X(s.t), mid, 17, fill, kInk);
      // Dashed for every state but Shown, while the title adds a word only for Hidden.
      c.dashed = s.panel != SnapshotMark::Panel::Shown;
      c.title = std::to_string(s.number) + ". " + s.name + " at " + Seconds(s.t) +
                (s.panel == SnapshotMark::Panel::Hidden ? " (" + std::string(kPanelHiddenWord) + ")" : "");
      c.href = "#moment-" + std::to_string(s.number);
      // Add may move the shapes: the number's link is taken before.
      const std::string href = c.href;
      Shape& n = Add({});
      n.kind = Kind::Text;
      n.x = X(s.t);
      n.y = mid + 3.5;
      n.text = std::to_string(s.number);
      n.fill = kInk;
      n.fontSize = 9.5;
      n.bold = true;
      n.align = Shape::Align::Middle;
      n.href = href;
    }
  }

  double Legend(double y) {
    double x = kLabelWidth;
    const double mid = y + 8;
    // Places one legend entry and starts a new row when it would pass the right margin. The width
    // is estimated from the text: "report" takes 22 + 6 * 6.3 = 59.8 units. It changes x and y of
    // Legend itself, so the entries must be added in reading order.
    auto item = [&](const std::string& text, auto&& draw) {
      const double width = 22 + 6.3 * static_cast<double>(text.size());
      if (x + width > kWidth - kRight) {
        x = kLabelWidth;
        y += 20;
      }
      // The symbol gets the centre of a 14 unit box at the start of the entry; symbols drawn as a
      // Rect work out their corner from it.
      draw(x + 7, y + 8);
      Text(x + 17, y + 12, text, kMuted, 10.5, false, Shape::Align::Start);
      x += width + 10;
    };
    (void)mid;
    Text(kLabelWidth - 8, y + 12, "legend", kMuted, 10.5, false, Shape::Align::End);
    item("step (its number)", [&](double cx, double cy) {
      Shape& s = Mark(Kind::Rect, cx - 7, cy - 6, 14, kPanelGrey, 0x606060);
      s.h = 12;
    });
    item("OK key pressed", [&](double cx, double cy) { Mark(Kind::TriangleUp, cx, cy, 11, kPanelYellow, kInk); });
    item("function key pressed", [&](double cx, double cy) { Mark(Kind::TriangleDown, cx, cy, 11, kPanelGrey, kInk); });
    item("acknowledgement written", [&](double cx, double cy) {
      Shape& s = Mark(Kind::Check, cx, cy, 9, kNoColour, kFine);
      s.strokeWidth = 2;
    });
    item("program open", [&](double cx, double cy) {
      Shape& s = Mark(Kind::Rect, cx - 7, cy - 6, 14, kProgram, kProgramEdge);
      s.h = 12;
    });
    item("not opened, not closed",
         [&](double cx, double cy) { Mark(Kind::Cross, cx, cy, 10, kNoColour, kProblem).strokeWidth = 2.5; });
    item("report", [&](double cx, double cy) { Mark(Kind::Diamond, cx, cy, 11, kProblem, kProblem); });
    item("message box", [&](double cx, double cy) {
      Shape& s = Mark(Kind::Rect, cx - 6, cy - 6, 12, 0xFFFFFF, kProblem);
      s.h = 12;
      s.strokeWidth = 2;
    });
    item("picture not loaded",
         [&](double cx, double cy) { Mark(Kind::Circle, cx, cy, 10, 0xFFFFFF, kProblem).strokeWidth = 2; });
    item("host error", [&](double cx, double cy) { Mark(Kind::Circle, cx, cy, 10, kProblem, kProblem); });
    item("snapshot in the panel's colour (dashed: hidden)",
         [&](double cx, double cy) { Mark(Kind::Circle, cx, cy, 13, kPanelYellow, kInk); });
    // y has moved down with each new row, so this is the bottom of the last row, from which Draw
    // takes the picture's height.
    return y + 20;
  }

  const RunDigest& d_;
  std::int64_t end_;
  double spacing_ = 1;
  TimelinePicture picture_;
};

std::string Num(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string s = text;
  // Drops a zero decimal: 537.04 is written "537", while 12.34 is written "12.3".
  if (s.size() > 2 && s.ends_with(".0")) s.resize(s.size() - 2);
  return s;
}

std::string Colour(std::uint32_t c) {
  if (c == kNoColour) return "none";
  // Just large enough for "#", six digits and the closing zero; the mask below keeps the number to
  // six digits.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
  return text;
}

std::string Points(std::initializer_list<std::pair<double, double>> points) {
  std::string out;
  for (const auto& [x, y] : points) out += (out.empty() ? "" : " ") + Num(x) + "," + Num(y);
  return out;
}

// A shape's paint as CSS; the picture names each distinct paint once, as a class.
std::string PaintCss(const Shape& s) {
  std::string css = "fill:" + Colour(s.fill) + ";stroke:" + Colour(s.stroke);
  // A width of 1 is left out because it is SVG's default. Shapes with and without it spelled out
  // would otherwise get separate classes.
  if (s.stroke != kNoColour && s.strokeWidth != 1) css += ";stroke-width:" + Num(s.strokeWidth);
  if (s.dashed) css += ";stroke-dasharray:3 2";
  return css;
}

std::string Element(const Shape& s, std::map<std::string, std::string>& classes) {
  const std::string css = PaintCss(s);
  auto it = classes.find(css);
  // The name is built from the size before the new entry goes in, so the classes are tl0, tl1 and
  // so on in the order their paints first appear.
  if (it == classes.end()) it = classes.emplace(css, "tl" + std::to_string(classes.size())).first;
  const std::string paint = " class=\"" + it->second + "\"";
  const double r = s.w / 2;
  std::string body;
  // Each case leaves its start tag open, without the closing bracket, because the code after the
  // switch decides whether a title goes inside.
  switch (s.kind) {
    case Kind::Rect:
      body = "<rect x=\"" + Num(s.x) + "\" y=\"" + Num(s.y) + "\" width=\"" + Num(s.w) + "\" height=\"" + Num(s.h) +
             "\"" + paint;
      break;
    case Kind::Line:
      body = "<line x1=\"" + Num(s.x) + "\" y1=\"" + Num(s.y) + "\" x2=\"" + Num(s.x + s.w) + "\" y2=\"" +
             Num(s.y + s.h) + "\"" + paint;
      break;
    case Kind::Circle:
      body = "<circle cx=\"" + Num(s.x) + "\" cy=\"" + Num(s.y) + "\" r=\"" + Num(r) + "\"" + paint;
      break;
    case Kind::Diamond:
      body = "<polygon points=\"" + Points({{s.x, s.y - r}, {s.x + r, s.y}, {s.x, s.y + r}, {s.x - r, s.y}}) + "\"" +
             paint;
      break;
    case Kind::TriangleUp:
      body = "<polygon points=\"" + Points({{s.x, s.y - r}, {s.x + r, s.y + r}, {s.x - r, s.y + r}}) + "\"" + paint;
      break;
    case Kind::TriangleDown:
      body = "<polygon points=\"" + Points({{s.x - r, s.y - r}, {s.x + r, s.y - r}, {s.x, s.y + r}}) + "\"" + paint;
      break;
    case Kind::Cross:
      body = "<path d=\"M" + Num(s.x - r) + " " + Num(s.y - r) + "L" + Num(s.x + r) + " " + Num(s.y + r) + "M" +
             Num(s.x + r) + " " + Num(s.y - r) + "L" + Num(s.x - r) + " " + Num(s.y + r) + "\"" + paint;
      break;
    case Kind::Check:
      body = "<path d=\"M" + Num(s.x - r) + " " + Num(s.y) + "L" + Num(s.x - r / 3) + " " + Num(s.y + r * 0.7) + "L" +
             Num(s.x + r) + " " + Num(s.y - r * 0.8) + "\"" + paint;
      break;
    case Kind::Text: {
      const char* anchor = s.align == Shape::Align::Middle ? "middle" : s.align == Shape::Align::End ? "end" : "start";
      body = "<text x=\"" + Num(s.x) + "\" y=\"" + Num(s.y) + "\" font-size=\"" + Num(s.fontSize) + "\"" +
             (s.bold ? " font-weight=\"600\"" : "") +
             (s.align == Shape::Align::Start ? "" : " text-anchor=\"" + std::string(anchor) + "\"") + paint;
      break;
    }
  }
  // Text always needs an end tag for its content. Another shape gets one only when it has a title,
  // and its tag name must match the one opened in the switch; the rest close themselves.
  if (s.kind == Kind::Text)
    body +=
        ">" + HtmlEscape(s.text) + (s.title.empty() ? "" : "<title>" + HtmlEscape(s.title) + "</title>") + "</text>";
  else if (!s.title.empty())
    body += "><title>" + HtmlEscape(s.title) + "</title></" +
            (s.kind == Kind::Rect                             ? "rect"
             : s.kind == Kind::Line                           ? "line"
             : s.kind == Kind::Circle                         ? "circle"
             : s.kind == Kind::Cross || s.kind == Kind::Check ? "path"
                                                              : "polygon") +
            ">";
  else
    body += "/>";
  // The link goes round the finished element, title included, so the whole shape can be clicked.
  if (!s.href.empty()) body = "<a href=\"" + HtmlEscape(s.href) + "\">" + body + "</a>";
  return body + "\n";
}

}  // namespace

TimelinePicture DrawTimeline(const RunDigest& digest) { return Painter(digest).Draw(); }

std::string TimelineSvg(const TimelinePicture& p) {
  std::string out = "<svg class=\"timeline\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + Num(p.width) + " " +
                    Num(p.height) + "\" role=\"img\" aria-label=\"timeline of the run\" " +
                    "font-family=\"system-ui, 'DejaVu Sans', sans-serif\">\n";
  std::map<std::string, std::string> classes;
  std::string body;
  for (const auto& s : p.shapes) body += Element(s, classes);
  out += "<style>";
  // A style block inside an SVG set into a page applies to the whole page, so each rule is limited
  // to this picture by its class.
  for (const auto& [css, name] : classes) out += "svg.timeline ." + name + "{" + css + "}";
  return out + "</style>\n" + body + "</svg>\n";
}

}  // namespace ovrelt::simtool
