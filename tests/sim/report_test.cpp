// The dry run's report: what its summary and moments say of a run with faults, the plain words of the
// trace's events, and report.pdf, whose pages hold the panels' own pixels.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "backends/render/panel_renderer.h"
#include "backends/sim/sim_text.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/scenario/report_words.h"
#include "tools/scenario/storyboard.h"
#include "tools/sim/run_output.h"
#include "tools/sim/runner.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;
using testing::TempFolder;

// Plays the example scenario with faults and checks what the report makes of it: the numbered
// problems, the moments between snapshots, the page's header, the words for single events and the
// pixels of the PDF. Play sends the kept events through a TraceFolder into StoryboardSections,
// which writes the HTML, hands out the moments and gathers the digest, so one Played holds every
// view that the first test compares. The PDF test renders for real, cuts each panel out of its
// page with pdftoppm and compares it with the snapshot's picture by way of ReadPng and SameShare.
const std::string kFaults = std::string(OVRELT_SOURCE_DIR) + "/examples/scenarios/commissioning-faults.json";

// One run seen from all its sides. The digest sits behind a pointer, so that a Played can exist
// before there is a digest to put in it: Play fills it last.
struct Played {
  RunResult result;
  std::vector<ReportMoment> moments;
  std::string html;
  std::unique_ptr<RunDigest> digest;
};

// Runs the scenario to its end, then replays its events in order. `next` pairs the nth snapshot
// event with the nth entry of result.snapshots, and that snapshot is handed over before its event.
// The sections are built on p.result.output, so the result has to be in place before them.
Played Play(const std::string& file, const std::filesystem::path& out) {
  RunHooks hooks;
  // The replay below reads result.events, which this asks the run to keep.
  hooks.keepTrace = true;
  Played p;
  p.result = RunScenario(LoadScenario(file, sim::SimText::Known), out, hooks);
  std::ostringstream body;
  StoryboardSections sections(body, p.result.output);
  sections.SetMomentSink([&](const ReportMoment& m) { p.moments.push_back(m); });
  std::size_t next = 0;
  TraceFolder folder([&](const sim::TraceEvent& e) {
    if (e.ev == "snapshot" && next < p.result.snapshots.size()) sections.Snapshot(p.result.snapshots[next++]);
    sections.Event(e);
  });
  for (const auto& e : p.result.events) folder.Add(e);
  // Finish lets the folder pass on what it may still hold back, so it has to come before End
  // closes the last moment.
  folder.Finish();
  sections.End(p.result.virtualTime);
  p.html = body.str();
  // `sections` ends with this function, so the digest is given an object of its own.
  p.digest = std::make_unique<RunDigest>(sections.digest());
  return p;
}

