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

TEST(FensterEinlesen, AWalkThatRunsInACircleEnds) {
  struct Case {
    const char* name;
    std::vector<std::string> below;  // titles below the host, nearest first; the last leads back to `backTo`
    std::size_t backTo;
    std::vector<std::string> listed;  // the first entries of the list
    Integer count;
    std::size_t reports;
  };
  const Case cases[] = {
      // A window that is its own successor is listed once.
      {"window after itself", {"A"}, 0, {"A", "TOP"}, 2, 0},
      // Untitled windows in a circle add nothing; the walk gives up and the other side is still read.
      {"untitled circle", {"", ""}, 0, {"TOP"}, 1, 0},
      // Titled windows in a circle fill the list, which then ends the walk with its overflow report.
      {"titled circle", {"A", "B"}, 0, {"A", "B", "A", "B"}, kFensterListeGroesse, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimWorld world;
    std::vector<Long> below;
    for (auto it = c.below.rbegin(); it != c.below.rend(); ++it) below.insert(below.begin(), Open(world, *it));
    Long host = world.OpenHostWindow();
    Open(world, "Top");
    world.desktop.LinkNext(below.back(), below[c.backTo]);
    Module& m = world.module();
    FensterEinlesen(m, host);
    const auto titles = Titles(m);
    ASSERT_GE(titles.size(), c.listed.size());
    EXPECT_EQ(std::vector<std::string>(titles.begin(), titles.begin() + static_cast<std::ptrdiff_t>(c.listed.size())),
              c.listed);
    EXPECT_EQ(m.FensterAnzahl, c.count);
    EXPECT_EQ(world.host.reports().size(), c.reports);
    // The guard ends a circle within its limit of steps, long before the desktop would end it.
    EXPECT_LT(world.desktop.getWindowCalls(), 2u * 65536u + 10u);
  }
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

// Upper case as Windows makes it: every script, one character for one, "i" always to "I" (also for
// Turkish), "ß" kept.
TEST(SucheWindow, InternationalTitlesFitInEitherCase) {
  struct Case {
    std::string title, listedAs, pattern;
    bool fits;
  };
  const Case cases[] = {
      {"Übersicht - Editor", "ÜBERSICHT - EDITOR", "übersicht*", true},
      {"čtení - Editor", "ČTENÍ - EDITOR", "ČTENÍ*", true},
      {"Řízení linky", "ŘÍZENÍ LINKY", "*řízení linky", true},
      {"Zażółć gęślą jaźń", "ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "zażółć*", true},
      {"Kayıt izmir", "KAYIT IZMIR", "kayit IZMIR", true},
      {"Kayıt izmir", "KAYIT IZMIR", "*İZMİR", false},
      {"İstanbul", "İSTANBUL", "istanbul", false},
      {"İstanbul", "İSTANBUL", "İstanbul", true},
      {"Straße 3", "STRAßE 3", "STRASSE*", false},
      {"Straße 3", "STRAßE 3", "straße*", true},
      {"Ρυθμίσεις γραμμής", "ΡΥΘΜΊΣΕΙΣ ΓΡΑΜΜΉΣ", "ρυθμίσεις γραμμής", true},
      {"Ρυθμίσεις γραμμής", "ΡΥΘΜΊΣΕΙΣ ΓΡΑΜΜΉΣ", "*ΓΡΑΜΜΉΣ", true},
      {"Настройки линии", "НАСТРОЙКИ ЛИНИИ", "НАСТРОЙКИ*", true},
      {"Настройки линии", "НАСТРОЙКИ ЛИНИИ", "*линии", true},
      {"Настройки линии", "НАСТРОЙКИ ЛИНИИ", "*линия", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " / " + c.pattern);
    SimWorld world;
    Long host = world.OpenHostWindow();
    const Long window = Open(world, c.title);
    Module& m = world.module();
    FensterEinlesen(m, host);
    EXPECT_EQ(Titles(m), std::vector<std::string>{c.listedAs});
    Long handle = 0;
    EXPECT_EQ(SucheWindow(m, c.pattern, handle), c.fits);
    EXPECT_EQ(handle, c.fits ? window : 0);
  }
}

// Titles are read with a buffer of 255 and the count 254, which takes in 253 characters and the
// terminator: a longer title is listed and compared as those 253 characters.
TEST(SucheWindow, ALongTitleFitsAsTheTitleCallReturnsIt) {
  const std::string exact = "LONG A " + std::string(246, 'X') + "Z";   // 254 characters
  const std::string longer = "LONG B " + std::string(292, 'Y') + "Q";  // 300
  SimWorld world;
  Long host = world.OpenHostWindow();
  const Long a = Open(world, exact);
  const Long b = Open(world, longer);
  std::string wide = "LONG C ";
  for (int i = 0; i < 260; ++i) wide += "\u00c4";  // two bytes each in UTF-8, one in the ANSI code page
  const Long c = Open(world, wide);
  Module& m = world.module();
  FensterEinlesen(m, host);
  std::string wideListed = "LONG C ";
  for (int i = 0; i < 246; ++i) wideListed += "\u00c4";
  EXPECT_EQ(Titles(m), (std::vector<std::string>{exact.substr(0, 253), longer.substr(0, 253), wideListed}));
  struct Case {
    std::string pattern;
    Long expected;
  };
  const Case cases[] = {
      {exact, 0},                  // the whole title is more than the call returns
      {exact.substr(0, 253), a},
      {"*XZ", 0},                  // its last character was never read
      {exact.substr(0, 200) + "*", a},
      {longer.substr(0, 253), b},
      {longer.substr(0, 254), 0},
      {wideListed, c},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pattern.size());
    Long handle = 0x5555;
    EXPECT_EQ(SucheWindow(m, k.pattern, handle), k.expected != 0);
    EXPECT_EQ(handle, k.expected);
  }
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
