// Where winhost puts the stand-ins of a scenario's programs: inside their folder or at a full path, never
// somewhere a name leads, and never over a file that is not a copy, however large it is.
// The scenario library first: it declares a name that windows.h makes a macro.
#include "tools/winhost/stand_ins.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ovrelt::winhost {
namespace {

namespace fs = std::filesystem;

struct Folders {
  Folders() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    root = fs::path(temp) / ("ovrelt-stand-ins-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(root);
    fs::create_directories(root / "out" / "programs");
    helper = root / "helper.exe";
    std::ofstream(helper, std::ios::binary) << "a stand-in's bytes";
  }
  ~Folders() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  bool Place(const std::string& token, std::string* error) {
    simtool::Scenario s;
    s.programs[token] = sim::SimProgram{};
    return PlaceStandIns(s, helper, root / "out" / "programs", error);
  }
  fs::path root, helper;
};

TEST(StandInNames, ANameThatLeadsOutOfItsFolderIsRefusedAndNothingIsWritten) {
  for (const char* token : {"..\\..\\escaped-standin.exe", "sub\\tool.exe", "\\escaped-standin.exe"}) {
    SCOPED_TRACE(token);
    Folders f;
    std::string error;
    EXPECT_FALSE(f.Place(token, &error));
    EXPECT_NE(error.find("name a program by its file name or by its full path"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(f.root / "escaped-standin.exe"));
    EXPECT_FALSE(fs::exists(f.root / "out" / "programs" / "sub"));
  }
}

TEST(StandInNames, APlainNameGoesIntoTheFolderWithTheExtensionTheSystemAdds) {
  Folders f;
  std::string error;
  ASSERT_TRUE(f.Place("mstsc", &error)) << error;
  EXPECT_TRUE(fs::exists(f.root / "out" / "programs" / "mstsc.exe"));
  // A full path is where the program is, and a copy already there is replaced by the same bytes.
  const fs::path full = f.root / "Line" / "glue.exe";
  ASSERT_TRUE(f.Place(full.string(), &error)) << error;
  ASSERT_TRUE(f.Place(full.string(), &error)) << error;
  EXPECT_EQ(fs::file_size(full), fs::file_size(f.helper));
}

TEST(StandInNames, ALargeFileAtAProgramsPathIsNeverReadNorReplaced) {
  Folders f;
  const fs::path big = f.root / "Line" / "big.exe";
  fs::create_directories(big.parent_path());
  { std::ofstream(big, std::ios::binary) << "x"; }
  fs::resize_file(big, 1536ull * 1024 * 1024);  // sparse: costs no disk
  std::string error;
  EXPECT_FALSE(f.Place(big.string(), &error));
  EXPECT_NE(error.find("will not replace"), std::string::npos) << error;
  EXPECT_EQ(fs::file_size(big), 1536ull * 1024 * 1024);
}

}  // namespace
}  // namespace ovrelt::winhost