TEST(Report, TheFaultsExampleTellsEachProblemInWordsAtItsMoment) {
  TempFolder dir;
  const Played p = Play(kFaults, dir.path() / "out");
  const RunDigest& d = *p.digest;

  // 2 + 1 + 3 + 1 makes the seven problems listed below; the three of kind `program` are the
  // statuses 12, 11 and 11.
  EXPECT_EQ(d.problemsByKind(),
            (std::map<std::string, std::size_t>{{"message box", 2}, {"picture", 1}, {"program", 3}, {"report", 1}}));
  struct Want {
    std::string text;
    // Counted from 1, as ReportMoment::number is: moment 5 is p.moments[4].
    std::size_t moment;
  };
  // In the order they happened, each in the moment whose snapshot followed it, the programs named.
  const std::vector<Want> want = {
      {"Status 12 (not closed): closing the external application did not succeed (notepad.exe)", 3},
      {"Message box: \u201CNo item found: M1_Function_7\u201D", 5},
      {"Status 11 (not opened): opening the external application failed (function 7 of M1)", 5},
      {"Report to the host: -2147467259 (0x80004005) in WerteLesen: Variable server busy "
       "(OvreltSchrittleiste.VariableServer)",
       6},
      {"Picture cannot be loaded: Standard\\MachineSymbol_M3_1280.gif (../line/Standard/MachineSymbol_M3_1280.gif)", 6},
      {"Message box: \u201CPicture '../line/Standard/MachineSymbol_M3_1280.gif' can not be loaded !\u201D", 6},
      {"Status 11 (not opened): opening the external application failed (C:\\Line\\GlueControl\\glue.exe)", 7}};
  ASSERT_EQ(d.problems().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(d.problems()[i].text, want[i].text) << i;
    EXPECT_EQ(d.problems()[i].moment, want[i].moment) << want[i].text;
    // Ids run from 1 in the order of the list, so problem n is problems()[n - 1]. The loop over
    // the moments relies on that.
    EXPECT_EQ(d.problems()[i].id, i + 1);
  }
  // Each moment marks its own problems under the ids the summary links to.
  for (const auto& m : p.moments)
    for (const auto& pr : m.problems) {
      // Asserted before it is used: with an id of 0, `pr.id - 1` would index outside the list.
      ASSERT_GT(pr.id, 0u);
      EXPECT_EQ(d.problems()[pr.id - 1].moment, m.number) << pr.text;
      EXPECT_NE(p.html.find("<li id=\"problem-" + std::to_string(pr.id) + "\">"), std::string::npos);
    }

  // One program opened (1), two openings failed (11) and one closing failed (12). The opening that
  // succeeded is the one span checked next; the failed openings make none.
  EXPECT_EQ(d.statusCounts(), (std::map<int, std::size_t>{{1, 1}, {11, 2}, {12, 1}}));
  ASSERT_EQ(d.programSpans().size(), 1u);
  EXPECT_EQ(d.programSpans()[0].label, "notepad.exe");
  EXPECT_EQ(d.programSpans()[0].closedWith, 12);
  // The outer key is the machine, the inner one the step, and the value how often it was shown:
  // step 2 of machine 1 once, step 1 of machine 3 once.
  EXPECT_EQ(d.stepsShown(), (std::map<int, std::map<int, std::size_t>>{{1, {{2, 1}}}, {3, {{1, 1}}}}));
  EXPECT_EQ(d.StepText(3, 1), "Clean the glue nozzles");
  EXPECT_EQ(d.pressCount(false), 4u);

  // As the operator saw it: the panel asking, then hidden; the message boxes in the moments they came in.
  ASSERT_EQ(p.moments.size(), 9u) << "the snapshots' moments and the one after them";
  // The eight snapshots close moments 1 to 8. What came after the last one has no snapshot to
  // close it, and carries the number 0.
  EXPECT_EQ(p.moments[8].number, 0u);
  EXPECT_TRUE(p.moments[0].asking());
  EXPECT_EQ(p.moments[7].panel, ReportMoment::Panel::Hidden);
  EXPECT_FALSE(p.moments[7].asking());
  ASSERT_EQ(p.moments[4].messages.size(), 1u);
  EXPECT_EQ(p.moments[4].messages[0].text, "No item found: M1_Function_7");
  EXPECT_EQ(p.moments[4].messages[0].t, 12500);
  EXPECT_EQ(p.moments[5].messages.size(), 1u);
  // The two boxes belong to moments 5 and 6, which are indexes 4 and 5; the other moments that end
  // in a snapshot have none.
  for (std::size_t i : {0u, 1u, 2u, 3u, 6u, 7u}) EXPECT_TRUE(p.moments[i].messages.empty()) << i;
  ASSERT_EQ(d.snapshots().size(), 8u);
  EXPECT_EQ(d.snapshots()[7].panel, SnapshotMark::Panel::Hidden);
  EXPECT_EQ(d.snapshots()[0].backColor, 0xFFFF);
}

TEST(Report, TheHeaderNamesTheScenarioAsWrittenAndWinhostsPageSaysItHasNoPdf) {
  TempFolder dir;
  const Played p = Play(kFaults, dir.path() / "out");
  Scenario scenario = LoadScenario(kFaults, sim::SimText::Known);
  // Both pages are made from the same result, so whatever differs between them comes from the
  // world in the header.
  for (const ReportWorld world : {ReportWorld::Simulator, ReportWorld::Winhost}) {
    const std::string html = StoryboardHtml(ReportHeaderOf(scenario, world), p.result);
    EXPECT_NE(html.find("<th scope=\"row\">Scenario</th><td>commissioning-faults.json</td>"), std::string::npos);
    EXPECT_NE(html.find("<th scope=\"row\">File area</th><td><code>../line</code></td>"), std::string::npos);
    // kFaults begins with this folder, so a header that gave the scenario's full path would be
    // caught here.
    EXPECT_EQ(html.find(OVRELT_SOURCE_DIR), std::string::npos) << "no folder of this machine";
    const bool pdf = html.find("<a href=\"report.pdf\">") != std::string::npos;
    EXPECT_EQ(pdf, world == ReportWorld::Simulator);
    EXPECT_EQ(html.find("schrittleiste-winhost writes this page only") != std::string::npos,
              world == ReportWorld::Winhost);
  }
}

