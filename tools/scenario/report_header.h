#pragma once
// The dry run report's header, as an acceptance protocol opens: which scenario on which file area, played
// by which tool on which control, and when.
#include <string>

#include "tools/scenario/scenario.h"

namespace ovrelt::simtool {

enum class ReportWorld { Simulator, Winhost };

struct ReportHeader {
  std::string title;         // the scenario's name: its file name without .json
  std::string scenarioFile;  // its file name, without the folder it was named in
  std::string fileArea;      // as the scenario names it
  std::string language;
  std::string screen;   // "1280 × 1024 pixels, 15 twips a pixel"
  std::string control;  // the control's version and where it ran
  std::string tool;     // the program that played the scenario, with its version
  std::string when;     // the time of the run, UTC
  bool pdf = false;     // report.pdf is written beside the page
  std::string noPdf;    // otherwise why not, in words
};

ReportHeader ReportHeaderOf(const Scenario& scenario, ReportWorld world);

// The report's PDF, beside index.html.
inline constexpr char kReportPdfName[] = "report.pdf";

// Now, as the header gives the time: "2025-01-05 04:33:12 UTC".
std::string NowUtc();

}  // namespace ovrelt::simtool
