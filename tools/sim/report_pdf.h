#pragma once
// report.pdf: the dry run's report as A4 pages, written with cairo's PDF surface. The panels are drawn
// from the display lists the snapshot pictures were drawn from, so the PDF shows exactly the report's
// pictures; the header, the summary, the timeline and the moments read as on the page.
#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "backends/panel/panel_painter.h"
#include "tools/scenario/report_header.h"
#include "tools/scenario/output_folder.h"
#include "tools/scenario/report_moment.h"
#include "tools/scenario/run_digest.h"
#include "tools/scenario/run_result.h"

namespace ovrelt::simtool {

// A snapshot's panel as it was drawn.
struct PdfPanel {
  panel::DisplayList list;
  float twipsPerPixel = 15;
};

// Points per panel pixel: at 180 dots per inch a panel pixel is a pixel again.
inline constexpr double kPdfPanelScale = 72.0 / 180.0;

// Where a moment's panel lies: its page (from 1) and its rectangle in points from the page's top left.
struct PdfPlacement {
  std::size_t moment = 0;
  int page = 0;
  double x = 0, y = 0, width = 0, height = 0;
};

struct ReportPdfInput {
  const ReportHeader* header = nullptr;
  const RunResult* result = nullptr;
  const RunDigest* digest = nullptr;
  const std::vector<ReportMoment>* moments = nullptr;
  const std::map<std::size_t, PdfPanel>* panels = nullptr;  // by the moment's number
};

// Writes the PDF whole as `name` in `folder`, through a temporary file (WriteWholeFile). False with a reason.
bool WriteReportPdf(const OutputFolder& folder, const std::string& name, const ReportPdfInput& input,
                    std::vector<PdfPlacement>* placements, std::string* error);

}  // namespace ovrelt::simtool
