// Every file the simulator writes goes through a temporary file of its own: links planted where the old
// temporary names were, or at the final name, are never written through.
#include "tools/scenario/temp_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "backends/sim/sim_text.h"
#include "tests/sim/file_area_fixture.h"
#include "tools/sim/commands.h"
#include "tools/sim/serve_session.h"
#include "tools/scenario/storyboard.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempFolder;
using testing::WriteFile;

// Content of every file planted below. The writers under test put other text in their files, so
// reading this back shows that a planted file was neither overwritten nor truncated.
constexpr const char* kUntouched = "must stay as it is";

// Links at each name in `names` (in `folder`) to files outside it; true when each outside file is as it was.
struct PlantedLinks {
  // `folder` must exist and hold none of the names yet, because create_symlink throws when its
  // path is taken or its parent is missing.
  PlantedLinks(const fs::path& folder, const std::vector<std::string>& names) {
    fs::create_directories(outside.path());
    for (const auto& name : names) {
      // A target is named after its link, so a failed comparison prints which planted name was
      // written through.
      const fs::path target = outside.path() / ("target-of-" + name);
      WriteFile(target, kUntouched);
      fs::create_symlink(target, folder / name);
      targets.push_back(target);
    }
  }
  void ExpectUntouched() const {
    for (const auto& t : targets) EXPECT_EQ(ReadFile(t), kUntouched) << t;
  }
  TempFolder outside;
  std::vector<fs::path> targets;
};

// symlink_status looks at the name itself and does not follow it. With plain status a link to a
// regular file would pass, and a final name that is still the planted link would go unnoticed. A
// missing file gives false.
bool IsPlainFile(const fs::path& p) { return fs::is_regular_file(fs::symlink_status(p)); }

TEST(TempFile, EachWriterLeavesLinksAtTheTemporaryAndFinalNamesUntouched) {
  struct Case {
    const char* what;
    std::function<bool(const fs::path& file, std::string* error)> write;
  };
  // One event is enough for the trace and storyboard writers to have something to write; the
  // lambdas below hold it by reference, so it must outlive `cases`.
  const std::vector<sim::TraceEvent> events = {{1, "write", {{"name", "x"}, {"value", 1}}}};
  const std::vector<Case> cases = {
      {"whole file", [](const fs::path& f, std::string* e) { return WriteWholeFile(f, "content\n", e); }},
      {"trace file",
       [&](const fs::path& f, std::string* e) {
         TraceFileWriter w;
         if (!w.Open(f, {}, e)) return false;
         for (const auto& ev : events) w.Write(ev);
         return w.Commit(e);
       }},
      {"storyboard",
       [&](const fs::path& f, std::string* e) {
         StoryboardFileWriter w;
         if (!w.Open(f, {}, e)) return false;
         for (const auto& ev : events) w.Event(ev);
         return w.Commit(ReportHeader{}, RunResult{}, e);
       }},
  };
  for (const auto& c : cases) {
    // A fresh folder for each writer, so that what one leaves behind can neither help nor disturb
    // the next.
    TempFolder dir;
    const fs::path file = dir.path() / "out.txt";
    // The last name is the final one: a commit has to replace that link by a file of its own
    // instead of opening it.
    PlantedLinks links(dir.path(), {"out.txt.partial", "out.txt.sections.partial", "out.txt"});
    std::string error;
    ASSERT_TRUE(c.write(file, &error)) << c.what << ": " << error;
    links.ExpectUntouched();
    EXPECT_TRUE(IsPlainFile(file)) << c.what;
    // A plain file alone would also pass if the content had gone elsewhere.
    EXPECT_FALSE(ReadFile(file).empty()) << c.what;
    // Nothing of ours is left beside it.
    std::size_t entries = 0;
    // The writers' temporary names begin with a dot, the planted links with "out", so the links
    // still standing here are not counted. The comparison adds 1 for a dot name and 0 for another.
    for (const auto& e : fs::directory_iterator(dir.path())) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0u) << c.what;
  }
}

