// winhost's one trace from its own lines and the stand-ins' log: each program line before the host's block
// (a poll: its tick and reads; or any other line) that ended at or after it, so lines of the same microsecond
// keep the order in which the two happened.
// The scenario library first: it declares a name that windows.h makes a macro.
#include "tools/winhost/stand_ins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovrelt::winhost {
namespace {

TimedEvent At(std::int64_t us, const std::string& ev) { return {{us / 1000, ev, nlohmann::json::object()}, us}; }

std::vector<std::string> Kinds(const std::vector<sim::TraceEvent>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.ev);
  return out;
}

TEST(StandInMerge, AProgramLineGoesBeforeTheBlockThatEndedAtOrAfterIt) {
  // A poll from 1000 to 1005 us, then a status at 2000 us.
  const std::vector<TimedEvent> host = {At(1000, "tick"), At(1003, "read"), At(1005, "read"), At(2000, "status")};
  struct Case {
    const char* name;
    std::int64_t programUs;
    std::vector<std::string> merged;
  };
  const Case cases[] = {
      {"before the poll", 999, {"windowClosed", "tick", "read", "read", "status"}},
      {"within the poll: beside it, so before it", 1003, {"windowClosed", "tick", "read", "read", "status"}},
      {"at the poll's last read", 1005, {"windowClosed", "tick", "read", "read", "status"}},
      {"just after the poll", 1006, {"tick", "read", "read", "windowClosed", "status"}},
      {"at the same microsecond as the next line", 2000, {"tick", "read", "read", "windowClosed", "status"}},
      {"after everything", 2001, {"tick", "read", "read", "status", "windowClosed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto merged = Merge(host, {At(c.programUs, "windowClosed")});
    EXPECT_EQ(Kinds(merged), c.merged);
    // A line put before a poll is never later in time than the poll.
    for (std::size_t i = 0; i + 1 < merged.size(); ++i) {
      if (merged[i].ev == "windowClosed" && merged[i + 1].ev == "tick") {
        EXPECT_LE(merged[i].t, merged[i + 1].t);
      }
    }
  }
}

TEST(StandInMerge, ProgramLinesKeepTheirOwnOrderAtEqualTimes) {
  const std::vector<TimedEvent> host = {At(5000, "status")};
  const auto merged = Merge(host, {At(4000, "windowOpened"), At(4000, "setWindowPos"), At(3000, "windowClosed")});
  EXPECT_EQ(Kinds(merged), (std::vector<std::string>{"windowClosed", "windowOpened", "setWindowPos", "status"}));
}

}  // namespace
}  // namespace ovrelt::winhost
