// A report object that fails once or always: the failed report ends the procedure that reported, its caller
// reports again, and the two guarantees hold whatever the object does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "tests/support/fault_ports.h"
#include "tests/unit/control/control_fixture.h"

namespace ovrelt {
namespace {

using testing::ControlFixture;
using testing::kHandEin;
using testing::kSchrittAm;

// More failures than a test here can use up. It is also compared with == to tell a lasting failure
// from a passing one, so a row must use this very value to count as lasting.
constexpr int kAlways = 1000000;
// What stands in front of the procedure's name in a report's text. Tests either put it before an
// expected name or cut it off by its length.
constexpr const char* kPrefix = "###U:### ###B:false### ###F:0###";

// One way for reporting to fail: the call that fails and how many times it does.
struct ReportObject {
  const char* op;  // "CreateObject" or "ErrMessage"
  int failures;
  // True when no report ever gets through: each caller's own report fails as well, so
  // ReportFailure leaves the control and the tests expect a throw. After a single failure the next
  // caller's report succeeds and nothing is thrown.
  bool reachesTheHost() const { return failures == kAlways; }
};

// Queues error 429 for the next r.failures calls of r.op. Call it after any report that the set-up
// needs to succeed, as that report would otherwise use up the failure.
void FailReports(sim::SimWorld& world, const ReportObject& r) {
  world.failures.Add({r.op, std::string(r.op) == "CreateObject" ? "ErrorReport" : "", 429,
                      "ActiveX component can't create object", r.failures});
}

// Both places where a report can break, making the object and calling it, each with a passing and
// a lasting failure.
const ReportObject kReportObjects[] = {
    {"CreateObject", 1}, {"ErrMessage", 1}, {"CreateObject", kAlways}, {"ErrMessage", kAlways}};

// A second control on the fixture's line whose panel parts fail as `plan` says.
struct OnFailingParts {
  // With `initialize` false the control is built but UserControl_Initialize is left to the test,
  // which can then arrange report failures between the two.
  explicit OnFailingParts(ControlFixture& f, faults::FaultPlan p = faults::FaultPlan(), bool initialize = true)
      : f(f), plan(std::move(p)) {
    panel = f.world.NewPanel();
    parts = std::make_unique<faults::FaultyPanel>(plan, *panel);
    control = std::make_unique<Schrittleiste>(f.world.module(), *parts, Schrittleiste::InitializeLater{});
    if (initialize) control->UserControl_Initialize();
  }
  ControlFixture& f;
  // Tests arm this after construction through t.plan. It is declared before the parts that are
  // built on it, so it is destroyed after them; for the same reason the control comes last and
  // goes first.
  faults::FaultPlan plan;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<faults::FaultyPanel> parts;
  std::unique_ptr<Schrittleiste> control;
};

// The host's objects as they are, but the report object runs out of memory on its first `failures` reports.
class ReportsOutOfMemory : public HostObjects {
 public:
  ReportsOutOfMemory(HostObjects& inner, int failures) : inner_(inner), failures_(failures) {}
  std::unique_ptr<VariableServer> CreateVariableServer() override { return inner_.CreateVariableServer(); }
  std::unique_ptr<PathResolver> CreatePathResolver() override { return inner_.CreatePathResolver(); }
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override {
    // Hands over the member itself, not a copy, so the count runs across all report objects made
    // here. With failures at 1, the first report throws and a second object's report goes through.
    return std::make_unique<Report>(inner_.CreateErrorReportObject(), failures_);
  }

 private:
  class Report : public ErrorReportObject {
   public:
    Report(std::unique_ptr<ErrorReportObject> inner, int& failures) : inner_(std::move(inner)), failures_(failures) {}
    void ErrMessage(double& n, std::string& d, std::string& s, const std::string& t, Boolean first) override {
      if (failures_ > 0) {
        --failures_;
        // Not one of the numbered errors that the world's failure list produces, so this tests the
        // handlers with an exception of another kind.
        throw std::bad_alloc();
      }
      inner_->ErrMessage(n, d, s, t, first);
    }
    void CloseMe() override { inner_->CloseMe(); }

