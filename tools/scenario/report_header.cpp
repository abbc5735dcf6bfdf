// The dry run report's header from the scenario and the world that played it.
#include "tools/scenario/report_header.h"

#include <cstdio>
#include <ctime>
#include <filesystem>

#include "ovrelt_version.h"

namespace ovrelt::simtool {

// Builds the head of a dry run report from the scenario's fields, the clock and fixed wording for
// the world that played it. ReportHeaderOf fills the common fields first, then branches on the
// world, which decides the control, the tool and whether pdf is set or noPdf says why not. The
// time is that of the call, not one stored in the scenario.
std::string NowUtc() {
  const std::time_t now = std::time(nullptr);
  // gmtime's buffer is shared; the report is made on one thread.
  const std::tm* utc = std::gmtime(&now);
  // Starts empty, so a failed gmtime gives "" instead of stray bytes. The 23 characters of a usual
  // date fit easily.
  char text[40] = "";
  if (utc) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", utc);
  return text;
}

ReportHeader ReportHeaderOf(const Scenario& scenario, ReportWorld world) {
  ReportHeader h;
  const std::filesystem::path file(scenario.file);
  h.title = file.stem().string();
  h.scenarioFile = file.filename().string();
  // Normalised as text, without touching the disk: "a/./b/" becomes "a/b/", and the loop below
  // drops the last slash but leaves a lone "/".
  h.fileArea = std::filesystem::path(scenario.fileAreaAsWritten).lexically_normal().generic_string();
  while (h.fileArea.size() > 1 && h.fileArea.back() == '/') h.fileArea.pop_back();
  h.language = scenario.language;
  char screen[96];
  std::snprintf(screen, sizeof screen, "%ld \u00D7 %ld pixels, %g twips a pixel",
                static_cast<long>(scenario.screen.widthPixels), static_cast<long>(scenario.screen.heightPixels),
                static_cast<double>(scenario.screen.twipsPerPixel));
  h.screen = screen;
  h.when = NowUtc();
  if (world == ReportWorld::Simulator) {
    h.control =
        std::string("OvreltSchrittleiste ") + OVRELT_VERSION + ", its own code on the simulated line and desktop";
    h.tool = std::string("schrittleiste-sim ") + OVRELT_VERSION;
    h.pdf = true;
  } else {
    h.control = std::string("OvreltSchrittleiste ") + OVRELT_VERSION + ", the real control in a Windows host";
    h.tool = std::string("schrittleiste-winhost ") + OVRELT_VERSION;
    h.noPdf =
        "schrittleiste-winhost writes this page only (it has no PDF writer): print it, or play the scenario "
        "with schrittleiste-sim run for a PDF";
  }
  return h;
}

}  // namespace ovrelt::simtool