TEST(Report, EachEventReadsInPlainWords) {
  // The first member lists the secrets to hide, shown as ***. The other two replace the area's
  // full path by the scenario's name for it: /abs/area/Standard/x.gif reads
  // ../line/Standard/x.gif.
  const TraceWriteOptions options{{"s3cret"}, "/abs/area", "../line"};
  struct Case {
    sim::TraceEvent event;
    std::string words;
    bool problem;
  };
  // A negative number also shows its 32-bit pattern: 4294967296 - 2147467259 = 2147500037, which
  // is 0x80004005, while 76 stays as it is. The procedure's name comes from the end of the
  // report's text; `x` has none, so none is told, and without a source there are no brackets. A
  // step code splits by thousands: 2003 is machine 2, step 3.
  const std::vector<Case> cases = {
      {{0, "press", {{"key", "SchrittOkKey"}}}, "The operator presses the OK key", false},
      {{0, "press", {{"key", "SchrittFunkKey"}}}, "The operator presses the function key", false},
      {{0,
        "report",
        {{"number", -2147467259.0},
         {"description", "busy"},
         {"source", "Srv"},
         {"text", "###U:### ###F:0###WerteLesen"}}},
       "Report to the host: -2147467259 (0x80004005) in WerteLesen: busy (Srv)",
       true},
      {{0, "report", {{"number", 76}, {"description", "Path not found"}, {"text", "x"}}},
       "Report to the host: 76: Path not found",
       true},
      {{0, "status", {{"code", 1}}}, "Status 1 (opened): the external application is open", false},
      {{0, "status", {{"code", 2}}}, "Status 2 (closed): the external application has been closed", false},
      {{0, "status", {{"code", 11}}}, "Status 11 (not opened): opening the external application failed", true},
      {{0, "status", {{"code", 12}}}, "Status 12 (not closed): closing the external application did not succeed", true},
      {{0, "write", {{"name", "Ch1.K2_T_zyk_allge<.mK2_mw_visubits>"}, {"value", 8}}},
       "The control writes the acknowledgement word of K2 8: the step is acknowledged",
       false},
      {{0, "message", {{"text", "Picture '/abs/area/Standard/x.gif' can not be loaded !"}}},
       "Message box to the operator: \u201CPicture '../line/Standard/x.gif' can not be loaded !\u201D",
       true},
      {{0, "picture", {{"file", "Standard\\x.gif"}, {"ok", false}, {"path", "/abs/area/Standard/x.gif"}}},
       "Picture cannot be loaded: Standard\\x.gif (../line/Standard/x.gif)",
       true},
      {{0, "keys", {{"count", 12}}}, "The control types 12 keystrokes (not shown)", false},
      {{0, "scenario", {{"index", 3}, {"action", "call"}, {"detail", {{"SchrittTextAnzeigen", "a s3cret"}}}}},
       "The host calls SchrittTextAnzeigen with \u201Ca ***\u201D",
       false},
      {{0, "scenario", {{"index", 4}, {"action", "variables"}, {"detail", {{kStepCodeVariable, 2003}}}}},
       "The line sets step code 2003 (machine 2, step 3)",
       false},
      // The world's closeWindow says it, with its outcome.
      {{0, "scenario", {{"index", 5}, {"action", "desktop"}, {"detail", {{"close", "Editor"}}}}}, "", false},
      {{0, "closeWindow", {{"window", "Editor"}, {"ok", false}}},
       "The operator closes the window \u201CEditor\u201D: no such window is open",
       false},
  };
  for (const auto& c : cases) {
    const EventWords words = WordsOf(c.event, options);
    EXPECT_EQ(words.text, c.words) << c.event.ev << " " << c.event.fields.dump();
    EXPECT_EQ(words.problem, c.problem) << c.words;
  }
  // 3723456 ms is 3600000 + 120000 + 3456. Minutes and seconds are padded to two digits only
  // behind a larger unit, so 1600 ms reads 1.600 s.
  EXPECT_EQ(Seconds(3723456), "1 h 02 min 03.456 s");
  EXPECT_EQ(Seconds(61000), "1 min 01.000 s");
  EXPECT_EQ(Seconds(1600), "1.600 s");
}

// The pixels of a PNG, 0xAARRGGBB a pixel.
struct Pixels {
  int width = 0, height = 0;
  // Row by row from the top: pixel (x, y) is argb[y * width + x].
  std::vector<std::uint32_t> argb;
};
// Paints the picture over white into an ARGB32 surface of its own, so that all pixels come out
// opaque and in one layout whatever format the PNG has. A file that cannot be read gives size 0
// and no pixels, which SameShare scores as 0.
Pixels ReadPng(const std::filesystem::path& file) {
  Pixels p;
  cairo_surface_t* s = cairo_image_surface_create_from_png(file.string().c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                                      cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(rgb);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo has to finish its drawing before the pixel memory is read directly.
    cairo_surface_flush(rgb);
    p.width = cairo_image_surface_get_width(rgb);
    p.height = cairo_image_surface_get_height(rgb);
    // A row in memory may be longer than its pixels, so rows are found by the stride and not by
    // the width.
    const int stride = cairo_image_surface_get_stride(rgb);
    const unsigned char* data = cairo_image_surface_get_data(rgb);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) p.argb.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
    cairo_surface_destroy(rgb);
  }
  // Needed on both paths: cairo returns a surface object for an unreadable file too.
  cairo_surface_destroy(s);
  return p;
}

