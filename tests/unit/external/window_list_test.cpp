#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/sim/sim_world.h"
#include "src/external/window_list.h"

namespace ovrelt {
namespace {

using sim::SimWindow;
using sim::SimWorld;

Long Open(SimWorld& w, const std::string& title) {
  SimWindow win;
  win.title = title;
  return w.desktop.Open(win);
}

std::vector<std::string> Titles(Module& m) {
  std::vector<std::string> out;
  for (Integer i = 0; i < m.FensterAnzahl; ++i) out.push_back(m.FensterListe[static_cast<std::size_t>(i)].Titel);
  return out;
}

TEST(FensterEinlesen, ListsTitledWindowsBelowNearestFirstThenAbove) {
  SimWorld world;
  Open(world, "Bottom");
  Open(world, "");  // untitled windows are not listed
  Open(world, "Below host");
  Long host = world.OpenHostWindow();
  Open(world, "Above host");
  Open(world, "Top");
  Module& m = world.module();
  FensterEinlesen(m, host);
  EXPECT_EQ(Titles(m), (std::vector<std::string>{"BELOW HOST", "BOTTOM", "ABOVE HOST", "TOP"}));
  EXPECT_TRUE(world.host.reports().empty());

  // A stale snapshot is replaced, not appended to.
  FensterEinlesen(m, 0);
  EXPECT_EQ(m.FensterAnzahl, 0);
  FensterEinlesen(m, 0x7777);  // no such window
  EXPECT_EQ(m.FensterAnzahl, 0);
}

TEST(FensterEinlesen, StopsAtTheListsCapacityAndReportsTheOverflowOnce) {
  SimWorld world;
  Long host = world.OpenHostWindow();
  for (int i = 0; i < kFensterListeGroesse + 5; ++i) Open(world, "W" + std::to_string(i));
  Module& m = world.module();
  FensterEinlesen(m, host);
  EXPECT_EQ(m.FensterAnzahl, kFensterListeGroesse);
  EXPECT_EQ(m.FensterListe[0].Titel, "W0") << "nearest above the host first";
  EXPECT_EQ(m.FensterListe[kFensterListeGroesse - 1].Titel, "W999");
  ASSERT_EQ(world.host.reports().size(), 1u);
  EXPECT_EQ(world.host.reports()[0].number, 9);
  EXPECT_EQ(world.host.reports()[0].text, "###U:### ###B:false### ###F:0###FensterEinlesen");
}

TEST(SucheWindow, PatternsFitByTheirKindIgnoringCase) {
  SimWorld world;
  Long host = world.OpenHostWindow();
  // Each window opens on top, so above the host the nearest is the first opened: report, upper, editor.
  const Long report = Open(world, "Report - Editor");
  const Long upper = Open(world, "EDITOR");
  const Long editor = Open(world, "Editor");
  Module& m = world.module();
  FensterEinlesen(m, host);
  struct Case {
    std::string pattern;
    Long expected;
  };
  const Case cases[] = {
      {"Editor", upper},      // equal, either case; the nearer one wins
      {"editor", upper},
      {"*Editor", report},    // contains
      {"*- edi", report},
      {"Report*", report},    // starts with
      {"Re*port", report},    // starts with REPORT
      {"Ed*itor", upper},
      {"Edit*X", 0},
      {"*", report},          // the first window of the list
      {"", 0},                // no title is empty
      {"Report", 0},
      {"*Edi*tor", 0},        // only the first star is special
      {"Report - Editor - more", 0},
  };
  // With the nearer windows gone, the plain title fits the farthest one.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    Long handle = 0x5555;
    EXPECT_EQ(SucheWindow(m, c.pattern, handle), c.expected != 0);
    EXPECT_EQ(handle, c.expected);
  }
  world.desktop.Close(report);
  world.desktop.Close(upper);
  FensterEinlesen(m, host);
  Long handle = 0;
  EXPECT_TRUE(SucheWindow(m, "Editor", handle));
  EXPECT_EQ(handle, editor);
}

TEST(SucheWindow, TheWindowBelowTheHostWinsOverTheOneAbove) {
  SimWorld world;
  const Long below = Open(world, "Editor");
  Long host = world.OpenHostWindow();
  Open(world, "Editor");
  Module& m = world.module();
  FensterEinlesen(m, host);
  Long handle = 0;
  EXPECT_TRUE(SucheWindow(m, "EDITOR", handle));
  EXPECT_EQ(handle, below);
}

TEST(SucheWindow, AnEmptyListFitsNothingEvenTheStar) {
  SimWorld world;
  world.OpenHostWindow();
  Open(world, "Editor");
  Module& m = world.module();
  FensterEinlesen(m, 0);
  Long handle = 1;
  EXPECT_FALSE(SucheWindow(m, "*", handle));
  EXPECT_EQ(handle, 0);
}

}  // namespace
}  // namespace ovrelt
