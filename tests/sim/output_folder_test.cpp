// An output folder swapped for a link mid-run, or a link planted in it: run, atlas and serve write nothing
// through the link, and a run whose folder is gone ends saying so.
#include "tools/scenario/output_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "backends/sim/sim_text.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/scenario/temp_file.h"
#include "tools/scenario/trace_writer.h"
#include "tools/sim/commands.h"
#include "tools/sim/serve_session.h"

namespace ovrelt::simtool {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Holds an output folder, the atlas, a run and a serve session against folders that are swapped
// for a link, removed, or seeded with a link, and checks both the error and the files on disk.
// Each test builds its folders under a fresh TempFolder, where `target` is the place that must
// stay empty. SwapForALink makes the swap at a chosen moment, and Entries then lists, sorted and
// relative to the folder, what the moved folder still holds. The folder has to be there before the
// swap, as the rename fails without it.
std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(folder)) names.push_back(e.path().lexically_relative(folder));
  std::sort(names.begin(), names.end());
  return names;
}

// The folder moves away and a link to `target` takes its place, as a hostile user of the machine does it.
void SwapForALink(const fs::path& folder, const fs::path& target) {
  // The rename comes first, since the link can only be made once the name is free. The real folder
  // stays beside it as `<folder>.moved`, so a test can still look at what was written before the
  // swap.
  fs::rename(folder, folder.string() + ".moved");
  fs::create_directory_symlink(target, folder);
}

TEST(OutputFolder, AFileIsMadeInTheHeldFolderAndNeverTakesItsPlaceOnceTheFolderIsGone) {
  TempFolder dir;
  const fs::path out = dir.path() / "out", target = dir.path() / "target";
  fs::create_directories(target);
  OutputFolder held;
  std::string error;
  // The test has not made `out`: Open creates it, and holds it from here on.
  ASSERT_TRUE(held.Open(out, &error)) << error;
  ASSERT_TRUE(WriteWholeFile(held, "before.txt", "written", &error)) << error;
  EXPECT_EQ(ReadFile(out / "before.txt"), "written");

  TempFile half;
  // The temporary file is begun while the folder is in place and committed after the swap, so a
  // check at Create alone would not be enough.
  ASSERT_TRUE(half.Create(held, "trace.jsonl", &error)) << error;
  half.out() << "lines";
  SwapForALink(out, target);
  EXPECT_FALSE(held.InPlace(out / "x", &error));
  EXPECT_FALSE(half.Commit(&error));
  // The message names the file the user was to get, not the temporary one.
  EXPECT_EQ(error, "cannot write " + (out / "trace.jsonl").string() + ": the output folder " + out.string() +
                       " is no longer where it was (moved, removed or replaced by a link during the run)");
  EXPECT_FALSE(WriteWholeFile(held, "after.txt", "written", &error));
  EXPECT_TRUE(fs::is_empty(target)) << "nothing through the link";
  // `half` is still alive here, so its temporary file has to be gone once Commit has failed, not
  // first at the end of the scope. after.txt must be missing too: the held folder is not written
  // to under its new name either.
  EXPECT_EQ(Entries(out.string() + ".moved"), std::vector<std::string>{"before.txt"}) << "no temporary file left";

  // A folder that is removed is gone as well.
  OutputFolder removed;
  ASSERT_TRUE(removed.Open(dir.path() / "removed", &error)) << error;
  // fs::remove takes a folder only when it is empty, as this one is: nothing has been written in
  // it.
  fs::remove(dir.path() / "removed");
  EXPECT_FALSE(WriteWholeFile(removed, "a.txt", "written", &error));
  EXPECT_NE(error.find("is no longer where it was"), std::string::npos) << error;
}

TEST(OutputFolder, AFolderInsideIsNeverALinkOrAFile) {
  TempFolder dir;
  const fs::path out = dir.path() / "out", target = dir.path() / "target";
  fs::create_directories(out);
  fs::create_directories(target);
  fs::create_directory_symlink(target, out / "linked");
  WriteFile(out / "file", "a file");
  OutputFolder held, inside;
  std::string error;
  ASSERT_TRUE(held.Open(out, &error)) << error;
  // `linked` leads to a real folder, so a check that followed links would let it through.
  for (const char* name : {"linked", "file"}) {
    EXPECT_FALSE(inside.OpenInside(held, name, &error)) << name;
    EXPECT_EQ(error, "cannot write in " + (out / name).string() +
                         ": it is a link or a file, not a folder of its own: nothing is written through it");
  }
  ASSERT_TRUE(inside.OpenInside(held, "made", &error)) << error;
  // symlink_status does not follow links, so this holds only for a real folder, not for a link to
  // one.
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(out / "made")));
  EXPECT_TRUE(fs::is_empty(target));
}