// The share of pixels of `drawn` each of whose channels lies within the range that channel takes around the
// same pixel of `picture` (its 3 × 3 neighbours), give or take 24: a renderer that smooths a picture's
// edges still matches it, a panel with other text or other symbols does not.
double SameShare(const Pixels& drawn, const Pixels& picture) {
  // Pictures of different size are not compared in part. The check for an empty one also keeps the
  // division at the end from dividing by zero.
  if (drawn.width != picture.width || drawn.height != picture.height || drawn.argb.empty()) return 0;
  std::size_t same = 0;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x) {
      bool near = true;
      // Shifts 0, 8 and 16 are blue, green and red; alpha is left out, as ReadPng makes it opaque
      // throughout. One channel out of range settles the pixel.
      for (int shift = 0; shift < 24 && near; shift += 8) {
        int low = 255, high = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            // Clamped, so a pixel at the border meets its own row or column again instead of
            // reading outside the picture.
            const int nx = std::clamp(x + dx, 0, picture.width - 1), ny = std::clamp(y + dy, 0, picture.height - 1);
            const int c =
                static_cast<int>((picture.argb[static_cast<std::size_t>(ny * picture.width + nx)] >> shift) & 0xFF);
            low = std::min(low, c);
            high = std::max(high, c);
          }
        const int c = static_cast<int>((drawn.argb[static_cast<std::size_t>(y * drawn.width + x)] >> shift) & 0xFF);
        // With neighbours between 100 and 140, a value from 76 to 164 counts as near.
        near = c >= low - 24 && c <= high + 24;
      }
      same += near;
    }
  return static_cast<double>(same) / static_cast<double>(drawn.argb.size());
}

TEST(Report, ThePdfPagesHoldThePanelsOwnPixels) {
  if (std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no pdftoppm (scripts/setup installs it)";
  TempFolder dir;
  const std::filesystem::path out = dir.path() / "out";
  const Scenario scenario = LoadScenario(kFaults, sim::SimText::Known);
  // The order is fixed: the output exists before the run, takes part in it through With(hooks),
  // and is committed after it. The placements are read once Commit has succeeded.
  RunOutput output(out, ReportHeaderOf(scenario, ReportWorld::Simulator));
  RunHooks hooks;
  hooks.render = [](sim::SimPanelFactory& panel, float tpp, const std::string& png, std::string* error) {
    return render::RenderPanelPng(panel, tpp, png, error);
  };
  hooks.decoder = render::GifPictureDecoder();
  hooks.measure = render::PangoTextMeasure();
  const RunResult result = RunScenario(scenario, out, output.With(hooks));
  std::string error;
  ASSERT_TRUE(output.Commit(result, &error)) << error;

  const auto& placed = output.pdfPlacements();
  ASSERT_EQ(placed.size(), result.snapshots.size()) << "every moment's panel is on a page";
  for (const PdfPlacement& p : placed) {
    // p.moment counts from 1, the vector of snapshots from 0.
    SCOPED_TRACE(result.snapshots[p.moment - 1].name);
    // At 180 dots per inch a panel pixel is a pixel of the page again.
    const auto px = [](double points) { return std::to_string(std::lround(points * 180 / 72)); };
    const std::string page = (dir.path() / ("page-" + std::to_string(p.moment))).string();
    // pdftoppm takes the cut in pixels of the chosen resolution: 72 points, an inch of the page,
    // become 180. -f and -l both name the one page, and -singlefile keeps a page number out of the
    // file's name, so the result is `page` with .png added.
    const std::string command = "pdftoppm -r 180 -f " + std::to_string(p.page) + " -l " + std::to_string(p.page) +
                                " -x " + px(p.x) + " -y " + px(p.y) + " -W " + px(p.width) + " -H " + px(p.height) +
                                " -png -singlefile '" + (out / kReportPdfName).string() + "' '" + page + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Pixels drawn = ReadPng(page + ".png");
    const Pixels picture = ReadPng(out / result.snapshots[p.moment - 1].png);
    // Stops on a picture that could not be read, whose width is 0, before it is compared.
    ASSERT_GT(picture.width, 600);
    if (p.moment == result.snapshots.size()) {
      EXPECT_LT(SameShare(drawn, picture), 0.5) << "the hidden panel is marked over its picture";
      continue;
    }
    // Both bounds are needed: the second shows that the measure can tell panels apart. The other
    // picture is the sixth for moments 1 to 5 and the first from moment 6 on.
    EXPECT_GT(SameShare(drawn, picture), 0.99) << "the panel as its picture shows it";
    // Not any panel: the one of M3, another step, another text.
    EXPECT_LT(SameShare(drawn, ReadPng(out / result.snapshots[p.moment < 6 ? 5 : 0].png)), 0.95);
  }
}

}  // namespace
}  // namespace ovrelt::simtool
