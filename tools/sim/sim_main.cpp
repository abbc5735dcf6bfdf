// schrittleiste-sim: dry-runs a material change on the simulated line and desktop, and lints file areas.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "backends/render/panel_renderer.h"
#include "ovrelt_version.h"
#include "tools/sim/commands.h"
#include "tools/sim/serve_server.h"

namespace {

// A one-line progress of virtual time on a terminal, redrawn in place.
class Progress {
 public:
  // Decided once from stderr, the stream that is written: with stderr sent to a file or pipe
  // enabled_ stays false, Show returns at once, and no carriage returns or escape sequences end up
  // there.
  Progress() : enabled_(isatty(fileno(stderr)) != 0) {}
  // Goes back to the start of the line and erases it, so that what is printed next does not begin
  // behind leftover progress text. Clearing drawn_ makes a second call do nothing, and a later
  // Show may draw again.
  void Done() {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
    drawn_ = false;
  }
  void Show(std::int64_t now, std::int64_t until) {
    // The same virtual time twice in a row is dropped before the clock is read. shown_ starts at
    // -1, so a run's time 0 still counts as new.
    if (!enabled_ || now == shown_) return;
    // Redrawn at most every 50 ms of real time, and once more at the end.
    auto real = std::chrono::steady_clock::now();
    // Both halves must hold to skip a redraw: at 4000 of 5000, 10 ms after the last one, nothing
    // is drawn; at 5000 of 5000 it is, however short the wait. A skipped call leaves shown_ and
    // lastDraw_ alone, so the 50 ms count from the last line really drawn.
    if (real - lastDraw_ < std::chrono::milliseconds(50) && now < until) return;
    lastDraw_ = real;
    shown_ = now;
    // Both times come in milliseconds: 12340 of 60000 reads "12.3 s of 60.0 s". The text ends
    // without a newline, which keeps the cursor on the line that the next \r overwrites.
    std::fprintf(stderr, "\r  %.1f s of %.1f s virtual time", static_cast<double>(now) / 1000.0,
                 static_cast<double>(until) / 1000.0);
    std::fflush(stderr);
    drawn_ = true;
  }

 private:
  bool enabled_;
  bool drawn_ = false;
  std::int64_t shown_ = -1;
  std::chrono::steady_clock::time_point lastDraw_{};
};

// A bar of the panels drawn so far on a terminal, redrawn in place.
class AtlasProgress {
 public:
  AtlasProgress() : enabled_(isatty(fileno(stderr)) != 0) {}
  void Show(std::size_t done, std::size_t total) {
    // A total of 0 would divide by zero below.
    if (!enabled_ || total == 0) return;
    // Cleared at the end, before the flags are printed.
    if (done >= total) return Done();
    constexpr std::size_t kWidth = 40;
    // Multiplied before dividing, since done / total alone would be 0 in whole numbers: 7 of 20
    // gives 280 / 20 = 14 marks. done is below total here, so filled is at most 39 and the
    // unsigned kWidth - filled cannot wrap round.
    const std::size_t filled = done * kWidth / total;
    // The two temporary strings live until the whole call has ended, so their c_str() pointers
    // hold while fprintf reads them.
    std::fprintf(stderr, "\r  [%s%s] %zu of %zu panels", std::string(filled, '#').c_str(),
                 std::string(kWidth - filled, ' ').c_str(), done, total);
    std::fflush(stderr);
    drawn_ = true;
  }
  // Reached from Show when the last panel is done and again from main after the command. The
  // second call finds drawn_ false and writes nothing; it matters when the drawing ended short of
  // the total and left the bar standing.
  void Done() {
    if (drawn_) std::fprintf(stderr, "\r\033[K");
    drawn_ = false;
  }

 private:
  bool enabled_;
  bool drawn_ = false;
};

}  // namespace