TEST(TempFile, ARunsTraceStoryboardAndPicturesAndAServeSaveNeverWriteThroughAPlantedLink) {
  TempFolder dir;
  const fs::path area = dir.path() / "area";
  testing::WriteAllPictures(area, {"M1"});
  WriteFile(dir.path() / "s.json", R"({"fileArea": "area",
    "variables": {"parameter<.maschinenanzahl>": 1, "parameter<.maschinenbez_1>": "M1",
                  "parameter<.aufloesung>": 1280, "Ch-1.param_client<.arabisch>": false},
    "until": 100, "events": [{"at": 0, "set": {"start": true}}, {"at": 10, "snapshot": "x"}]})");
  const fs::path out = dir.path() / "out";
  fs::create_directories(out);
  // The folder is made before the run so that the links are in place first. "01-x.png" is the name
  // of the first snapshot, "x", of the scenario above.
  PlantedLinks links(out, {"trace.jsonl.partial", "index.html.partial", "index.html.sections.partial",
                           "01-x.png.partial", "01-x.png", "trace.jsonl", "report.pdf.partial", "report.pdf"});
  RunHooks hooks;
  // Takes the place of drawing and writes straight to the path it is handed. Were that the planted
  // picture name, the outside file would change and ExpectUntouched would tell.
  hooks.render = [](sim::SimPanelFactory&, float, const std::string& png, std::string*) {
    WriteFile(png, "png");
    return true;
  };
  std::ostringstream o, e;
  ASSERT_EQ(RunCommand((dir.path() / "s.json").string(), out.string(), hooks, o, e), kExitOk) << e.str();
  links.ExpectUntouched();
  // ReadFile follows links, but the outside file was just found unchanged, so "png" can only come
  // from a file that replaced the link.
  EXPECT_EQ(ReadFile(out / "01-x.png"), "png");
  EXPECT_TRUE(IsPlainFile(out / "trace.jsonl"));
  EXPECT_TRUE(IsPlainFile(out / "report.pdf"));

  nlohmann::ordered_json start = DefaultStartScenario(area.string());
  Scenario scenario = ParseScenario(start.dump(), "start", "/", sim::SimText::Known);
  const fs::path serveOut = dir.path() / "serve";
  fs::create_directories(serveOut);
  // The same check for a saved session: links at the final name and at the name with ".partial"
  // stand there before Save is called.
  PlantedLinks saved(serveOut, {"saved.json.partial", "saved.json"});
  ServeSession session(scenario, start, serveOut, RunHooks{});
  session.Advance(100);
  const fs::path file = session.Save("saved.json");
  saved.ExpectUntouched();
  EXPECT_TRUE(IsPlainFile(file));
  EXPECT_NE(ReadFile(file).find("\"until\""), std::string::npos);
}

// The temporary names made foreseeable: the suffixes come from `suffixes` in turn, the last one repeated.
struct ForeseeableNames {
  // `suffixes` needs at least one entry: with none, size() - 1 wraps round and the index runs past
  // the end. {"taken", "free"} gives taken, free, free and so on; {"taken"} gives taken each time.
  explicit ForeseeableNames(std::vector<std::string> suffixes) : saved(TemporaryNameSuffixes()) {
    // The list and the counter live in the lambda by value, since it is called after the
    // constructor's argument is gone.
    TemporaryNameSuffixes() = [suffixes, next = std::size_t{0}]() mutable {
      return suffixes[std::min(next++, suffixes.size() - 1)];
    };
  }
  // The source of suffixes is shared by the whole program, so it is put back even when an ASSERT
  // leaves the test early.
  ~ForeseeableNames() { TemporaryNameSuffixes() = saved; }
  std::function<std::string()> saved;
};

// What a test puts at a temporary name before the write.
enum class Planted { kFile, kLink, kDanglingLink, kFolder };

