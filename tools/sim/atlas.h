#pragma once
// The line's atlas: every step the language files name, in every language, at every screen width, drawn
// by a simulated control with that step active and its keys offered, with what does not fit flagged.
// Each panel has a world and a control of its own; panels are drawn in parallel, one world per thread.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "src/platform/vb_types.h"
#include "tools/scenario/scenario.h"

namespace ovrelt::simtool {

// The panels an atlas draws unless told it may draw more: a line's whole atlas has a few thousand, and each
// panel costs a picture file and a row of the page.
inline constexpr std::size_t kDefaultMostPanels = 10000;

struct AtlasOptions {
  std::filesystem::path fileArea;
  std::string scenarioFile;            // "": no scenario
  std::vector<std::string> languages;  // empty: every Texts/<language>.json
  std::vector<long> resolutions;       // empty: 800, 1024 and 1280
  std::vector<std::string> machines;   // empty: the scenario's, else the designations the texts name
  std::filesystem::path outDir;
  unsigned jobs = 0;                            // 0: one thread per core; never more than the cores
  std::size_t mostPanels = kDefaultMostPanels;  // more are refused before anything is drawn or written
  // Called once the panels are counted, before the first is drawn; `count` says of what ("67 steps in 5
  // languages at 3 widths").
  std::function<void(std::size_t panels, const std::string& count)> planned;
  // Called on the calling thread, about ten times a second and once at the end.
  std::function<void(std::size_t done, std::size_t total)> progress;
  // Starts a drawing thread (a test makes one fail); null: std::thread.
  std::function<std::thread(std::function<void()>)> startThread;
};

// What a person preparing the line should look at. `file` is relative to the file area ('/'-separated).
struct AtlasFlag {
  std::string kind;  // "overflow", "missing-text", "key-only", "picture", "report"
  std::string file;
  std::string key;      // the text key, or what the picture is for
  std::string message;  // without file and key
};

// "file: key: message" (a picture's without the key), safe for a terminal.
std::string FormatFlag(const AtlasFlag& flag);

struct AtlasStep {
  long machine = 0;  // 1 to 5
  std::string designation;
  int step = 0;
  int function = 0;  // the function the function key offers, 0: none
  std::string key;   // "@MaterialChange.<designation>.<step>"
};

struct AtlasCell {
  std::string png;  // relative to the output folder; "" when none was written
  std::string error;
  std::vector<AtlasFlag> flags;
};

struct Atlas {
  std::vector<AtlasStep> steps;
  std::vector<std::string> languages;
  std::vector<Integer> resolutions;
  // Cells by step, then language, then resolution.
  std::vector<AtlasCell> cells;
  // Findings at a width that no panel shows (a step-kind symbol the panels do not use), by resolution.
  std::vector<std::vector<AtlasFlag>> resolutionFlags;
  std::size_t writeFailures = 0;

  AtlasCell& cell(std::size_t step, std::size_t language, std::size_t resolution) {
    return cells[(step * languages.size() + language) * resolutions.size() + resolution];
  }
  std::size_t flagCount() const;
};

// Reads the inputs (InputError with the one-line message of bad input), then draws, flags and writes every
// panel and DIR/index.html (OutputError when the folder cannot be made; a picture that cannot be written
// is counted in writeFailures and named in its cell's error).
Atlas MakeAtlas(const AtlasOptions& options);

// One distinct flag and where it stands: the panels that carry it (indexes into Atlas::cells, in order), or
// for a flag no panel shows, its widths (indexes into Atlas::resolutions).
struct AtlasFlagGroup {
  std::string kind;
  std::string text;  // FormatFlag
  std::vector<std::size_t> cells;
  std::vector<std::size_t> resolutions;
};
// Every distinct flag once, the panels' in the order of the cells, then those of no panel.
std::vector<AtlasFlagGroup> GroupFlags(const Atlas& atlas);
// The languages and widths of a flag: "de at 800 pixels", "de and en at 800 and 1024 pixels",
// "de at 800 pixels, en at 1280 pixels", "at 1024 pixels, on no panel".
std::string FlagPlace(const Atlas& atlas, const AtlasFlagGroup& group);
// The terminal's line of a flag: its place, then the flag; safe for a terminal.
std::string FlagLine(const Atlas& atlas, const AtlasFlagGroup& group);

// index.html: a list of the flags first, each linking to its panels, then the table of panels.
std::string AtlasHtml(const Atlas& atlas, const std::string& title);

}  // namespace ovrelt::simtool
