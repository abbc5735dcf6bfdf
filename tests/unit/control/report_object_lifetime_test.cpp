// A report object that runs a message loop in its calls, as one that shows a dialog does: a tick that
// reports, another report and a control's end come in meanwhile. The object lives through its call, and
// the count stays true afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "src/platform/error_scope.h"
#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;
using testing::kSchrittAm;

// What the test sees of the report objects, kept outside them: an object may be gone when it is read.
struct Seen {
  int made = 0;
  int goneInCall = 0;                              // objects destroyed while one of their calls was still running
  bool pumpInReport = false, pumpInClose = false;  // the next such call runs the loop
};

// The host's objects as they are, but the report object runs the host's message loop when asked to.
class PumpingHost : public HostObjects {
 public:
  PumpingHost(HostObjects& inner, MessagePump& pump, Seen& seen) : inner_(inner), pump_(pump), seen_(seen) {}
  std::unique_ptr<VariableServer> CreateVariableServer() override { return inner_.CreateVariableServer(); }
  std::unique_ptr<PathResolver> CreatePathResolver() override { return inner_.CreatePathResolver(); }
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override {
    ++seen_.made;
    return std::make_unique<Report>(inner_.CreateErrorReportObject(), pump_, seen_);
  }

 private:
  class Report : public ErrorReportObject {
   public:
    Report(std::unique_ptr<ErrorReportObject> inner, MessagePump& pump, Seen& seen)
        : inner_(std::move(inner)), pump_(pump), seen_(seen) {}
    ~Report() override {
      if (calls_ > 0) ++seen_.goneInCall;
    }
    void ErrMessage(double& n, std::string& d, std::string& s, const std::string& t, Boolean first) override {
      inner_->ErrMessage(n, d, s, t, first);
      if (std::exchange(seen_.pumpInReport, false)) Pump();
    }
    void CloseMe() override {
      inner_->CloseMe();
      if (std::exchange(seen_.pumpInClose, false)) Pump();
    }

   private:
    // Once the loop has returned, only what lives outside the object is read: it may be gone.
    void Pump() {
      Seen& seen = seen_;
      const int before = seen.goneInCall;
      ++calls_;
      pump_.DoEvents();
      if (seen.goneInCall == before) --calls_;
    }
    std::unique_ptr<ErrorReportObject> inner_;
    MessagePump& pump_;
    Seen& seen_;
    int calls_ = 0;
  };
  HostObjects& inner_;
  MessagePump& pump_;
  Seen& seen_;
};

struct PumpingFixture {
  PumpingFixture()
      : f([this](sim::SimWorld& w) {
          w.interposePorts = [this, &w](const Platform& p) {
            host = std::make_unique<PumpingHost>(p.host, w.clock, seen);
            return Platform{*host,  p.windows, p.processes, p.keyboard, p.profiles, p.messageBoxes,
                            p.pump, p.screen,  p.module,    p.pictures, p.text,     p.statusListener};
          };
        }) {}
  Seen seen;
  std::unique_ptr<PumpingHost> host;  // made with the fixture's Module, which it outlives
  ControlFixture f;
};

TEST(ReportObjectLifetime, ATickAndTheEndInsideAReportNeitherFreeTheObjectNorLeaveACountWithoutIt) {
  // The report that runs the loop is the object's first, or a later one.
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first report" : "a later report");
    PumpingFixture p;
    ControlFixture& f = p.f;
    Module& m = f.world.module();
    f.control->start(True);
    if (!first) ErrMessage(m, 5, "earlier", "", "Probe");
    const std::size_t before = f.world.host.reports().size();

    // In the report's loop the control's tick is due and its read fails; then the host ends the control.
    f.world.clock.Sleep(600);
    f.world.failures.Add({"ReadVariable", kSchrittAm, 5, "server busy", 1});
    f.world.clock.ScheduleAfter(0, [&] { f.control->start(False); });
    p.seen.pumpInReport = true;
    EXPECT_NO_THROW(ErrMessage(m, 5, "outer", "", "Probe"));

    EXPECT_EQ(p.seen.goneInCall, 0) << "the object was freed inside its own call";
    EXPECT_EQ(p.seen.made, 1) << "the tick's report replaced the object";
    const auto& reports = f.world.host.reports();
    ASSERT_EQ(reports.size(), before + 2);
    EXPECT_EQ(reports[before].description, "outer");
    EXPECT_EQ(reports[before].first, first);
    EXPECT_EQ(reports[before + 1].text, "###U:### ###B:false### ###F:0###WerteLesen") << "the tick's";
    EXPECT_FALSE(reports[before + 1].first) << "the object had its first report already";
    EXPECT_EQ(f.world.host.reportObjectsClosed(), 1);
    EXPECT_EQ(m.FehlerObjekt, nullptr);
    EXPECT_EQ(m.FehlerZaehler, 0);

    // The next report makes a new object, as after any end.
    EXPECT_NO_THROW(ErrMessage(m, 5, "later", "", "Probe"));
    EXPECT_EQ(p.seen.made, 2);
    EXPECT_EQ(f.world.host.reports().back().description, "later");
    EXPECT_TRUE(f.world.host.reports().back().first);
  }
}

// While the object closes, it is no longer the module's: a report made meanwhile goes to a new object,
// which another control's end then closes, and the closing object lives until its call is over.
TEST(ReportObjectLifetime, AReportAndAnotherEndInsideTheClosingGoToANewObject) {
  PumpingFixture p;
  ControlFixture& f = p.f;
  Module& m = f.world.module();
  std::unique_ptr<sim::SimPanelFactory> panel = f.world.NewPanel();
  Schrittleiste other(m, *panel);
  ErrMessage(m, 5, "before", "", "Probe");
  f.world.clock.ScheduleAfter(0, [&] {
    ErrMessage(m, 5, "while closing", "", "Probe");
    other.start(False);
  });
  p.seen.pumpInClose = true;
  f.control->start(False);

  EXPECT_EQ(p.seen.goneInCall, 0) << "the object was freed inside its own CloseMe";
  EXPECT_EQ(p.seen.made, 2);
  EXPECT_EQ(f.world.host.reports().back().description, "while closing");
  EXPECT_TRUE(f.world.host.reports().back().first) << "the first report to the new object";
  EXPECT_EQ(f.world.host.reportObjectsClosed(), 2) << "each object closed once";
  EXPECT_EQ(m.FehlerObjekt, nullptr);
  EXPECT_EQ(m.FehlerZaehler, 0);
}

}  // namespace
}  // namespace ovrelt