   private:
    std::unique_ptr<ErrorReportObject> inner_;
    // Refers to the counter in the enclosing ReportsOutOfMemory, which must therefore outlive each
    // report object it made.
    int& failures_;
  };
  HostObjects& inner_;
  int failures_;
};

// Member order matters: building f can run the callback that fills `host`, so `host` must already
// be constructed by then. Declared after f, it would be initialised to null over the pointer just
// stored, and it would be destroyed before the control that uses it.
struct OutOfMemoryFixture {
  explicit OutOfMemoryFixture(int failures)
      : f([this, failures](sim::SimWorld& w) {
          w.interposePorts = [this, failures](const Platform& p) {
            host = std::make_unique<ReportsOutOfMemory>(p.host, failures);
            // Filled by position: only the first port is replaced, and the others pass through in
            // the order Platform declares them.
            return Platform{*host,  p.windows, p.processes, p.keyboard, p.profiles, p.messageBoxes,
                            p.pump, p.screen,  p.module,    p.pictures, p.text,     p.statusListener};
          };
        }) {}
  std::unique_ptr<ReportsOutOfMemory> host;  // made with the fixture's Module, which it outlives
  ControlFixture f;
};

// The read of the step fails with 5 and WerteLesen's report of it fails with 429. After one
// failure Timer_Timer reports in its place; after a lasting one that report fails too and
// ReportFailure comes out of the clock.
TEST(ReportFailure, ATickWhoseReportsFailStillReArmsTheTimer) {
  for (const auto& r : kReportObjects) {
    SCOPED_TRACE(::testing::Message() << r.op << " fails " << r.failures);
    ControlFixture f;
    f.control->start(True);
    // Taken after start, so the reads of the first refresh are not counted below.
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
      // The second report tells of the failed report, 429, and not of the read's own error 5.
      EXPECT_EQ(report.number, 429);
      // The report that failed did not count, so this one is still the first.
      EXPECT_TRUE(report.first);
    }
    // The panel does not freeze: the next tick comes on time and reads the line again.
    f.world.clock.FastForwardBy(500);
    // Two reads since the mark: the one that failed in the first tick and the one that worked in
    // the second. The single read failure is used up by then, so the second tick has nothing to
    // report, even in the rows where reporting never works.
    EXPECT_EQ(f.ReadsOf(kSchrittAm, mark), 2u);
    EXPECT_EQ(f.ReadsOf(kHandEin, mark), 1u);
  }
}

// The same failure, but inside start itself: it is queued before the call and the clock is never
// moved. The report that gets through still names Timer_Timer.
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
  // Two ways of not running: never started, and stopped by start(False). Timer_Timer is called
  // directly, since a disabled timer would not bring the tick.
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
  // The first row is the undisturbed course: ExternÖffnen reports its own error and goes on to its
  // message box. In the others its report fails, which skips the message box and leaves the
  // reporting to SchrittFunkKey_MouseUp, or to nobody when reports never work.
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
    // The thousands give the machine, as 2003 belongs to M2 elsewhere in these tests; 6001 asks
    // for a sixth on a line that has two.
    f.control->SchrittAm = 6001;
    if (c.failures > 0) FailReports(f.world, {c.op, c.failures});
    if (c.failures == kAlways)
      EXPECT_THROW(f.panel->ReleaseMouseOn("SchrittFunkKey"), ReportFailure);
    else
      EXPECT_NO_THROW(f.panel->ReleaseMouseOn("SchrittFunkKey"));
    // Exactly one status, whichever procedure ends up handling the failure.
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

// Two fresh fixtures, one for the timer's path and one for the key's. In both, the bad_alloc
// thrown by the report object must come out as ReportFailure.
TEST(ReportFailure, OutOfMemoryWhileReportingStillReArmsTheTimerAndSendsTheKeysFallbackStatus) {
  {
    OutOfMemoryFixture t(kAlways);
    t.f.control->start(True);
    t.f.world.failures.Add({"ReadVariable", kSchrittAm, 5, "server busy", 1});
    EXPECT_THROW(t.f.world.clock.FastForwardBy(500), ReportFailure);
    EXPECT_EQ(t.f.panel->timer().Enabled(), True);
  }
  {
    OutOfMemoryFixture t(kAlways);
    t.f.control->StartAktiv = True;
    t.f.control->SchrittAm = 6001;
    EXPECT_THROW(t.f.panel->ReleaseMouseOn("SchrittFunkKey"), ReportFailure);
    EXPECT_EQ(t.f.world.statuses.codes, std::vector<Integer>{11});
    EXPECT_EQ(t.f.panel->key("SchrittFunkKey").drawn.unten, False);
  }
}

// A part failed while the panel was built, and telling the report object about it fails: that notice
// ends only itself.
TEST(ReportFailure, InitialisationRunsAllItsStepsWhenTheNoticeOfAFailedPartFails) {
  ControlFixture f;
  OnFailingParts t(f, faults::FaultPlan("Control.SetLeft", 1), false);
  // The part must have failed during construction already; otherwise initialisation would have no
  // notice to send and the test would prove nothing.
  ASSERT_TRUE(t.plan.fired());
  FailReports(f.world, {"ErrMessage", 1});
  Schrittleiste& s = *t.control;
  EXPECT_NO_THROW(s.UserControl_Initialize());
  // The fixture's own control was initialised without faults and serves as the model for the
  // values below.
  EXPECT_EQ(s.OcxName, f.control->OcxName);
  EXPECT_EQ(s.MaschinenAnzahl, 2);
  EXPECT_EQ(s.MaschinenBez(2), "M2");
  EXPECT_EQ(s.HostFenster, f.control->HostFenster);
  EXPECT_TRUE(f.world.host.reports().empty());
}

TEST(ReportFailure, KopfzeileGedruecktReturnsAFailureWhoseReportFailedInTheStepText) {
  ControlFixture f;
  f.control->SchrittAm = 2003;
  // Makes the step text fail while it is being measured, so that a handler has something to
  // report.
  f.panel->surface().fail.members.insert("TextWidth");
  FailReports(f.world, {"ErrMessage", 1});
  try {
    f.control->KopfzeileGedrueckt(True);
    ADD_FAILURE() << "reported success";
  } catch (const ReportFailure&) {
    ADD_FAILURE() << "left as a failed report, which the boundary contains as success";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 429) << "the report object's failure, as the handler met it";
  }
  EXPECT_TRUE(f.world.host.reports().empty());
}

