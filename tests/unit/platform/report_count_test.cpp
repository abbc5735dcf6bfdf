#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"
#include "src/platform/err_message.h"

namespace ovrelt {
namespace {

TEST(ErrMessage, ReportsBeyondWhatTheCountHoldsStillGoToTheSameObjectAndAreNotFirst) {
  sim::SimWorld world;
  Module& m = world.module();
  // A 16-bit count that wrapped would come back to 0 after 65536 reports and start a new object.
  constexpr int kReports = 65536 + 2;
  for (int i = 0; i < kReports; ++i) ErrMessage(m, 5, "Invalid procedure call", "Probe", "Probe");
  const auto& reports = world.host.reports();
  ASSERT_EQ(reports.size(), static_cast<std::size_t>(kReports));
  std::size_t first = 0;
  for (const auto& r : reports) first += r.first;
  EXPECT_EQ(first, 1u);
  EXPECT_TRUE(reports.front().first);
  EXPECT_EQ(world.host.reportObjectsCreated(), 1);
  // The end of the control still closes that object, and the next report starts a new one.
  CloseErrorReport(m);
  EXPECT_EQ(world.host.reportObjectsClosed(), 1);
  ErrMessage(m, 5, "Invalid procedure call", "Probe", "Probe");
  EXPECT_TRUE(world.host.reports().back().first);
  EXPECT_EQ(world.host.reportObjectsCreated(), 2);
}

}  // namespace
}  // namespace ovrelt