// Declares the four subcommands with the variables their options fill, parses, loads a font file
// if one is named, then runs the one command chosen and returns its exit code. Bad arguments and
// an unusable font file end with kExitBadInput before a command starts; an exception out of a
// command ends with kExitProblems.
int main(int argc, char** argv) {
  using namespace ovrelt;
  // A write beyond a file-size limit (ulimit -f) fails instead of killing the process: the output that
  // cannot be written is reported, as on a full disk, and its temporary files are removed.
  std::signal(SIGXFSZ, SIG_IGN);
  CLI::App app{
      "Plays a material change on a simulated line and desktop and shows what the step display does and\n"
      "shows; lints a file area before commissioning."};
  app.name("schrittleiste-sim");
  // Exactly one subcommand, or the parse fails. The dispatch at the end relies on this: what is
  // not check, atlas or serve must be run.
  app.require_subcommand(1);
  app.set_version_flag("--version", "schrittleiste-sim " OVRELT_VERSION);

  // The options are bound to these variables by reference and write to them during the parse, so
  // they must stay in scope until then. A string still empty afterwards means that its option was
  // not given.
  std::string scenarioFile, outDir, fileArea, checkScenario, textMetric = "font", fontFile;
  const std::string fontFileHelp =
      "the panel font's file (.ttf, .otf): text is drawn and measured in it instead of the installed "
      "font that fontconfig finds for \"Lucida Sans Unicode\"";
  CLI::App* run = app.add_subcommand("run", "play a scenario on virtual time: trace, snapshot pictures, storyboard");
  run->add_option("SCENARIO", scenarioFile, "the scenario, a JSON file")->required();
  run->add_option("--out", outDir, "output folder (default: out/<scenario file name without .json>)");
  // Any other word is refused during the parse, so the later comparison with "font" can take
  // everything else for "fixed".
  run->add_option("--text-metric", textMetric,
                  "font: the panel font, as drawn (default); fixed: 0.6 of the font size a character, the same "
                  "on every machine")
      ->check(CLI::IsMember({"font", "fixed"}));
  // run, serve and atlas fill the same fontFile, which cannot clash as only one of them is parsed.
  // check has no such option, so for it the string stays empty and no font is loaded.
  run->add_option("--font-file", fontFile, fontFileHelp + " (with --text-metric fixed, only drawn)");
  run->footer(
      "Writes DIR/trace.jsonl (one JSON event per line, each run of idle ticks folded into one idle\n"
      "line), DIR/<nn>-<name>.png for each snapshot, DIR/index.html, the dry run's report (its outcome,\n"
      "problems first, a timeline, and each snapshot with what happened before it), and DIR/report.pdf, the\n"
      "same report on A4 pages, and ends with a one-line summary. Exit 0 when all was written, 1 when some\n"
      "output could not be or the end found the control inside a call that did not return within the\n"
      "scenario's endWaitMs, 2 for bad arguments or a bad scenario (then nothing is written).");

  bool checkVariables = false;
  CLI::App* check =
      app.add_subcommand("check", "lint a file area: definitions, pictures and their slots, process variables, texts");
  check->add_option("FILEAREA", fileArea, "the file area's folder")->required();
  check->add_option("--scenario", checkScenario,
                    "a scenario whose machines, steps, variables and language are checked too");
  check->add_flag("--variables", checkVariables,
                  "first list the process variables the control reads and writes for the line, with --scenario "
                  "marking those it does not give");
  check->footer(
      "Checks what the control will read, as it reads it:\n"
      "- MaterialChange/MaterialChange.dat: every section, key and value; a number or Boolean it reads otherwise\n"
      "  than written; a key a function needs for what its other keys ask (WindowName for a program, PosLeft,\n"
      "  PosTop, PosWidth and PosHeight for PosMode 1 and 2, EndWindowName and EndTime where EndWhenExitWindow\n"
      "  is TRUE), each with what the control does without it; the known key an unknown one probably meant.\n"
      "- every picture the panel can ask for at 800, 1024 and 1280 pixels and at the scenario's width: that it\n"
      "  is there and loads, that it fits its slot on the panel (or is cut, with its size and the slot's) and\n"
      "  does not leave the slot looking empty.\n"
      "- the files under Texts/.\n"
      "With --scenario also what its machines and steps need: the line parameters, the five cyclic values and\n"
      "the acknowledgement word of each machine its steps visit, wherever the scenario does not give them by\n"
      "the time the control reads them (with what the control then does), the machine symbols, and the text\n"
      "of each step it visits, in its language.\n"
      "Left to atlas: whether each step's text fits the panel's two lines, in every language and at every\n"
      "width, and how each panel looks.\n"
      "One line per problem, \"file:line: message\", sorted by file and line. Exit 0 when clean, 1 with\n"
      "problems, 2 for bad arguments or a bad scenario.");

  // The loopback address as default: unless --listen says otherwise, the page can be reached from
  // this machine only.
  std::string serveArea, serveScenario, serveOut, listen = "127.0.0.1";
  int port = 0;
  CLI::App* serve = app.add_subcommand("serve", "try things on a live page: play the line, the host and the operator");
  serve->add_option("AREA", serveArea, "the file area's folder")->required();
  serve->add_option("--scenario", serveScenario, "a scenario to start from (its variables, desktop and events)");
  serve->add_option("--port", port, "the port (default: a free one)")->check(CLI::Range(0, 65535));
  serve->add_option("--listen", listen, "the address to listen on (default 127.0.0.1)");
  serve->add_option("--font-file", fontFile, fontFileHelp);
  serve->add_option("--out", serveOut,
                    "output folder for snapshots, saved scenarios and the session's trace.jsonl (default: out/serve)");
  // The limits are put in from the constants, so the help follows when they change. The minutes
  // are a whole-number division: a limit of 90000 ms would read as 1.
  serve->footer(
      "Prints one line, \"serving http://ADDRESS:PORT/?token=...\", and serves the page until Ctrl-C. Every\n"
      "request needs the token of this start. Save writes what was done as a scenario in the output folder;\n"
      "schrittleiste-sim run plays it back to the same trace. The page's end (or Ctrl-C, or SIGTERM) ends the\n"
      "session as a container ends: the control terminates and the whole trace is written to trace.jsonl in\n"
      "the output folder, as run writes it; a stop while the control is inside a call ends the session there\n"
      "(exit 1), and a second stop cuts the container's end short. The page lists the newest " +
      std::to_string(simtool::kServeTraceLines) +
      " trace lines and\ncounts the earlier ones; one request plays at most " +
      std::to_string(simtool::kLongestAdvanceMs / 60000) + " minutes of virtual time.");

  // Most atlas options write straight into this struct, and a field whose option is absent keeps
  // the default the struct gives it. The area and the output folder are taken as strings and
  // copied in once atlas is known to be the command.
  simtool::AtlasOptions atlasOptions;
  std::string atlasArea, atlasOut;
  CLI::App* atlas = app.add_subcommand(
      "atlas", "every step's panel in every language at every screen width, what does not fit flagged");
  atlas->add_option("AREA", atlasArea, "the file area's folder")->required();
  atlas->add_option("--scenario", atlasOptions.scenarioFile,
                    "a scenario whose line parameters (machines, designations, screen) the panels start from");
  // The delimiter splits one argument into several entries: "de,en" gives two languages.
  atlas
      ->add_option("--languages", atlasOptions.languages,
                   "the languages, as Texts/<language>.json names them (default: every file there)")
      ->delimiter(',');
  atlas
      ->add_option("--resolutions", atlasOptions.resolutions,
                   "screen widths from 800 to 1280 (default: 800,1024,1280)")
      ->delimiter(',');
  atlas->add_option("--machines", atlasOptions.machines,
                    "the designations of machines 1 to 5 (default: the scenario's, else those the text keys name)")
      ->delimiter(',');
  atlas->add_option("--out", atlasOut, "output folder")->required();
  atlas->add_option("--font-file", fontFile, fontFileHelp);
  // 0 is refused here, so one job per core is had by leaving the option out, not by passing 0.
  atlas->add_option("--jobs", atlasOptions.jobs, "panels drawn at once (default: one per core)")
      ->check(CLI::Range(1, 1024));
  atlas
      ->add_option("--most-panels", atlasOptions.mostPanels,
                   "the most panels it draws; more are refused before any is drawn (default: " +
                       std::to_string(simtool::kDefaultMostPanels) + ")")
      ->check(CLI::PositiveNumber);
  atlas->footer(
      "For each step of each machine (the keys @MaterialChange.<designation>.<step> of any language file),\n"
      "each language and each width, draws the panel as the control shows it with that step active, the\n"
      "hand symbol shown, the OK key offered and, where the definitions file has a function for the\n"
      "machine (its first section), the function key. Writes DIR/panels/<machine>/<step>-<language>-<width>.png\n"
      "and DIR/index.html, the list of the flags, then one table of the panels with the flags beside each:\n"
      "a step text that needs more than the two lines (and where the panel cuts it), a text missing in one\n"
      "language but present in another, a text that is its own key, a picture check finds missing or\n"
      "unreadable, an error the control reports. Prints each distinct flag once, after the languages and\n"
      "widths where it stands, and a summary line; first, on the error stream, how many panels it draws,\n"
      "and on a terminal a progress bar.\n"
      "Exit 0 when nothing is flagged, 1 when something is (or a picture could not be written), 2 for bad\n"
      "arguments or bad input, or more panels than --most-panels (then nothing is written).");

  // Runs before the parser so that a mistyped command such as "rnu" is answered with the four
  // valid names. A first argument starting with '-' is left to the parser, for --help and
  // --version. A new subcommand must be added to this condition too, or it is refused here.
  if (argc > 1 && argv[1][0] != '-' && std::strcmp(argv[1], "run") != 0 && std::strcmp(argv[1], "check") != 0 &&
      std::strcmp(argv[1], "serve") != 0 && std::strcmp(argv[1], "atlas") != 0) {
    std::cerr << "schrittleiste-sim: unknown command '" << argv[1] << "' (run, check, serve or atlas; see --help)\n";
    return simtool::kExitBadInput;
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports help and version as exceptions with exit code 0; app.exit prints their text
    // and returns that 0. Real errors skip it, so that they give one line and this tool's own exit
    // code instead of the library's.
    if (e.get_exit_code() == 0) return app.exit(e);  // --help, --version
    std::cerr << "schrittleiste-sim: " << e.what() << " (see schrittleiste-sim --help)\n";
    return simtool::kExitBadInput;
  }

  std::string fontError;
  // Done before the dispatch, so the font is in place before a command draws or measures any text.
  // Without --font-file the first test fails and the call is not made.
  if (!fontFile.empty() && !render::UsePanelFontFile(fontFile, &fontError)) {
    std::cerr << "schrittleiste-sim: --font-file: " << fontError << "\n";
    return simtool::kExitBadInput;
  }
  try {
    // A subcommand tests true when it was given on the command line.
    if (*check) return simtool::CheckCommand(fileArea, checkScenario, std::cout, std::cerr, checkVariables);
    if (*atlas) {
      AtlasProgress bar;
      atlasOptions.fileArea = atlasArea;
      atlasOptions.outDir = atlasOut;
      // The callback holds a reference to bar, which ends with this block while atlasOptions lives
      // on. That holds because the block returns from main and the options are not used again.
      atlasOptions.progress = [&bar](std::size_t done, std::size_t total) { bar.Show(done, total); };
      // Goes to stderr whether or not it is a terminal, unlike the bar, and keeps stdout for the
      // command's own output.
      atlasOptions.planned = [](std::size_t panels, const std::string& count) {
        std::fprintf(stderr, "atlas: %zu %s to draw, %s\n", panels, panels == 1 ? "panel" : "panels", count.c_str());
      };
      // The code is kept in a variable so that the bar can be cleared between the command's end
      // and the return.
      const int exit = simtool::AtlasCommand(atlasOptions, std::cout, std::cerr);
      bar.Done();
      return exit;
    }
    // Declared before hooks, whose callbacks refer to it: locals are destroyed in reverse order,
    // so it outlives them.
    Progress progress;
    simtool::RunHooks hooks;
    hooks.render = [](sim::SimPanelFactory& panel, float twipsPerPixel, const std::string& png, std::string* error) {
      return render::RenderPanelPng(panel, twipsPerPixel, png, error);
    };
    hooks.decoder = render::GifPictureDecoder();
    // serve has no --text-metric, so there textMetric is still "font" and it measures with the
    // panel font as well. With "fixed" the hook keeps the value RunHooks starts with.
    if (textMetric == "font") hooks.measure = render::PangoTextMeasure();
    hooks.progress = [&progress](std::int64_t now, std::int64_t until) { progress.Show(now, until); };
    hooks.progressDone = [&progress] { progress.Done(); };
    if (*serve) {
      // serve shares the drawing, decoding and measuring hooks with run, but both progress
      // callbacks are taken out again, so no progress line is drawn on its terminal.
      hooks.progress = nullptr;
      hooks.progressDone = nullptr;
      return simtool::ServeCommand(serveArea, serveScenario, serveOut, listen, port, hooks, std::cout, std::cerr);
    }
    return simtool::RunCommand(scenarioFile, outDir, hooks, std::cout, std::cerr);
  } catch (const std::exception& e) {
    // Our own failure, not the scenario's: still one line, never a crash.
    std::cerr << "schrittleiste-sim: " << e.what() << "\n";
    return simtool::kExitProblems;
  }
}