// Each statement that changes the function key's face fails, and so does its report: the press still
// opens or closes (here: opening finds no definition and sends 11; closing puts nothing back and sends 2).
TEST(ReportFailure, ThePressReachesOpeningOrClosingWhenTheKeysFaceAndItsReportFail) {
  struct Case {
    const char* call;
    bool down;  // the key is down before the press
    Integer status;
  };
  const Case cases[] = {
      {"KeyButton.TasteUnten", false, 11},     {"KeyButton.SetTasteUnten", false, 11},
      {"KeyButton.SetTasteBereit", false, 11}, {"KeyButton.SetNeuzeichnen", false, 11},
      {"KeyButton.SetTasteUnten", true, 2},    {"KeyButton.SetTasteBereit", true, 2},
      {"KeyButton.SetNeuzeichnen", true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.call << (c.down ? " while down" : " while up"));
    ControlFixture f;
    OnFailingParts t(f);
    Schrittleiste& s = *t.control;
    s.StartAktiv = True;
    s.SchrittAm = 1003;
    s.FunktionNr = 3;
    sim::SimParts::KeyButton& key = t.panel->key("SchrittFunkKey");
    // Set on the inner panel's key and before the plan is armed, so the set-up cannot use up the
    // one failure meant for the press.
    key.SetTasteUnten(c.down ? True : False);
    key.SetTasteBereit(True);
    key.SetNeuzeichnen(True);
    t.plan.Fail(c.call, 1);
    FailReports(f.world, {"ErrMessage", kAlways});
    EXPECT_THROW(t.panel->ReleaseMouseOn("SchrittFunkKey"), ReportFailure);
    // Shows that the press really reached the call named in the row.
    EXPECT_TRUE(t.plan.fired());
    EXPECT_EQ(f.world.statuses.codes, std::vector<Integer>{c.status});
    EXPECT_EQ(key.drawn.unten, False) << "never down with nothing open";
    EXPECT_EQ(key.drawn.bereit, True);
  }
}