TEST(TempFile, WhatStandsAtATemporaryNameIsNeverWrittenThroughTruncatedOrTaken) {
  const struct {
    const char* what;
    Planted planted;
    std::vector<std::string> suffixes;  // the first is planted at
    bool written;                       // false: every name the writer tries is taken
  } cases[] = {
      {"a file", Planted::kFile, {"taken", "free"}, true},
      {"a link to a file outside", Planted::kLink, {"taken", "free"}, true},
      {"a link to nothing", Planted::kDanglingLink, {"taken", "free"}, true},
      {"a folder", Planted::kFolder, {"taken", "free"}, true},
      {"a file at every name tried", Planted::kFile, {"taken"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir, outside;
    const fs::path file = dir.path() / "out.txt";
    // The name the writer tries first: a dot, the final name, the suffix and ".partial". It must
    // match the writer's own pattern, or the test would plant beside the name and prove nothing.
    const fs::path at = dir.path() / ".out.txt.taken.partial";
    const fs::path target = outside.path() / "target";
    switch (c.planted) {
      case Planted::kFile:
        WriteFile(at, kUntouched);
        break;
      case Planted::kLink:
        WriteFile(target, kUntouched);
        fs::create_symlink(target, at);
        break;
      case Planted::kDanglingLink:
        // `target` is not created here. A writer that opens the name and creates what is missing
        // would make it through the link.
        fs::create_symlink(target, at);
        break;
      case Planted::kFolder:
        WriteFile(at / "inside", kUntouched);
        break;
    }
    // Lives to the end of this round, so each case begins again with its first suffix.
    ForeseeableNames names(c.suffixes);
    std::string error;
    // With "taken" alone every try meets the planted file, and the write must give up with false
    // instead of trying forever or taking the name.
    EXPECT_EQ(WriteWholeFile(file, "content\n", &error), c.written) << error;
    if (c.written) {
      EXPECT_EQ(ReadFile(file), "content\n");
      // The second name was used and is gone again once the file stands at its final name.
      EXPECT_FALSE(fs::exists(dir.path() / ".out.txt.free.partial"));
    } else {
      EXPECT_NE(error.find("no temporary file beside it"), std::string::npos) << error;
      EXPECT_FALSE(fs::exists(file));
    }
    // What was planted must still be of the same kind and, where it has content, hold the same
    // content.
    switch (c.planted) {
      case Planted::kFile:
        EXPECT_TRUE(IsPlainFile(at));
        EXPECT_EQ(ReadFile(at), kUntouched);
        break;
      case Planted::kLink:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at)));
        EXPECT_EQ(ReadFile(target), kUntouched);
        break;
      case Planted::kDanglingLink:
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(at)));
        EXPECT_FALSE(fs::exists(target)) << "created through the link";
        break;
      case Planted::kFolder:
        EXPECT_EQ(ReadFile(at / "inside"), kUntouched);
        break;
    }
  }
}

// A folder for a program that writes by name: one already at the name is neither taken nor emptied.
TEST(TempFile, AFolderAlreadyAtTheTemporaryNameIsNeitherTakenNorEmptied) {
  TempFolder dir;
  // A temporary folder is named ".tmp." and the suffix, without the ".partial" of the files.
  const fs::path planted = dir.path() / ".tmp.taken";
  WriteFile(planted / "inside", kUntouched);
  ForeseeableNames names({"taken", "free"});
  {
    // The full name is needed: plain TempFolder means the test fixture's class here. The inner
    // block ends its life before the last two checks.
    ovrelt::simtool::TempFolder folder;
    std::string error;
    ASSERT_TRUE(folder.Create(dir.path(), &error)) << error;
    EXPECT_EQ(folder.path(), dir.path() / ".tmp.free");
    EXPECT_TRUE(fs::is_empty(folder.path()));
  }
  EXPECT_EQ(ReadFile(planted / "inside"), kUntouched);
  EXPECT_FALSE(fs::exists(dir.path() / ".tmp.free")) << "its own is removed";
}

TEST(TempFile, AnUncommittedOrFailedWriteLeavesNothingAndSaysWhy) {
  TempFolder dir;
  {
    TempFile t;
    // No error text is wanted here, so a null pointer is passed for it.
    ASSERT_TRUE(t.Create(dir.path() / "a", nullptr));
    t.out() << "half";
    EXPECT_TRUE(fs::exists(t.path()));
  }
  // Without a commit the destructor removes the temporary file, and the final name "a" was never
  // made.
  EXPECT_TRUE(fs::is_empty(dir.path()));
  std::string error;
  // The parent folder does not exist, so no temporary file can be created beside the final name.
  EXPECT_FALSE(WriteWholeFile(dir.path() / "missing" / "a", "x", &error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

}  // namespace
}  // namespace ovrelt::simtool
