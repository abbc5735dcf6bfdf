/*
 * Runs LoadIniBoolean against a definitions file written anew for every case, and compares both
 * the value returned and the message box the operator would see. The file is read through the
 * module of a fresh simulated line, so no message carries over between cases.
 */
#include "src/external/profile_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "src/external/external_function.h"
#include "tests/unit/external/line_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;

TEST(LoadIniBoolean, TrueInAnyCaseIsTrueAndAnythingButTrueOrFalseIsFalseWithAMessage) {
  struct Case {
    const char* line;  // "" = no such key
    Boolean value;
    bool message;
  };
  const Case cases[] = {
      {"RemoteDeskTop=TRUE\n", True, false},  {"RemoteDeskTop=true\n", True, false},
      {"RemoteDeskTop=True\n", True, false},  {"RemoteDeskTop=tRuE\n", True, false},
      {"RemoteDeskTop= true \n", True, false}, {"RemoteDeskTop=FALSE\n", False, false},
      {"RemoteDeskTop=false\n", False, false}, {"RemoteDeskTop=False\n", False, false},
      {"RemoteDeskTop=yes\n", False, true},   {"RemoteDeskTop=-1\n", False, true},
      {"RemoteDeskTop=truee\n", False, true}, {"", False, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // The section header is written in every case, so the empty line stands for a missing entry in
    // an existing section.
    Line line(std::string("[M1_Function_3]\n") + c.line);
    EXPECT_EQ(LoadIniBoolean(line.world.module(), "M1_Function_3", "RemoteDeskTop", kDefinitionsFile, True, True),
              c.value);
    if (c.message) {
      // A value that cannot be read, such as "yes" or "truee", gives the same "not found" message
      // as a missing entry.
      EXPECT_EQ(line.world.messageBoxes.shown(),
                std::vector<std::string>{"File 'MaterialChange\\MaterialChange.dat' or Section [M1_Function_3] or "
                                         "Entry 'RemoteDeskTop' not found"});
    } else {
      EXPECT_TRUE(line.world.messageBoxes.shown().empty());
    }
    EXPECT_TRUE(line.world.host.reports().empty());
  }
}

}  // namespace
}  // namespace ovrelt
