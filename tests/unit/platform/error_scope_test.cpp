#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "backends/portable/host_names.h"
#include "backends/sim/sim_world.h"
#include "src/platform/error_scope.h"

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

// Three procedures, each calling the next as one of its statements; the innermost has a failing statement.
// A report that fails ends the procedure that reported; its caller reports the call and goes on.
TEST(ErrMessage, AFailedReportEndsItsProcedureAndTheCallerReportsTheCall) {
  struct Case {
    const char* op;
    int failingReports;  // of the report object, in a row
    bool outerEnds;      // all three procedures end and the failure leaves to the boundary
    std::vector<std::string> reportedBy;
    int objectsCreated;
  };
  const Case cases[] = {
      {"CreateObject", 0, false, {"Inner"}, 1},
      // The count is still 0, so the middle procedure's report tries a new object.
      {"CreateObject", 1, false, {"Middle"}, 1},
      {"CreateObject", 2, false, {"Outer"}, 1},
      {"CreateObject", 1000, true, {}, 0},
      // An object that fails its first call is replaced, and the next report is a first report again.
      {"ErrMessage", 1, false, {"Middle"}, 2},
      {"ErrMessage", 2, false, {"Outer"}, 3},
      {"ErrMessage", 1000, true, {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.op << " fails " << c.failingReports);
    SimWorld world;
    if (c.failingReports > 0) {
      const std::string kind = std::string(c.op) == "CreateObject" ? "ErrorReport" : "";
      world.failures.Add({c.op, kind, 429, "ActiveX component can't create object", c.failingReports});
    }
    Module& m = world.module();
    std::vector<std::string> ranToTheEnd;
    auto procedure = [&](const char* name, const std::function<void()>& callee) {
      ErrorScope on{m, name};
      on.step(callee);
      ranToTheEnd.push_back(name);
    };
    auto outer = [&] {
      procedure("Outer", [&] {
        procedure("Middle", [&] { procedure("Inner", [] { throw RuntimeError(6, "Overflow", "Src"); }); });
      });
    };
    if (c.outerEnds) {
      EXPECT_THROW(outer(), ReportFailure);
    } else {
      EXPECT_NO_THROW(outer());
    }
    // Each procedure that reported its failing statement runs on; those whose report failed do not.
    std::vector<std::string> expectedEnds;
    const std::vector<std::string> order = {"Inner", "Middle", "Outer"};
    const int ended = std::min(c.failingReports, 3);
    for (int i = ended; i < 3; ++i) expectedEnds.push_back(order[static_cast<std::size_t>(i)]);
    EXPECT_EQ(ranToTheEnd, expectedEnds);
    std::vector<std::string> reportedBy;
    for (const auto& r : world.host.reports()) reportedBy.push_back(r.text.substr(r.text.rfind('#') + 1));
    EXPECT_EQ(reportedBy, c.reportedBy);
    if (!c.reportedBy.empty()) {
      const auto& r = world.host.reports()[0];
      EXPECT_TRUE(r.first);
      // The caller reports what made the call fail: the report object's error, or the statement's own.
      EXPECT_EQ(r.number, c.failingReports == 0 ? 6 : 429);
      EXPECT_EQ(r.source, c.failingReports == 0 ? "Src" : hostnames::kErrorReport);
    }
    EXPECT_EQ(world.host.reportObjectsCreated(), c.objectsCreated);
    EXPECT_EQ(m.FehlerZaehler, c.outerEnds ? 0 : 1);
    EXPECT_EQ(m.errorScopeDepth, 0);
  }
}

TEST(ErrMessage, AFailedReportInAConditionOrANestedStatementStillEndsOnlyItsProcedure) {
  SimWorld world;
  world.failures.Add({"ErrMessage", "", 5, "report failed", 1});
  Module& m = world.module();
  bool innerRest = false, callerRest = false;
  {
    ErrorScope caller{m, "Caller"};
    caller.step([&] {
      ErrorScope on{m, "Callee"};
      // A statement of the callee that holds further statements of the same callee.
      on.step([&] {
        if (on.test([]() -> bool { throw RuntimeError(9, "Subscript out of range"); })) innerRest = true;
      });
      innerRest = true;
    });
    callerRest = true;
  }
  EXPECT_FALSE(innerRest);
  EXPECT_TRUE(callerRest);
  ASSERT_EQ(world.host.reports().size(), 1u);
  EXPECT_EQ(world.host.reports()[0].text, std::string(kPrefix) + "Caller");
  EXPECT_EQ(world.host.reports()[0].number, 5);
}

}  // namespace
}  // namespace ovrelt
