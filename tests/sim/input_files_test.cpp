// Files of a file area or a scenario that are no ordinary input: each refused by name, in bounded time.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sstream>

#include "backends/render/gif_image.h"
#include "backends/sim/sim_os.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"

namespace ovrelt::simtool {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteFile;

// Each way a Texts file can be no text file to read; a FIFO or a device must not even be opened for reading.
struct BadTexts {
  const char* name;
  // mkfifo and symlinks need the parent folder to exist already, so both tests create Texts before
  // calling this.
  void (*make)(const fs::path& file);
  const char* message;  // after "Texts/en.json"
};
// Links are judged by what they lead to, hence the messages about a device and a missing file.
// 1e400 exceeds the largest double, about 1.8e308, and the byte E9 opens a multi-byte UTF-8
// character that the closing quote cuts off. The position in the table also names the file in the
// check test: entry 0 becomes l0.json.
const BadTexts kBadTexts[] = {
    {"FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
     ": is a FIFO, not a regular file"},
    {"link to a device", [](const fs::path& f) { fs::create_symlink("/dev/zero", f); },
     ": is a character device, not a regular file"},
    {"directory", [](const fs::path& f) { fs::create_directories(f); }, ": is a directory, not a regular file"},
    {"dangling link", [](const fs::path& f) { fs::create_symlink(f.parent_path() / "gone.json", f); },
     ": no such file"},
    {"over the cap", [](const fs::path& f) {
       // The file has to exist before it can be resized; the new size is one byte over the limit.
       WriteFile(f, "{}");
       fs::resize_file(f, (16u << 20) + 1);  // sparse: costs nothing to make
     }, ": larger than the 16 MiB such a file may have; not read"},
    {"a number beyond double", [](const fs::path& f) { WriteFile(f, R"({"@k": "a", "@n": 1e400})"); },
     ": [\"@n\"]: number overflow parsing '1e400'"},
    {"too deep", [](const fs::path& f) { WriteFile(f, R"({"@k": )" + std::string(5000, '[') + "}"); },
     ": [\"@k\"][0][0]"},
    {"ill-formed UTF-8", [](const fs::path& f) { WriteFile(f, "{\"@k\": \"caf\xE9\"}"); },
     ":1: invalid JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte"},
};

TEST(InputFiles, ARunRefusesATextsFileThatIsNoRegularFileOrTooLargeOrBadJsonByName) {
  for (const auto& c : kBadTexts) {
    TempFolder dir;
    fs::create_directories(dir.path() / "area" / "Texts");
    c.make(dir.path() / "area" / "Texts" / "en.json");
    WriteFile(dir.path() / "s.json", R"({"fileArea": "area"})");
    std::ostringstream out, err;
    EXPECT_EQ(RunCommand((dir.path() / "s.json").string(), (dir.path() / "out").string(), {}, out, err),
              kExitBadInput)
        << c.name;
    EXPECT_EQ(err.str().rfind(std::string("Texts/en.json") + c.message, 0), 0u) << c.name << ": " << err.str();
    // The texts are refused before the run creates its output folder, so a refused run leaves none
    // behind.
    EXPECT_FALSE(fs::exists(dir.path() / "out")) << c.name;
  }
}

TEST(InputFiles, CheckListsEachBadTextsFileAndGoesOnWithTheRest) {
  TempFolder dir;
  fs::create_directories(dir.path() / "area" / "Texts");
  // The bad files lie side by side in one folder, so the listing also shows that none of them ends
  // the check for the others.
  for (std::size_t i = 0; i < std::size(kBadTexts); ++i)
    kBadTexts[i].make(dir.path() / "area" / "Texts" / ("l" + std::to_string(i) + ".json"));
  std::ostringstream out, err;
  // The same files that end a run as bad input are findings for check: the exit code for problems,
  // the list on out and nothing on err.
  EXPECT_EQ(CheckCommand((dir.path() / "area").string(), "", out, err), kExitProblems);
  const std::string listed = out.str();
  for (std::size_t i = 0; i < std::size(kBadTexts); ++i)
    EXPECT_NE(listed.find("Texts/l" + std::to_string(i) + ".json" + kBadTexts[i].message), std::string::npos)
        << kBadTexts[i].name << "\n"
        << listed;
  // The rest of the file area was still checked.
  EXPECT_NE(listed.find("MaterialChange/MaterialChange.dat: missing"), std::string::npos) << listed;
  EXPECT_EQ(err.str(), "");
}

TEST(InputFiles, AScenarioThatIsNoRegularFileIsRefusedWithoutBeingOpened) {
  TempFolder dir;
  // Nothing ever writes to this FIFO, so an ordinary open for reading would block and the test
  // would never end.
  ASSERT_EQ(::mkfifo((dir.path() / "s.json").c_str(), 0600), 0);
  std::ostringstream out, err;
  EXPECT_EQ(RunCommand((dir.path() / "s.json").string(), (dir.path() / "out").string(), {}, out, err), kExitBadInput);
  EXPECT_EQ(err.str(), (dir.path() / "s.json").string() + ": is a FIFO, not a regular file\n");
}

TEST(InputFiles, APictureThatIsAFifoIsNoPictureAndDoesNotBlock) {
  TempFolder dir;
  const fs::path fifo = dir.path() / "OK_1280.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string error;
  EXPECT_FALSE(render::DecodeGifFile(fifo.string(), &error));
  EXPECT_EQ(error, "not a regular file");
  EXPECT_FALSE(sim::GifHeaderDecoder(fifo.string()));
  // The same string is used again, so the earlier message has to be replaced, not added to.
  EXPECT_FALSE(render::DecodeGifFile(dir.path().string(), &error));
  EXPECT_EQ(error, "a directory, not a file");
}

}  // namespace
}  // namespace ovrelt::simtool
