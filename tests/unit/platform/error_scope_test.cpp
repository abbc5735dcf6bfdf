#include <gtest/gtest.h>

#include "backends/sim/sim_world.h"
#include "src/platform/err_message.h"

namespace ovrelt {
namespace {

using sim::SimWorld;

constexpr const char* kPrefix = "###U:### ###B:false### ###F:0###";

TEST(ErrorScope, ResumesAfterAFailingStatementAndLeavesItsTargetUnchanged) {
  SimWorld world;
  Module& m = world.module();
  int a = 1, b = 0;
  {
    ErrorScope on{m, "Probe"};
    on.step([&] {
      throw RuntimeError(13, "Type mismatch", "Src");
      a = 2;
    });
    on.step([&] { b = 3; });
  }
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  ASSERT_EQ(world.host.reports().size(), 1u);
  const auto& r = world.host.reports()[0];
  EXPECT_EQ(r.number, 13);
  EXPECT_EQ(r.description, "Type mismatch");
  EXPECT_EQ(r.source, "Src");
  EXPECT_EQ(r.text, std::string(kPrefix) + "Probe");
  EXPECT_TRUE(r.first);
}

TEST(ErrorScope, AFailingConditionRunsTheBlock) {
  SimWorld world;
  ErrorScope on{world.module(), "Probe"};
  bool ran = false;
  if (on.test([]() -> bool { throw RuntimeError(9, "Subscript out of range"); })) ran = true;
  EXPECT_TRUE(ran);
  EXPECT_FALSE(on.test([] { return false; }));
  EXPECT_EQ(world.host.reports().size(), 1u);
}

TEST(ErrorScope, OneProcedureSendsSeveralReportsOnlyTheFirstMarkedFirst) {
  SimWorld world;
  ErrorScope on{world.module(), "Many"};
  for (int i = 0; i < 3; ++i) on.step([&] { throw RuntimeError(5, "Invalid procedure call"); });
  ASSERT_EQ(world.host.reports().size(), 3u);
  EXPECT_TRUE(world.host.reports()[0].first);
  EXPECT_FALSE(world.host.reports()[1].first);
  EXPECT_FALSE(world.host.reports()[2].first);
  EXPECT_EQ(world.module().FehlerZaehler, 3);
  EXPECT_EQ(world.host.reportObjectsCreated(), 1);
}

TEST(ErrorScope, PassFailuresModeHandsTheFirstFailureToTheCaller) {
  SimWorld world;
  ErrorScope on{world.module(), "Off", ErrorScope::kPassFailures};
  EXPECT_THROW(on.step([] { throw RuntimeError(9, "Subscript out of range"); }), RuntimeError);
  EXPECT_TRUE(world.host.reports().empty());
}

TEST(ErrMessage, ClosingStartsANewObjectWhoseFirstReportIsMarkedFirst) {
  SimWorld world;
  Module& m = world.module();
  ErrMessage(m, 5, "a", "s", "P");
  ErrMessage(m, 5, "b", "s", "P");
  CloseErrorReport(m);
  EXPECT_EQ(m.FehlerZaehler, 0);
  EXPECT_EQ(world.host.reportObjectsClosed(), 1);
  EXPECT_EQ(world.trace.Count("closeReport"), 1u);
  ErrMessage(m, 5, "c", "s", "P");
  ASSERT_EQ(world.host.reports().size(), 3u);
  EXPECT_TRUE(world.host.reports()[2].first);
  EXPECT_EQ(world.host.reportObjectsCreated(), 2);
  CloseErrorReport(m);
  CloseErrorReport(m);  // nothing left to close
  EXPECT_EQ(world.host.reportObjectsClosed(), 2);
}

TEST(ErrMessage, AReportObjectThatCannotBeMadeLeavesEveryScope) {
  SimWorld world;
  world.failures.Add({"CreateObject", "ErrorReport", 429, "ActiveX component can't create object", 1});
  int after = 0;
  auto procedure = [&] {
    ErrorScope on{world.module(), "Outer"};
    on.step([&] {
      ErrorScope inner{world.module(), "Inner"};
      inner.step([] { throw RuntimeError(6, "Overflow"); });
      ++after;
    });
    ++after;
  };
  EXPECT_THROW(procedure(), ReportFailure);
  EXPECT_EQ(after, 0);
  EXPECT_EQ(world.module().FehlerZaehler, 0);
}

}  // namespace
}  // namespace ovrelt
