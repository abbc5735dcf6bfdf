// report.pdf drawn with cairo and pango: pages flowing from the header to the last moment.
#include "tools/sim/report_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "backends/render/panel_renderer.h"
#include "tools/scenario/page_style.h"
#include "tools/scenario/timeline.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

// Positions are in points from the page's top left, with y growing downwards. With the margins
// taken off, 595.28 - 2 * 42 leaves 511.28 points of width for content. The flow ends at 841.89 -
// 56 = 785.89, and the footer is drawn below that.
constexpr double kPageWidth = 595.28, kPageHeight = 841.89;  // A4 in points
constexpr double kMargin = 42, kTop = 46, kBottom = 56;
constexpr double kContent = kPageWidth - 2 * kMargin;
constexpr const char* kFamily = "DejaVu Sans, Liberation Sans, sans-serif";
// A moment lists at most this many lines of what happened; the page has them all.
constexpr std::size_t kPdfLines = 40;

constexpr std::uint32_t kInk = 0x1C1C1C, kMuted = 0x5A5A5A, kRule = 0xD4D4D4, kProblem = 0xB3001B,
                        kProblemBg = 0xFDE8EA, kFine = 0x1E6B2C, kGrey = 0xC0C0C0, kYellow = 0xFFFF00;

// Takes 0xRRGGBB, so 0xFFFF00 becomes red 1, green 1, blue 0. The colour stays the context's
// source until the next call, so fills, strokes and text set their own colour before they draw.
void Colour(cairo_t* cr, std::uint32_t c, double alpha = 1) {
  cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, alpha);
}

// Cairo's write callback: the closure is the std::string that collects the PDF. The string has to
// outlive the surface, because cairo may still write while the surface is being finished.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// A panel pixel is a whole pixel at 180 dots per inch when it starts on a multiple of this.
double Snapped(double points) { return std::ceil(points / kPdfPanelScale - 1e-6) * kPdfPanelScale; }

// A cursor moving down A4 pages. y_ is where the next block starts; callers measure a block, call
// Need, and read y() afterwards, since Need may have moved it to the top of a new page. A layout
// from Layout belongs to the caller until Show frees it or the caller unrefs it.
class Pages {
 public:
  Pages(cairo_t* cr, std::string footer) : cr_(cr), footer_(std::move(footer)) { y_ = kTop; }

  cairo_t* cr() const { return cr_; }
  int page() const { return page_; }
  double y() const { return y_; }
  void Down(double points) { y_ += points; }
  void SetY(double y) { y_ = y; }

  void NewPage() {
    // The footer has to come before cairo_show_page, which closes the page, and before ++page_, so
    // that it carries the number of the page being left.
    Footer();
    cairo_show_page(cr_);
    ++page_;
    y_ = kTop;
  }
  // Room for `points` more on this page, else a new one.
  void Need(double points) {
    // At y 770 a block of 20 points would end at 790, past 785.89, and goes to a new page. The
    // second test keeps a block taller than a whole page from leaving an empty page behind: at the
    // top it is drawn where it is and runs over the end.
    if (y_ + points > kPageHeight - kBottom && y_ > kTop + 1) NewPage();
  }
  // The last page gets its footer here but no cairo_show_page; finishing the surface puts that
  // page out.
  void Finish() { Footer(); }

