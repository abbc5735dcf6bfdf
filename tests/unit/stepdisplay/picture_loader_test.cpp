/*
 * Tests the loading of a picture by its project-relative name, and the functions that put such
 * names together from resolution, module, machine or configured symbol. Loading runs against real
 * files in the folder of a Line, with path failures scripted where needed, and is judged by the
 * returned picture, the message boxes and the reports. The name functions work on strings alone
 * and need no Line.
 */
#include <gtest/gtest.h>

#include "tests/unit/stepdisplay/display_fixture.h"
#include "src/stepdisplay/picture_loader.h"
#include "src/stepdisplay/picture_names.h"

namespace ovrelt {
namespace {

using fixture::Line;

TEST(LadeBild, LoadsOrTellsTheOperatorTheFullName) {
  struct Case {
    const char* what;
    std::string name;
    int resolveFailures;  // scripted failures of ResolvePath for this name
    bool loads;
    bool message;
  };
  // The message contains the full path, so it needs the name resolved as well. If resolving fails
  // once, the load is lost but the message can still be built; if it fails twice, or the resolver
  // refuses the name, there is no path to show and the failure stays silent.
  const Case cases[] = {
      {"present", "Standard\\Empty.gif", 0, true, false},
      {"missing file", "Standard\\Nothing.gif", 0, false, true},
      {"not a picture", "MaterialChange\\MaterialChange.dat", 0, false, true},
      {"resolve fails once", "Standard\\Empty.gif", 1, false, true},
      {"resolve fails twice", "Standard\\Empty.gif", 2, false, false},
      {"name refused by the resolver", "..\\outside.gif", 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Line line;
    if (c.resolveFailures)
      line.world.failures.Add({"ResolvePath", c.name, 76, "Path not found", c.resolveFailures});
    const std::size_t reportsBefore = line.reports().size();
    std::string name = c.name;
    // Passed as a variable and compared afterwards, because the caller's name must come back
    // unchanged even when the load fails.
    PicturePtr picture = LadeBild(line.world.module(), name);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(picture != nullptr, c.loads);
    if (c.loads) {
      EXPECT_EQ(picture->WidthPixels(), fixture::kKeyFace.w);
    }
    if (c.message) {
      ASSERT_EQ(line.world.messageBoxes.shown().size(), 1u);
      EXPECT_EQ(line.world.messageBoxes.shown()[0],
                "Picture '" + line.Path(c.name).string() + "' can not be loaded !");
    } else {
      EXPECT_TRUE(line.world.messageBoxes.shown().empty());
    }
    EXPECT_EQ(line.reports().size(), reportsBefore) << "failures stay inside";
  }
}

// The loader keeps no memory of failures it has already shown. A caller that wants the operator
// told once must not ask for the same picture again.
TEST(LadeBild, ShowsTheMessageOnEveryFailedLoad) {
  Line line;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(LadeBild(line.world.module(), "Standard\\Nothing.gif"), nullptr);
  EXPECT_EQ(line.world.messageBoxes.shown().size(), 3u);
}

TEST(PictureNames, FollowTheInstallationsRules) {
  EXPECT_EQ(bilder::OkDatei("800"), "Standard\\OK_800.gif");
  EXPECT_EQ(bilder::StandardFunktionsSymbol("1024"),
            "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Prog_1024.gif");
  // The default symbol keeps its fixed folder; kinds follow the module's name.
  EXPECT_EQ(bilder::ArtDatei("Other", bilder::kHand, "1024"), "Standard\\Other\\Other_Hand_1024.gif");
  EXPECT_EQ(bilder::PlusDatei("Other", "800"), "Standard\\Other\\Other_Plus_800.gif");
  EXPECT_EQ(bilder::MaschinenSymbol("M2", "1280"), "Standard\\MachineSymbol_M2_1280.gif");
  // An empty designation is accepted and leaves two underscores in a row.
  EXPECT_EQ(bilder::MaschinenSymbol("", "1280"), "Standard\\MachineSymbol__1280.gif");
}

TEST(PictureNames, AConfiguredSymbolIsCutBeforeItsFirstLowerCaseExtension) {
  // The cut is made at the first ".gif" wherever it stands, not just at the end: "x.gifted\y" is
  // cut to "x" and becomes "x_1024.gif". The search is case-sensitive, so ".GIF" stays in the name
  // and the suffix follows it.
  const std::pair<const char*, const char*> cases[] = {
      {"Symbols\\Glue.gif", "Symbols\\Glue_1024.gif"},
      {"Symbols\\Glue.GIF", "Symbols\\Glue.GIF_1024.gif"},
      {"Symbols\\Glue", "Symbols\\Glue_1024.gif"},
      {"a.gif.gif", "a_1024.gif"},
      {"x.gifted\\y", "x_1024.gif"},
      {".gif", "_1024.gif"},
  };
  for (const auto& [name, file] : cases) EXPECT_EQ(bilder::KonfiguriertesSymbol(name, "1024"), file) << name;
}

}  // namespace
}  // namespace ovrelt
