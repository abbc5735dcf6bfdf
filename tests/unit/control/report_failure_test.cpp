// A report object that fails once or always: the failed report ends the procedure that reported, its caller
// reports again, and the two guarantees hold whatever the object does.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;
using testing::kHandEin;
using testing::kSchrittAm;

constexpr int kAlways = 1000000;
constexpr const char* kPrefix = "###U:### ###B:false### ###F:0###";

struct ReportObject {
  const char* op;  // "CreateObject" or "ErrMessage"
  int failures;
  bool reachesTheHost() const { return failures == kAlways; }
};

void FailReports(sim::SimWorld& world, const ReportObject& r) {
  world.failures.Add({r.op, std::string(r.op) == "CreateObject" ? "ErrorReport" : "", 429,
                      "ActiveX component can't create object", r.failures});
}

const ReportObject kReportObjects[] = {
    {"CreateObject", 1}, {"ErrMessage", 1}, {"CreateObject", kAlways}, {"ErrMessage", kAlways}};

TEST(ReportFailure, ATickWhoseReportsFailStillReArmsTheTimer) {
  for (const auto& r : kReportObjects) {
    SCOPED_TRACE(::testing::Message() << r.op << " fails " << r.failures);
    ControlFixture f;
    f.control->start(True);
    const std::size_t mark = f.world.trace.Mark();
    f.world.failures.Add({"ReadVariable", kSchrittAm, 5, "server busy", 1});
    FailReports(f.world, r);
    if (r.reachesTheHost())
      EXPECT_THROW(f.world.clock.FastForwardBy(500), ReportFailure);
    else
      EXPECT_NO_THROW(f.world.clock.FastForwardBy(500));
    EXPECT_EQ(f.panel->timer().Enabled(), True);
    EXPECT_EQ(f.ReadsOf(kHandEin, mark), 0u) << "the rest of WerteLesen is skipped";
    if (r.reachesTheHost()) {
      EXPECT_TRUE(f.world.host.reports().empty());
    } else {
      ASSERT_EQ(f.world.host.reports().size(), 1u);
      const auto& report = f.world.host.reports()[0];
      EXPECT_EQ(report.text, std::string(kPrefix) + "Timer_Timer");
      EXPECT_EQ(report.number, 429);
      EXPECT_TRUE(report.first);
    }
    // The panel does not freeze: the next tick comes on time and reads the line again.
    f.world.clock.FastForwardBy(500);
    EXPECT_EQ(f.ReadsOf(kSchrittAm, mark), 2u);
    EXPECT_EQ(f.ReadsOf(kHandEin, mark), 1u);
  }
}

TEST(ReportFailure, StartWhoseFirstRefreshReportsFailStillArmsTheTimer) {
  for (const auto& r : kReportObjects) {
    SCOPED_TRACE(::testing::Message() << r.op << " fails " << r.failures);
    ControlFixture f;
    f.world.failures.Add({"ReadVariable", kSchrittAm, 5, "server busy", 1});
    FailReports(f.world, r);
    if (r.reachesTheHost())
      EXPECT_THROW(f.control->start(True), ReportFailure);
    else
      EXPECT_NO_THROW(f.control->start(True));
    EXPECT_EQ(f.panel->timer().Enabled(), True);
    std::vector<std::string> texts;
    for (const auto& report : f.world.host.reports()) texts.push_back(report.text);
    EXPECT_EQ(texts, r.reachesTheHost() ? std::vector<std::string>{}
                                        : std::vector<std::string>{std::string(kPrefix) + "Timer_Timer"});
  }
}

TEST(ReportFailure, ATickOfAStoppedControlIsNotReArmedEvenWhenItsReportsFail) {
  for (const bool closing : {false, true}) {
    ControlFixture f;
    if (closing) f.control->start(False);  // StartAktiv False and Beenden True
    f.world.failures.Add({"ReadVariable", kSchrittAm, 5, "server busy", 1});
    FailReports(f.world, {"ErrMessage", kAlways});
    EXPECT_THROW(f.control->Timer_Timer(), ReportFailure);
    EXPECT_EQ(f.panel->timer().Enabled(), False) << closing;
  }
}

// Opening fails in its first statement (a step of a sixth machine); its report may fail too.
TEST(ReportFailure, TheFunctionKeyIsNeverLeftDownAndBusyWithNothingOpen) {
  struct Case {
    const char* op;
    int failures;
    std::vector<std::string> reportedBy;
    std::size_t messages;  // the rest of ExternÖffnen: "No item found"
  };
  const Case cases[] = {
      {"", 0, {"ExternÖffnen"}, 1},
      {"CreateObject", 1, {"SchrittFunkKey_MouseUp"}, 0},
      {"ErrMessage", 1, {"SchrittFunkKey_MouseUp"}, 0},
      {"CreateObject", kAlways, {}, 0},
      {"ErrMessage", kAlways, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.op << " fails " << c.failures);
    ControlFixture f;
    f.control->StartAktiv = True;
    f.control->SchrittAm = 6001;
    if (c.failures > 0) FailReports(f.world, {c.op, c.failures});
    if (c.failures == kAlways)
      EXPECT_THROW(f.panel->ReleaseMouseOn("SchrittFunkKey"), ReportFailure);
    else
      EXPECT_NO_THROW(f.panel->ReleaseMouseOn("SchrittFunkKey"));
    EXPECT_EQ(f.world.statuses.codes, std::vector<Integer>{11});
    const auto& key = f.panel->key("SchrittFunkKey");
    EXPECT_EQ(key.drawn.unten, False);
    EXPECT_EQ(key.drawn.bereit, True);
    EXPECT_EQ(f.world.messageBoxes.shown().size(), c.messages);
    std::vector<std::string> reportedBy;
    for (const auto& r : f.world.host.reports()) reportedBy.push_back(r.text.substr(std::string(kPrefix).size()));
    EXPECT_EQ(reportedBy, c.reportedBy);
  }
}

}  // namespace
}  // namespace ovrelt