// The atlas with a link planted where its panels go: refused, nothing drawn into the link's target.
TEST(OutputFolder, TheAtlasWritesNoPanelThroughALinkPlantedInItsFolder) {
  // The link stands once in the atlas folder itself and once a level deeper: a check of the first
  // level alone would miss `panels/M1`.
  for (const char* planted : {"panels", "panels/M1"}) {
    SCOPED_TRACE(planted);
    TempFolder dir;
    const fs::path area = dir.path() / "area", out = dir.path() / "atlas", target = dir.path() / "target";
    testing::WriteAllPictures(area, {"M1"});
    WriteFile(area / "Texts" / "en.json", R"({"@MaterialChange.M1.1": "Heat up"})");
    // Everything above the link is a real folder, so the link is the only thing there is to
    // refuse.
    fs::create_directories((out / planted).parent_path());
    fs::create_directories(target);
    fs::create_directory_symlink(target, out / planted);
    AtlasOptions o;
    o.fileArea = area;
    o.outDir = out;
    std::ostringstream stdoutText, stderrText;
    EXPECT_EQ(AtlasCommand(o, stdoutText, stderrText), kExitProblems);
    EXPECT_EQ(stderrText.str(),
              "schrittleiste-sim: cannot write in " + (out / planted).string() +
                  ": it is a link or a file, not a folder of its own: nothing is written through it\n");
    EXPECT_TRUE(fs::is_empty(target));
  }
}

// A run whose folder is swapped for a link before its snapshots: it ends saying so, exit 1, and leaves
// nothing in the link's target nor in the folder that was moved.
TEST(OutputFolder, ARunWhoseFolderIsSwappedForALinkEndsSayingSoAndWritesNothingThroughIt) {
  TempFolder dir;
  const fs::path area = dir.path() / "area", out = dir.path() / "out", target = dir.path() / "target";
  testing::WriteAllPictures(area, {"M1"});
  fs::create_directories(target);
  // The swap has to fall before the snapshot at 10. The progress hook below takes the first call
  // from 5 on, and the event at 5 gives the run something to do at that time.
  WriteFile(dir.path() / "s.json", R"({"fileArea": "area",
    "variables": {"parameter<.maschinenanzahl>": 1, "parameter<.maschinenbez_1>": "M1",
                  "parameter<.aufloesung>": 1280, "Ch-1.param_client<.arabisch>": false},
    "until": 100, "events": [{"at": 0, "set": {"start": true}}, {"at": 5, "variables": {"a<.b>": 1}},
                             {"at": 10, "snapshot": "x"}, {"at": 20, "snapshot": "y"}]})");
  RunHooks hooks;
  // This renderer writes to whatever path it is handed, so a path through the swapped folder would
  // leave a file in `target`.
  hooks.render = [](sim::SimPanelFactory&, float, const std::string& png, std::string*) {
    WriteFile(png, "png");
    return true;
  };
  bool swapped = false;
  hooks.progress = [&](std::int64_t now, std::int64_t) {
    // One swap only: on a second one `out` would be the link, and renaming that onto the existing
    // `.moved` folder would throw.
    if (now < 5 || swapped) return;
    swapped = true;
    SwapForALink(out, target);
  };
  std::ostringstream stdoutText, stderrText;
  EXPECT_EQ(RunCommand((dir.path() / "s.json").string(), out.string(), hooks, stdoutText, stderrText), kExitProblems);
  ASSERT_TRUE(swapped);
  const std::string gone = "the output folder " + out.string() + " is no longer where it was";
  EXPECT_NE(
      stderrText.str().find("snapshot 'x' has no picture: cannot write " + (out / "01-x.png").string() + ": " + gone),
      std::string::npos)
      << stderrText.str();
  EXPECT_NE(stderrText.str().find("cannot write " + (out / "trace.jsonl").string() + ": " + gone), std::string::npos)
      << stderrText.str();
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(fs::is_empty(target)) << Entries(target).front();
  EXPECT_TRUE(fs::is_empty(out.string() + ".moved")) << Entries(out.string() + ".moved").front();
}

// serve's saves and its trace go to the folder it holds, or nowhere.
TEST(OutputFolder, AServeSessionWhoseFolderIsSwappedSavesNothingThroughTheLink) {
  TempFolder dir;
  const fs::path area = dir.path() / "area", out = dir.path() / "serve", target = dir.path() / "target";
  testing::WriteAllPictures(area, {"M1"});
  fs::create_directories(target);
  nlohmann::ordered_json start = DefaultStartScenario(area.string());
  Scenario scenario = ParseScenario(start.dump(), "start", "/", sim::SimText::Known);
  ServeSession session(scenario, start, out, RunHooks{});
  session.Advance(100);
  session.Save("before.json");
  SwapForALink(out, target);
  EXPECT_THROW(session.Save("after.json"), OutputError);
  // The failed save does not end the session's duty to tell: End has the trace to write, and must
  // throw as well.
  EXPECT_THROW(session.End(), OutputError);
  EXPECT_TRUE(fs::is_empty(target)) << Entries(target).front();
  EXPECT_EQ(Entries(out.string() + ".moved"), std::vector<std::string>{"before.json"});
}

}  // namespace
}  // namespace ovrelt::simtool