// Disabling the timer fails and its report fails too: the end still sets Beenden, closes the application
// and the report object.
TEST(ReportFailure, TheEndFinishesItsWorkWhenDisablingTheTimerAndItsReportFail) {
  for (const bool byStart : {false, true}) {
    SCOPED_TRACE(byStart ? "start = False" : "UserControl_Terminate");
    ControlFixture f;
    OnFailingParts t(f);
    Schrittleiste& s = *t.control;
    sim::SimWindow window;
    window.title = "Editor";
    window.rect = {10, 10, 110, 110};
    s.Extern.Fenster = f.world.desktop.Open(window);
    s.Extern.ExternOffen = True;
    // This report must succeed, and so comes before FailReports: it leaves an open report object
    // and a count of 1, which the end then has to close and reset.
    ErrMessage(f.world.module(), 5, "earlier", "test", "Earlier");
    ASSERT_EQ(f.world.module().FehlerZaehler, 1);
    t.plan.Fail("TimerControl.SetEnabled", 1);
    FailReports(f.world, {"ErrMessage", 1});
    const std::size_t mark = f.world.trace.Mark();
    if (byStart)
      EXPECT_THROW(s.start(False), ReportFailure);
    else
      EXPECT_THROW(s.UserControl_Terminate(), ReportFailure);
    EXPECT_TRUE(t.plan.fired());
    EXPECT_EQ(s.Beenden, True);
    EXPECT_EQ(s.Extern.ExternOffen, False);
    EXPECT_EQ(f.world.trace.Count("setWindowPos", mark), 1u) << "put back behind the host window";
    EXPECT_EQ(f.world.host.reportObjectsClosed(), 1);
    EXPECT_EQ(f.world.module().FehlerZaehler, 0);
  }
}