  // A layout of `text` in `width` points (0: one line).
  PangoLayout* Layout(const std::string& text, double size, bool bold, double width, bool mono = false) const {
    PangoLayout* layout = pango_cairo_create_layout(cr_);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, mono ? "DejaVu Sans Mono, monospace" : kFamily);
    pango_font_description_set_weight(font, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // The absolute size is in the context's units, here points, and not scaled by a font
    // resolution. Pango counts in 1/PANGO_SCALE of a unit, hence the factor here and the divisions
    // in Height and Width.
    pango_font_description_set_absolute_size(font, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    // The layout keeps its own copy of the description, so this one can be freed at once.
    pango_font_description_free(font);
    if (width > 0) {
      pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
      // Lines break between words, and inside a word when it is wider than the line, so a long
      // file path still stays within its column.
      pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    pango_layout_set_text(layout, text.c_str(), -1);
    return layout;
  }

  static double Height(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(h) / PANGO_SCALE;
  }
  static double Width(PangoLayout* layout) {
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    return static_cast<double>(w) / PANGO_SCALE;
  }

  // Draws at (x, y) and frees the layout.
  void Show(PangoLayout* layout, double x, double y, std::uint32_t colour, const std::string& link = {}) {
    // The name refers to a destination that Moment opens with CAIRO_TAG_DEST. Callers pass names
    // through Link() first, so an anchor without a moment arrives here empty and the text is drawn
    // without a link.
    if (!link.empty()) cairo_tag_begin(cr_, CAIRO_TAG_LINK, ("dest='" + link + "'").c_str());
    Colour(cr_, colour);
    cairo_move_to(cr_, x, y);
    pango_cairo_show_layout(cr_, layout);
    if (!link.empty()) cairo_tag_end(cr_, CAIRO_TAG_LINK);
    g_object_unref(layout);
  }

  // A paragraph in the flow; its height taken.
  void Paragraph(const std::string& text, double size, bool bold, std::uint32_t colour, double indent = 0,
                 double after = 3, const std::string& link = {}) {
    // The height is measured before Need, and y_ is used only after it, because Need may start a
    // new page. A paragraph is thus moved whole and not split between pages.
    PangoLayout* layout = Layout(text, size, bold, kContent - indent);
    const double h = Height(layout);
    Need(h);
    Show(layout, kMargin + indent, y_, colour, link);
    y_ += h + after;
  }

  void Heading(const std::string& text, double size = 13) {
    // Asks for three times the type size, 39 points at size 13, so that a heading is not left
    // alone at the foot of a page with its text on the next one.
    Need(size * 3);
    y_ += size * 0.6;
    Paragraph(text, size, true, kInk, 0, size * 0.35);
  }

  void Rule(double y, std::uint32_t colour, double width = 0.6) {
    Colour(cr_, colour);
    cairo_set_line_width(cr_, width);
    cairo_move_to(cr_, kMargin, y);
    cairo_line_to(cr_, kPageWidth - kMargin, y);
    cairo_stroke(cr_);
  }

 private:
  // Draws at 841.89 - 56 + 22 = 807.89, below the flow's end, and leaves y_ alone. It uses the
  // context's current transform, so a page must not be ended while a scale or a clip is set.
  void Footer() {
    PangoLayout* layout = Layout(footer_ + " \u2014 page " + std::to_string(page_), 7.5, false, 0);
    Colour(cr_, kMuted);
    cairo_move_to(cr_, kMargin, kPageHeight - kBottom + 22);
    pango_cairo_show_layout(cr_, layout);
    g_object_unref(layout);
  }

  // Borrowed: the context is created and destroyed by WriteReportPdf and has to outlive this
  // object.
  cairo_t* cr_;
  std::string footer_;
  int page_ = 1;
  double y_ = 0;
};

// Lays out the whole report through one Pages cursor. It keeps references to the input and the
// digest, so both must outlive it, and the header, digest and moments pointers must be set before
// it is built.
class Writer {
 public:
  Writer(cairo_t* cr, const ReportPdfInput& in, std::vector<PdfPlacement>* placements)
      : p_(cr, "Dry run " + in.header->title), in_(in), d_(*in.digest), placements_(placements) {
    // Collected before anything is drawn, because the outcome, the timeline and the figures link
    // forward to moments that come later in the document.
    for (const auto& m : *in.moments) anchors_.insert(m.anchor);
  }

  void Write() {
    // The calls follow the order on paper, since they share the cursor. Finish comes last, as it
    // puts the footer on whatever page the cursor has then reached.
    Header();
    Facts();
    Outcome();
    Timeline();
    Figures();
    p_.Heading("The moments", 14);
    for (const auto& m : *in_.moments) Moment(m);
    p_.Finish();
  }

 private:
  std::string Link(const std::string& anchor) const { return anchors_.count(anchor) ? anchor : std::string(); }

  void Header() {
    cairo_t* cr = p_.cr();
    Colour(cr, kGrey);
    cairo_rectangle(cr, 0, 0, kPageWidth, kTop + 30);
    cairo_fill(cr);
    Colour(cr, kYellow);
    cairo_rectangle(cr, 0, kTop + 30, kPageWidth, 5);
    cairo_fill(cr);
    // The band is placed by hand, outside the flow: grey down to 76 points, yellow down to 81, the
    // title starting at 28. SetY(kTop + 50) then puts the flow at 96, clear of the band.
    p_.SetY(kTop - 18);
    p_.Paragraph("Dry run of the step display: " + in_.header->title, 17, true, kInk, 0, 2);
    p_.Paragraph("What the control did and showed, moment by moment", 9.5, false, 0x333333, 0, 0);
    p_.SetY(kTop + 50);
  }

  void Fact(const std::string& label, const std::string& value) {
    PangoLayout* l = p_.Layout(label, 9, true, 118);
    PangoLayout* v = p_.Layout(value, 9, false, kContent - 122);
    // Both columns are laid out before either is drawn, so the row gets the height of the taller
    // one and label and value stay on the same page. The label wraps at 118 points and the value
    // starts at 122.
    const double h = std::max(Pages::Height(l), Pages::Height(v));
    p_.Need(h);
    p_.Show(l, kMargin, p_.y(), 0x333333);
    p_.Show(v, kMargin + 122, p_.y(), kInk);
    p_.Down(h + 2);
  }

  void Facts() {
    const ReportHeader& h = *in_.header;
    Fact("Scenario", h.scenarioFile);
    Fact("File area", h.fileArea);
    Fact("Language, screen", h.language + "; " + h.screen);
    Fact("Control", h.control);
    Fact("Played by", h.tool);
    Fact("Time of the run",
         h.when + "; " + Seconds(in_.result->virtualTime) + " of virtual time, " + CountOf(in_.result->ticks, "tick"));
    Fact("Also", "index.html beside this file: the same report with the trace lines of each moment");
  }

  void ProblemLine(const std::string& text, const std::string& link) {
    PangoLayout* layout = p_.Layout(text, 9, false, kContent - 14);
    const double h = Pages::Height(layout);
    // Room is made before p_.y() is read for the box. Then the background, the bar at the left
    // edge and the text are painted in that order, as later drawing covers earlier. The box is h +
    // 4 high and the cursor moves h + 6, which leaves 2 points between boxes.
    p_.Need(h + 4);
    cairo_t* cr = p_.cr();
    Colour(cr, kProblemBg);
    cairo_rectangle(cr, kMargin, p_.y(), kContent, h + 4);
    cairo_fill(cr);
    Colour(cr, kProblem);
    cairo_rectangle(cr, kMargin, p_.y(), 3.5, h + 4);
    cairo_fill(cr);
    p_.Show(layout, kMargin + 9, p_.y() + 2, kProblem, link);
    p_.Down(h + 6);
  }

  void Outcome() {
    p_.Heading("Outcome");
    // Problems of the run as a whole, which belong to no moment and therefore have an empty link.
    // They are added to the digest's count, so a run with none there but a missing language file
    // still reports one problem.
    std::vector<std::pair<std::string, std::string>> whole;
    const RunResult& r = *in_.result;
    if (r.endedInCall)
      whole.push_back(
          {"The run ended while the control was still inside a call that did not return within the "
           "scenario's endWaitMs: the report stops there, the container was not closed.",
           ""});
    if (!r.missingLanguageFile.empty())
      whole.push_back({r.missingLanguageFile + " is missing in the file area: a step shows its text key unless the "
                                               "scenario's texts give it.",
                       ""});
    const std::size_t problems = whole.size() + d_.problemCount();
    if (!problems) {
      p_.Paragraph(
          "No problems: nothing was reported, no message box was shown, every program opened and closed as "
          "asked and every picture loaded.",
          10.5, true, kFine, 0, 4);
      return;
    }
    std::string kinds;
    for (const auto& [kind, n] : d_.problemsByKind()) kinds += (kinds.empty() ? "" : ", ") + ProblemCount(kind, n);
    if (r.endedInCall) kinds += (kinds.empty() ? "" : ", ") + std::string("the run stopped in a call");
    if (!r.missingLanguageFile.empty()) kinds += (kinds.empty() ? "" : ", ") + std::string("the language file missing");
    p_.Paragraph(CountOf(problems, "problem") + ": " + kinds + ".", 10.5, true, kProblem, 0, 4);
    for (const auto& [text, link] : whole) ProblemLine(text, link);
    for (const auto& pr : d_.problems())
      ProblemLine(Seconds(pr.t) + "  " + pr.text + " \u2014 moment " + MomentName(pr.moment),
                  Link(MomentAnchor(pr.moment, d_.snapshots().size())));
    // The digest's count can be larger than its list. With 250 counted and 200 listed, one closing
    // line stands for the other 50.
    if (d_.problemCount() > d_.problems().size())
      p_.Paragraph(
          "and " + CountOf(d_.problemCount() - d_.problems().size(), "more problem") + ", each marked in its moment", 9,
          false, kProblem);
  }

  std::string MomentName(std::size_t moment) const {
    for (const auto& s : d_.snapshots())
      if (s.number == moment) return std::to_string(s.number) + " \u201C" + s.name + "\u201D";
    // Reached when no snapshot has this number, which is how things that happened after the final
    // snapshot are named.
    return "after the last snapshot";
  }

  void Figures() {
    p_.Heading("The run in figures", 14);
    p_.Heading("Steps shown", 11.5);
    if (d_.stepsShown().empty()) p_.Paragraph("No step was active: the panel stayed hidden.", 9, false, kInk);
    for (const auto& [machine, steps] : d_.stepsShown()) {
      auto des = d_.designations().find(machine);
      std::string text = machine == 0 ? "A machine number outside 1 to 5"
                                      : (des != d_.designations().end() && !des->second.empty()
                                             ? des->second + " (machine " + std::to_string(machine) + ")"
                                             : "Machine " + std::to_string(machine));
      text += ":";
      for (const auto& [step, times] : steps) {
        const std::string words = machine ? d_.StepText(machine, step) : std::string();
        text += "  " + std::to_string(step) + (words.empty() ? "" : " \u201C" + words + "\u201D") +
                (times > 1 ? " \u00D7" + std::to_string(times) : "") + ";";
      }
      // Each step was added with a semicolon behind it; this takes off the last one, so steps 3
      // and 5 read "3;  5".
      text.pop_back();
      p_.Paragraph(text, 9, false, kInk, 0, 3);
    }
    p_.Heading("The operator", 11.5);
    std::string ops = std::string(kOkKeyWord) + " pressed " + CountOf(d_.pressCount(true), "time") + ", " +
                      kFunctionKeyWord + " pressed " + CountOf(d_.pressCount(false), "time") + "; " +
                      CountOf(d_.acknowledgementCount(), "acknowledgement") + " written";
    std::string by;
    for (const auto& [designation, n] : d_.acknowledgementsBy())
      by += (by.empty() ? "" : ", ") + designation + " " + std::to_string(n);
    p_.Paragraph(ops + (by.empty() ? "" : " (" + by + ")") + ".", 9, false, kInk);

    p_.Heading("Programs", 11.5);
    if (d_.programCalls().empty() && d_.hostPictures().empty()) {
      p_.Paragraph("No program was opened or closed.", 9, false, kInk);
    } else {
      std::string counts;
      // The four codes are listed even when they did not occur: a code missing from the map counts
      // as 0. Looking it up with find leaves the digest's map untouched.
      for (int code : {1, 2, 11, 12}) {
        auto it = d_.statusCounts().find(code);
        counts += (counts.empty() ? "" : ", ") + std::to_string(it == d_.statusCounts().end() ? 0 : it->second) + " " +
                  StatusCodeWord(code) + " (status " + std::to_string(code) + ")";
      }
      p_.Paragraph(counts + ".", 9, false, kInk);
      for (const auto& c : d_.programCalls())
        p_.Paragraph(Seconds(c.t) + "  " + c.program + ": status " + std::to_string(c.code) + " " +
                         StatusCodeWord(c.code) + " \u2014 " + StatusCodeMeaning(c.code),
                     9, false, StatusCodeIsProblem(c.code) ? kProblem : kInk, 8, 1.5,
                     Link(MomentAnchor(c.moment, d_.snapshots().size())));
      for (const auto& h : d_.hostPictures())
        p_.Paragraph(Seconds(h.t) + "  the control asked the host to show the picture \u201C" + h.label + "\u201D", 9,
                     false, kInk, 8, 1.5);
    }
    // count is the full number and marks the entries kept for listing: 30 counted with 20 marks
    // prints the 20 and "and 10 more". The text in none appears when count is 0.
    auto list = [&](const char* title, const std::vector<TimedMark>& marks, std::size_t count, const char* none) {
      p_.Heading(title, 11.5);
      if (!count) p_.Paragraph(none, 9, false, kInk);
      for (const auto& m : marks)
        p_.Paragraph(Seconds(m.t) + "  " + m.label, 9, false, kInk, 8, 1.5,
                     Link(MomentAnchor(m.moment, d_.snapshots().size())));
      if (count > marks.size())
        p_.Paragraph("and " + std::to_string(count - marks.size()) + " more", 9, false, kMuted, 8);
    };
    list("Reports to the host", d_.reports(), d_.reportCount(), "None.");
    list("Message boxes shown to the operator", d_.messages(), d_.messageCount(), "None.");
    list("Pictures that did not load", d_.failedPictures(), d_.failedPictureCount(), "None: every picture loaded.");
    // Shown only when there is something to show, so the empty text for "none" is not printed.
    if (d_.hostErrorCount()) list("Failures that reached the host", d_.hostErrors(), d_.hostErrorCount(), "");
  }

  // Draws one shape in the timeline's own units; Timeline has set the offset and scale. The
  // meaning of x and y depends on the kind: a corner for Rect, the start for Line with w and h as
  // the way to its end, the centre for the round and pointed marks, the baseline for Text.
  void Shape(const TimelineShape& s) {
    cairo_t* cr = p_.cr();
    using Kind = TimelineShape::Kind;
    const double r = s.w / 2;
    // Drops the first character of href to get the bare anchor name; an href of one character or
    // none gives no link.
    const std::string link = s.href.size() > 1 ? Link(s.href.substr(1)) : std::string();
    if (!link.empty()) cairo_tag_begin(cr, CAIRO_TAG_LINK, ("dest='" + link + "'").c_str());
    if (s.kind == Kind::Text) {
      PangoLayout* layout = p_.Layout(s.text, s.fontSize, s.bold, 0);
      const double w = Pages::Width(layout);
      // Pango places a layout by its top edge while the shape gives the baseline, so the text is
      // moved up by the distance between them.
      const double baseline = pango_layout_get_baseline(layout) / static_cast<double>(PANGO_SCALE);
      double x = s.x;
      if (s.align == TimelineShape::Align::Middle) x -= w / 2;
      if (s.align == TimelineShape::Align::End) x -= w;
      Colour(cr, s.fill);
      cairo_move_to(cr, x, s.y - baseline);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    } else {
      // Text leaves a current point behind, and cairo_arc would join it to the circle with a line;
      // a new path forgets it.
      cairo_new_path(cr);
      switch (s.kind) {
        case Kind::Rect:
          cairo_rectangle(cr, s.x, s.y, s.w, s.h);
          break;
        case Kind::Line:
          cairo_move_to(cr, s.x, s.y);
          cairo_line_to(cr, s.x + s.w, s.y + s.h);
          break;
        case Kind::Circle:
          cairo_arc(cr, s.x, s.y, r, 0, 2 * M_PI);
          break;
        case Kind::Diamond:
          cairo_move_to(cr, s.x, s.y - r);
          cairo_line_to(cr, s.x + r, s.y);
          cairo_line_to(cr, s.x, s.y + r);
          cairo_line_to(cr, s.x - r, s.y);
          cairo_close_path(cr);
          break;
        case Kind::TriangleUp:
          cairo_move_to(cr, s.x, s.y - r);
          cairo_line_to(cr, s.x + r, s.y + r);
          cairo_line_to(cr, s.x - r, s.y + r);
          cairo_close_path(cr);
          break;
        case Kind::TriangleDown:
          cairo_move_to(cr, s.x - r, s.y - r);
          cairo_line_to(cr, s.x + r, s.y - r);
          cairo_line_to(cr, s.x, s.y + r);
          cairo_close_path(cr);
          break;
        case Kind::Cross:
          cairo_move_to(cr, s.x - r, s.y - r);
          cairo_line_to(cr, s.x + r, s.y + r);
          cairo_move_to(cr, s.x + r, s.y - r);
          cairo_line_to(cr, s.x - r, s.y + r);
          break;
        case Kind::Check:
          cairo_move_to(cr, s.x - r, s.y);
          cairo_line_to(cr, s.x - r / 3, s.y + r * 0.7);
          cairo_line_to(cr, s.x + r, s.y - r * 0.8);
          break;
        case Kind::Text:
          break;
      }
      if (s.fill != kNoColour) {
        Colour(cr, s.fill);
        // cairo_fill uses up the path, so a shape that also has an outline is filled with the
        // preserving call to leave the path for cairo_stroke.
        if (s.stroke != kNoColour)
          cairo_fill_preserve(cr);
        else
          cairo_fill(cr);
      }
      if (s.stroke != kNoColour) {
        Colour(cr, s.stroke);
        cairo_set_line_width(cr, s.strokeWidth);
        if (s.dashed) {
          const double dash[] = {3, 2};
          cairo_set_dash(cr, dash, 2, 0);
        }
        cairo_stroke(cr);
        // The dash pattern stays in the context after the stroke, and without this reset the
        // following solid lines would be dashed too.
        cairo_set_dash(cr, nullptr, 0, 0);
      }
    }
    if (!link.empty()) cairo_tag_end(cr, CAIRO_TAG_LINK);
  }

  void Timeline() {
    const TimelinePicture picture = DrawTimeline(d_);
    const double scale = kContent / picture.width;
    // The picture is kept whole on one page, with 40 points for its heading. This has to happen
    // before the translate and scale below, because a page ended under them would get its footer
    // scaled and out of place.
    p_.Need(picture.height * scale + 40);
    p_.Heading("Timeline");
    cairo_t* cr = p_.cr();
    cairo_save(cr);
    cairo_translate(cr, kMargin, p_.y());
    cairo_scale(cr, scale, scale);
    for (const auto& s : picture.shapes) Shape(s);
    cairo_restore(cr);
    p_.Down(picture.height * scale + 4);
    for (const auto& note : picture.notes) p_.Paragraph(note, 8.5, false, kMuted);
  }

  double Badge(double x, double y, const std::string& text, std::uint32_t fill, std::uint32_t ink) {
    PangoLayout* layout = p_.Layout(text, 8, true, 0);
    const double w = Pages::Width(layout), h = Pages::Height(layout);
    cairo_t* cr = p_.cr();
    Colour(cr, fill);
    cairo_rectangle(cr, x, y, w + 8, h + 2);
    cairo_fill(cr);
    p_.Show(layout, x + 4, y + 1, ink);
    // Returns where the next badge starts: the box is 8 points wider than its text, and 6 more are
    // the gap. The cursor is not moved, so badges share a row.
    return x + w + 14;
  }

  void MessageBox(double x, double y, double width, const MomentLine& m, double* height) {
    cairo_t* cr = p_.cr();
    PangoLayout* text = p_.Layout(m.text, 8.5, false, width - 20);
    const double th = Pages::Height(text);
    // From top to bottom: title bar 14, gap 10, the text, gap 8, key 18, gap 8. A text 20 points
    // high makes a box of 78. The height handed back also covers the caption under the box.
    const double h = 14 + 10 + th + 8 + 18 + 8;
    // As the system draws it: a raised grey box, its title bar, the text, the OK key.
    Colour(cr, kGrey);
    cairo_rectangle(cr, x, y, width, h);
    cairo_fill(cr);
    // The half-point offsets below keep the one-point edge lines inside the grey box: white on the
    // left and top, dark on the right and bottom, which makes it look raised.
    cairo_set_line_width(cr, 1);
    Colour(cr, 0xFFFFFF);
    cairo_move_to(cr, x + 0.5, y + h);
    cairo_line_to(cr, x + 0.5, y + 0.5);
    cairo_line_to(cr, x + width, y + 0.5);
    cairo_stroke(cr);
    Colour(cr, 0x404040);
    cairo_move_to(cr, x + width - 0.5, y);
    cairo_line_to(cr, x + width - 0.5, y + h - 0.5);
    cairo_line_to(cr, x, y + h - 0.5);
    cairo_stroke(cr);
    Colour(cr, 0x000080);
    cairo_rectangle(cr, x + 2, y + 2, width - 4, 12);
    cairo_fill(cr);
    p_.Show(text, x + 10, y + 24, 0x000000);
    const double kx = x + width / 2 - 28, ky = y + 14 + 10 + th + 8;
    Colour(cr, kGrey);
    cairo_rectangle(cr, kx, ky, 56, 18);
    cairo_fill(cr);
    Colour(cr, 0x000000);
    cairo_rectangle(cr, kx + 0.5, ky + 0.5, 55, 17);
    cairo_stroke(cr);
    PangoLayout* ok = p_.Layout("OK", 8.5, false, 0);
    p_.Show(ok, kx + 28 - 6, ky + 3, 0x000000);
    PangoLayout* caption = p_.Layout("message box at " + Seconds(m.t), 7.5, false, width);
    const double ch = Pages::Height(caption);
    p_.Show(caption, x, y + h + 2, kMuted);
    *height = h + ch + 4;
  }

  // Lays a veil over a panel already drawn, so it has to be called after the panel, with the
  // transform back in points. The picture shows through the white, which is 62 percent opaque.
  void Hidden(double x, double y, double w, double h) {
    cairo_t* cr = p_.cr();
    Colour(cr, 0xFFFFFF, 0.62);
    cairo_rectangle(cr, x, y, w, h);
    cairo_fill(cr);
    cairo_save(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    Colour(cr, 0x000000, 0.12);
    cairo_set_line_width(cr, 2);
    // Each stripe rises by h while going right by h. Starting at -h covers the top left corner as
    // well; the clip cuts off what sticks out at the sides.
    for (double d = -h; d < w; d += 9) {
      cairo_move_to(cr, x + d, y + h);
      cairo_line_to(cr, x + d + h, y);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    PangoLayout* label = p_.Layout(kPanelHiddenWord, 11, true, 0);
    const double lw = Pages::Width(label), lh = Pages::Height(label);
    p_.Show(label, x + (w - lw) / 2, y + (h - lh) / 2, kInk);
  }

  void Moment(const ReportMoment& m) {
    cairo_t* cr = p_.cr();
    // Keeps the rule, the title and the badge row together, and makes sure the link destination
    // opened below lies on the same page as the title.
    p_.Need(60);
    p_.Down(8);
    p_.Rule(p_.y(), m.problems.empty() ? kRule : kProblem, m.problems.empty() ? 0.6 : 1.6);
    p_.Down(5);
    const std::string title = m.number ? std::to_string(m.number) + ".  " + m.name + "   at " + Seconds(m.t)
                                       : "After the last snapshot   until " + Seconds(m.t);
    cairo_tag_begin(cr, CAIRO_TAG_DEST, ("name='" + m.anchor + "'").c_str());
    PangoLayout* heading = p_.Layout(title, 11, true, kContent);
    const double hh = Pages::Height(heading);
    p_.Show(heading, kMargin, p_.y(), kInk);
    cairo_tag_end(cr, CAIRO_TAG_DEST);
    p_.Down(hh + 2);
    double bx = kMargin;
    const double by = p_.y();
    if (!m.problems.empty()) bx = Badge(bx, by, CountOf(m.problems.size(), "problem"), kProblem, 0xFFFFFF);
    if (m.panel == ReportMoment::Panel::Hidden) bx = Badge(bx, by, kPanelHiddenWord, 0xECECEC, kInk);
    if (m.asking()) bx = Badge(bx, by, kPanelAskingWord, kYellow, kInk);
    // bx has left the margin only if a badge was drawn, so a moment without badges loses no space
    // to an empty row.
    if (bx > kMargin) p_.Down(14);
    for (const auto& pr : m.problems) ProblemLine(pr.text, "");

    if (!m.lines.empty() || !m.earlier.empty()) {
      p_.Paragraph(
          std::string("Since ") + (m.number == 1 ? "the start" : "the moment before") + " (" + Seconds(m.from) + "):",
          8.5, false, kMuted, 0, 1.5);
      if (!m.earlier.empty()) p_.Paragraph(m.earlier, 8.5, false, kMuted, 8, 1.5);
      const std::size_t shown = std::min(m.lines.size(), kPdfLines);
      const std::size_t first = m.lines.size() - shown;
      if (first)
        p_.Paragraph("and before these " + std::to_string(first) + " more lines (in index.html)", 8.5, false, kMuted, 8,
                     1.5);
      for (std::size_t i = first; i < m.lines.size(); ++i) {
        const MomentLine& line = m.lines[i];
        PangoLayout* t = p_.Layout(Seconds(line.t), 8.5, false, 0);
        PangoLayout* text = p_.Layout(line.text, 8.5, false, kContent - 62);
        const double h = Pages::Height(text);
        // Room is asked for line by line, so a long list may run on to the next page while a
        // wrapped line stays whole.
        p_.Need(h);
        p_.Show(t, kMargin + 8, p_.y(), kMuted);
        p_.Show(text, kMargin + 62, p_.y(), line.actor == Actor::Problem ? kProblem : kInk);
        p_.Down(h + 1);
      }
    }
    if (!m.routine.empty()) p_.Paragraph("and " + m.routine, 8.5, false, kMuted, 8, 2);
    if (m.number) {
      auto panel = in_.panels->find(m.number);
      if (!m.png.empty() && panel != in_.panels->end()) {
        const PdfPanel& pp = panel->second;
        // A panel 640 pixels wide takes 256 points at the scale of 0.4. At 1280 pixels it would
        // need 512, more than the 511.28 there are, so it shrinks to about 0.3994. The max keeps a
        // width of 0 from dividing by zero.
        const double scale = std::min(kPdfPanelScale, kContent / std::max(1, pp.list.width));
        const double w = pp.list.width * scale, h = pp.list.height * scale;
        p_.Need(h + 4);
        // Moves the top up to the next multiple of 0.4 points: 102.1 becomes 102.4. The left edge
        // at 42 is already such a multiple, 105 * 0.4, so at full scale the pixels fall on the 180
        // dpi grid both ways. The 4 points asked for above cover this shift.
        p_.SetY(Snapped(p_.y() + 2));
        const double x = kMargin, y = p_.y();
        cairo_save(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, scale, scale);
        cairo_rectangle(cr, 0, 0, pp.list.width, pp.list.height);
        cairo_clip(cr);
        render::DrawDisplayList(cr, pp.list, pp.twipsPerPixel);
        cairo_restore(cr);
        if (m.panel == ReportMoment::Panel::Hidden) Hidden(x, y, w, h);
        Colour(cr, 0x808080);
        cairo_set_line_width(cr, 0.5);
        cairo_rectangle(cr, x - 0.25, y - 0.25, w + 0.5, h + 0.5);
        cairo_stroke(cr);
        // Recorded after the page break and the snapping, so page and rectangle are those really
        // drawn. The caller may pass null when it does not need them.
        if (placements_) placements_->push_back({m.number, p_.page(), x, y, w, h});
        p_.Down(h + 3);
      } else {
        p_.Paragraph("no picture: " + (m.error.empty() ? std::string("not drawn") : m.error), 9, false, kProblem);
      }
      std::string facts;
      for (const auto& f : m.panelFacts) facts += (facts.empty() ? "" : "; ") + f;
      if (!facts.empty()) p_.Paragraph(facts, 8.5, false, 0x333333, 0, 4);
      if (!m.messages.empty()) {
        const double width = 168, gap = 12;
        double x = kMargin, rowHeight = 0;
        for (const auto& message : m.messages) {
          // Two boxes fit side by side: they start at 42 and 222, and a third at 402 would end at
          // 570, past the right margin at 553.28. The next row starts below the tallest box of
          // this one.
          if (x + width > kPageWidth - kMargin + 0.1) {
            p_.Down(rowHeight + 6);
            x = kMargin;
            rowHeight = 0;
          }
          // Measured first, so a box is never cut by the page's end.
          PangoLayout* probe = p_.Layout(message.text, 8.5, false, width - 20);
          // The 72 stands for the 58 points of the box besides its text, plus 14 for the caption
          // and its spacing.
          const double need = Pages::Height(probe) + 72;
          g_object_unref(probe);
          if (p_.y() + need > kPageHeight - kBottom) {
            // Calls NewPage itself rather than Need, because x and rowHeight have to start afresh
            // together with the page.
            p_.NewPage();
            x = kMargin;
            rowHeight = 0;
          }
          double h = 0;
          MessageBox(x, p_.y(), width, message, &h);
          rowHeight = std::max(rowHeight, h);
          x += width + gap;
        }
        // The cursor stayed at the top of the row while its boxes were drawn, so the last row's
        // height is added here.
        p_.Down(rowHeight + 4);
        if (m.moreMessages) p_.Paragraph("and " + CountOf(m.moreMessages, "more message box"), 8.5, false, kMuted);
      }
    }
  }

  Pages p_;
  const ReportPdfInput& in_;
  const RunDigest& d_;
  std::vector<PdfPlacement>* placements_;
  std::set<std::string> anchors_;
};

}  // namespace

// Builds the whole PDF in memory and touches the folder only in the last step, so a drawing
// failure found in the surface's status leaves no half-written report.
bool WriteReportPdf(const OutputFolder& folder, const std::string& name, const ReportPdfInput& in,
                    std::vector<PdfPlacement>* placements, std::string* error) {
  const std::filesystem::path file = folder.path() / name;
  // Declared before the surface because Append fills it until cairo_surface_finish returns.
  std::string pdf;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(Append, &pdf, kPageWidth, kPageHeight);
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, ("Dry run " + in.header->title).c_str());
  cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, in.header->tool.c_str());
  cairo_t* cr = cairo_create(surface);
  // The list is emptied first, so a caller may reuse one vector and finds only this report's
  // panels in it.
  if (placements) placements->clear();
  Writer(cr, in, placements).Write();
  cairo_destroy(cr);
  // Finishing writes out the last page and the end of the document into pdf. The status is read
  // after that, to include failures in this step, and before the surface is destroyed.
  cairo_surface_finish(surface);
  const cairo_status_t status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = "cannot make " + file.string() + ": " + cairo_status_to_string(status);
    return false;
  }
  return WriteWholeFile(folder, name, pdf, error);
}

}  // namespace ovrelt::simtool
