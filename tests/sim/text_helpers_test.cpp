// Long input in the lines the commands print: a name, key or value of 100,000 characters is quoted short.
#include "tools/sim/text_helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "src/platform/utf8.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

using testing::TempFolder;
using testing::WriteFile;

// Far beyond the longest line, so input quoted whole anywhere in a line breaks the limit.
constexpr std::size_t kLong = 100000;
// Counted in characters, not bytes: a line of two-byte letters may take 800 bytes.
constexpr std::size_t kLongestLine = 400;
// One character in three bytes of UTF-8, which is why lengths below add 1 for it.
const std::string kEllipsis = "\xE2\x80\xA6";

// Counts UTF-8 characters and fails the running test where none can be decoded. It then steps on
// by one byte, because a length of 0 would keep the loop at the same place for good.
std::size_t Characters(const std::string& text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) {
    const std::size_t length = utf8::DecodeAt(text, i).length;
    EXPECT_GT(length, 0u) << "a character cut at " << i;
    i += std::max<std::size_t>(1, length);
  }
  return n;
}

TEST(Shortened, KeepsShortLinesAndCutsLongInputAtItsCharacters) {
  const std::string words = "a line of plain words";
  EXPECT_EQ(Shortened(words), words);
  const std::string full(kLongestLine, 'x');
  EXPECT_EQ(Shortened(full), full) << "a line of the longest length is whole";

  const std::string name(kLong, 'N');
  // The quotes belong to the run without blanks: the quote and 49 N make its first 50 characters,
  // 19 N and the closing quote its last 20.
  EXPECT_EQ(Shortened("--machines: '" + name + "' is named twice"),
            "--machines: '" + std::string(49, 'N') + kEllipsis + std::string(19, 'N') + "' is named twice");

  // Input with blanks: the line keeps its start and its end.
  std::string spaced;
  while (spaced.size() < kLong) spaced += "ab ";
  const std::string cut = Shortened("start " + spaced + " end");
  // No single word is long here, so the line itself is cut: 300 characters of its start, 3 for the
  // gap and 80 of its end, 383 in all.
  EXPECT_EQ(Characters(cut), 300u + 3 + 80);
  EXPECT_EQ(cut.rfind("start ab ab", 0), 0u);
  // The filling ends with a blank and " end" begins with one, hence two blanks.
  EXPECT_EQ(cut.substr(cut.size() - 7), "ab  end");

  // Two-byte characters are never split, in a run or in the line.
  std::string umlauts;
  for (std::size_t i = 0; i < kLong; ++i) umlauts += "\xC3\xA4";
  // 200,000 bytes without a blank become 71 characters. Limits counted in bytes would give another
  // number.
  EXPECT_EQ(Characters(Shortened(umlauts)), 50u + 1 + 20);
  std::string umlautWords;
  while (umlautWords.size() < kLong) umlautWords += "\xC3\xA4\xC3\xA4 ";
  EXPECT_EQ(Characters(Shortened(umlautWords)), 300u + 3 + 80);
}

// Each command's line about a long input is short and still names the input by its start.
TEST(Shortened, EveryCommandQuotesALongInputShort) {
  TempFolder dir;
  const std::filesystem::path area = dir.path() / "area";
  testing::WriteAllPictures(area, {"M1"});
  WriteFile(area / "Texts" / "en.json", R"({"@MaterialChange.M1.1": "Heat up"})");
  const std::string designation(kLong, 'D'), key(kLong, 'K');
  // `variables` continues an object that already has an entry, so it starts with a comma or is
  // empty. Each call overwrites the same s.json, so a command must get its scenario just before it
  // runs.
  auto scenario = [&](const std::string& variables, const std::string& events) {
    const std::filesystem::path file = dir.path() / "s.json";
    WriteFile(file, R"({"fileArea": "area", "variables": {"parameter<.maschinenanzahl>": 1)" + variables +
                        R"(}, "events": [)" + events + "]}");
    return file.string();
  };
  const std::string longName = R"(, "parameter<.maschinenbez_1>": ")" + designation + "\"";
  struct Case {
    const char* what;
    std::function<int(std::ostream& out, std::ostream& err)> command;
    std::string quoted;  // what the line shows of the input
  };
  const std::vector<Case> cases = {
      {"run, a key of the scenario",
       [&](std::ostream& out, std::ostream& err) {
         // "events[0]." takes 10 of the 50 characters kept at the start of a run, which leaves 40
         // for the key.
         return RunCommand(scenario("", R"({"at": 0, ")" + key + R"(": 1})"), (dir.path() / "out").string(), {},
                           out, err);
       },
       "events[0]." + std::string(40, 'K') + kEllipsis},
      {"check, the pictures of a designation",
       [&](std::ostream& out, std::ostream& err) {
         // "Standard/MachineSymbol_" takes 23 of the 50, which leaves 27 for the designation.
         return CheckCommand(area.string(), scenario(longName, ""), out, err);
       },
       "Standard/MachineSymbol_" + std::string(27, 'D') + kEllipsis},
      {"atlas, a designation of --machines",
       [&](std::ostream& out, std::ostream& err) {
         // Here a blank stands before the designation, so it is a run of its own and shows 50
         // characters.
         AtlasOptions o;
         o.fileArea = area;
         o.outDir = dir.path() / "atlas";
         o.machines = {designation};
         return AtlasCommand(o, out, err);
       },
       "the machines " + std::string(50, 'D') + kEllipsis},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // The long input must make each command fail, since it is the failure's line that quotes it.
    EXPECT_NE(c.command(out, err), kExitOk) << c.what;
    const std::string all = out.str() + err.str();
    EXPECT_NE(all.find(c.quoted), std::string::npos) << c.what << ": " << all.substr(0, 300);
    std::istringstream lines(all);
    // Holds for each line of both streams, not only for the one that quotes the input.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(Characters(line), kLongestLine) << c.what;
  }
}

}  // namespace
}  // namespace ovrelt::simtool