// Several statements of one procedure fail, and so does every report, each with a number of its own: the
// procedure runs to its end all the same, and what it passes on there is the first failed report, not the last.
TEST(ReportFailure, AProcedureThatRunsToItsEndPassesOnTheFirstFailedReport) {
  // The first of a run of numbers, 1001 to 1100, each used for one failed report, so the number
  // that comes out tells which report it was.
  constexpr Long kFirstReport = 1001;
  struct Case {
    const char* what;
    // `windows` is the plan for the window calls, which do not go through the panel's parts and so
    // need one of their own.
    std::function<void(OnFailingParts&, faults::FaultPlan& windows)> arrange;
    std::function<void(OnFailingParts&)> run;
  };
  auto press = [](OnFailingParts& t) { t.panel->ReleaseMouseOn("SchrittFunkKey"); };
  const Case cases[] = {
      {"the function key's MouseUp while it is up (its face and opening fail)",
       [](OnFailingParts& t, faults::FaultPlan&) {
         t.panel->key("SchrittFunkKey").fail.members = {"TasteUnten", "TasteBereit", "Neuzeichnen"};
         t.control->StartAktiv = True;
         t.control->SchrittAm = 6001;
       },
       press},
      {"the function key's MouseUp while it is down (its face and closing fail)",
       [](OnFailingParts& t, faults::FaultPlan&) {
         t.panel->key("SchrittFunkKey").SetTasteUnten(True);
         t.panel->key("SchrittFunkKey").fail.members = {"TasteBereit", "Neuzeichnen"};
         t.control->StartAktiv = True;
       },
       press},
      {"UserControl_Terminate (the timer and putting the application back fail)",
       [](OnFailingParts& t, faults::FaultPlan& windows) {
         sim::SimWindow window;
         window.title = "Editor";
         window.rect = {10, 10, 110, 110};
         t.control->Extern.Fenster = t.f.world.desktop.Open(window);
         t.control->Extern.ExternOffen = True;
         // Leads to two failed reports in one procedure: one for the timer here, and one for the
         // window's rectangle when the application is put back.
         t.plan.Fail("TimerControl.SetEnabled", 1);
         windows.Fail("WindowSystem.GetWindowRect", 1);
       },
       [](OnFailingParts& t) { t.control->UserControl_Terminate(); }},
      {"start = False (the timer fails, then again in the end it calls)",
       [](OnFailingParts& t, faults::FaultPlan&) { t.plan.Fail("TimerControl.SetEnabled", 2); },
       [](OnFailingParts& t) { t.control->start(False); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // This plan and the pointer after it are captured by reference in the fixture's callback, so
    // both are declared before f and outlive it.
    faults::FaultPlan windowPlan;
    std::unique_ptr<faults::FaultyWindows> windows;  // made with the fixture's Module, which it outlives
    ControlFixture f([&](sim::SimWorld& w) {
      w.interposePorts = [&](const Platform& p) {
        windows = std::make_unique<faults::FaultyWindows>(windowPlan, p.windows);
        return Platform{p.host, *windows, p.processes, p.keyboard, p.profiles, p.messageBoxes,
                        p.pump, p.screen, p.module,    p.pictures, p.text,     p.statusListener};
      };
    });
    OnFailingParts t(f);
    c.arrange(t, windowPlan);
    // One entry for each report: the first to fail takes 1001, the next 1002. A procedure that
    // kept the latest failure would pass on 1002 or higher.
    for (Long n = kFirstReport; n < kFirstReport + 100; ++n) f.world.failures.Add({"ErrMessage", "", n, "busy", 1});
    // Zero is not among the queued numbers, so a run that throws nothing cannot pass the
    // comparison below.
    Long passedOn = 0;
    try {
      c.run(t);
      ADD_FAILURE() << "no failure passed on";
    } catch (const ReportFailure& e) {
      passedOn = e.cause.number;
    }
    // With a single failed report, the first and the last would be the same and the next check
    // would prove nothing.
    EXPECT_GE(f.world.host.reportObjectsCreated(), 2) << "several reports failed";
    EXPECT_EQ(passedOn, kFirstReport);
  }
}

TEST(ReportFailure, AReportObjectWhoseFirstReportFailedIsStillClosedAtTheEnd) {
  ControlFixture f;
  FailReports(f.world, {"ErrMessage", 1});
  EXPECT_THROW(ErrMessage(f.world.module(), 5, "x", "y", "Probe"), ReportFailure);
  ASSERT_EQ(f.world.host.reportObjectsCreated(), 1);
  // The object exists although the count is still 0, so the end cannot go by the count alone when
  // it decides whether there is something to close.
  ASSERT_EQ(f.world.module().FehlerZaehler, 0);
  f.control->UserControl_Terminate();
  EXPECT_EQ(f.world.host.reportObjectsClosed(), 1);
  EXPECT_EQ(f.world.module().FehlerObjekt, nullptr);
  // After the end, reporting starts afresh: a second object is created and its report is marked as
  // the first.
  ErrMessage(f.world.module(), 5, "x", "y", "Later");
  EXPECT_EQ(f.world.host.reportObjectsCreated(), 2);
  ASSERT_EQ(f.world.host.reports().size(), 1u);
  EXPECT_TRUE(f.world.host.reports()[0].first);
}

}  // namespace
}  // namespace ovrelt
