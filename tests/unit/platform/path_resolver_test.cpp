/*
 * Runs a table of names through a file area and checks that both kinds of slash lead to a path
 * under its root, while a name that would climb out, or that is absolute, is refused with the
 * path-not-found error.
 */
#include <gtest/gtest.h>

#include "backends/sim/sim_host.h"

namespace ovrelt::sim {
namespace {

TEST(FileArea, JoinsBackslashNamesAndNeverLeavesTheArea) {
  FileArea area("/srv/area");
  struct Case {
    const char* name;
    const char* full;  // nullptr = refused
  };
  const Case cases[] = {
      {"Standard\\Empty.gif", "/srv/area/Standard/Empty.gif"},
      {"MaterialChange\\MaterialChange.dat", "/srv/area/MaterialChange/MaterialChange.dat"},
      {"Symbols/Glue_1024.gif", "/srv/area/Symbols/Glue_1024.gif"},
      {"a\\..\\b.gif", "/srv/area/b.gif"},
      {".\\x\\\\y.gif", "/srv/area/x/y.gif"},
      {"..\\secret.txt", nullptr},
      {"a\\..\\..\\secret.txt", nullptr},
      {"C:\\Windows\\win.ini", nullptr},
      {"\\\\server\\share\\x", nullptr},
      {"/etc/passwd", nullptr},
      {"a\\b:stream", nullptr},
      {"", nullptr},
      {"..", nullptr},
  };
  for (const auto& c : cases) {
    if (c.full) {
      EXPECT_EQ(area.Resolve(c.name), c.full) << c.name;
    } else {
      // Resolve has to throw here, so the line after it is the failure. An exception of another
      // type leaves the loop and fails the test.
      try {
        area.Resolve(c.name);
        ADD_FAILURE() << "accepted " << c.name;
      } catch (const RuntimeError& e) {
        EXPECT_EQ(e.number, err::kPathNotFound) << c.name;
      }
    }
  }
}

}  // namespace
}  // namespace ovrelt::sim
