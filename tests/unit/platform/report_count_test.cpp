#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

TEST(ErrMessage, ReportsBeyondWhatTheCountHoldsStillGoToTheSameObjectWhichTheEndStillCloses) {
  sim::SimWorld world;
  Module& m = world.module();
  ErrMessage(m, 5, "Invalid procedure call", "Probe", "Probe");
  m.FehlerZaehler = 32766;  // as after that many reports
  for (int i = 0; i < 4; ++i) ErrMessage(m, 5, "Invalid procedure call", "Probe", "Probe");
  const auto& reports = world.host.reports();
  ASSERT_EQ(reports.size(), 5u);
  for (std::size_t i = 0; i < reports.size(); ++i) EXPECT_EQ(reports[i].first, i == 0) << i;
  EXPECT_EQ(world.host.reportObjectsCreated(), 1);
  // A count that wrapped below zero would leave the object open here.
  CloseErrorReport(m);
  EXPECT_EQ(world.host.reportObjectsClosed(), 1);
  ErrMessage(m, 5, "Invalid procedure call", "Probe", "Probe");
  EXPECT_TRUE(world.host.reports().back().first);
  EXPECT_EQ(world.host.reportObjectsCreated(), 2);
}

}  // namespace
}  // namespace ovrelt
