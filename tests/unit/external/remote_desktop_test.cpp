#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/external/line_fixture.h"

namespace ovrelt {
namespace {

using fixture::Line;
using sim::KeyEvent;
using sim::SimProgram;

constexpr const char* kSecret = "Zq7uW";  // part of the login below

// The two title patterns must not fit the same window. The first has no star and needs an equal
// title; the second needs "- Remote Desktop" inside the title, which "Remote Desktop Connection"
// lacks. The login mixes shifted letters, a minus and braced key names, and the key count expected
// below depends on its exact text.
const std::string kRemote =
    "[M1_Function_3]\nProgram=remote.exe\nParameter=/v:cell4\nPosMode=1\nPosLeft=0\nPosTop=0\n"
    "WindowName=Remote Desktop Connection\nWindowName2=*- Remote Desktop\nRemoteDeskTop=TRUE\n"
    "LoginKey=operator{TAB}Zq7uW-{ENTER}\nWaitBeforeLogin=1500\n"
    "EndWhenExitWindow=TRUE\nEndMode=16\nEndTime=5\nEndWindowName=Remote Desktop Connection\n"
    "EndWindowName2=*- Remote Desktop\n";

// Both delays run from the launch, not from one another: with 2000 the connection appears 1500 ms
// after the first window. A negative value means that it never appears.
SimProgram Remote(std::int64_t connectionAfterMs) {
  SimProgram p;
  p.title = "Remote Desktop Connection";
  p.appearsAfterMs = 500;
  p.secondTitle = "cell4 - Remote Desktop";
  p.secondAfterMs = connectionAfterMs;
  p.closeAfterMs = 200;
  return p;
}

// Searches the dumped fields of each event as text, so a login part is found under whatever field
// name it was recorded.
void ExpectSecretNowhere(const Line& line) {
  for (const auto& e : line.world.trace.events()) {
    EXPECT_EQ(e.fields.dump().find(kSecret), std::string::npos) << e.ev;
    EXPECT_EQ(e.fields.dump().find("operator"), std::string::npos) << e.ev;
  }
  for (const auto& r : line.world.host.reports())
    for (const std::string* field : {&r.description, &r.source, &r.text})
      EXPECT_EQ(field->find(kSecret), std::string::npos) << *field;
}

TEST(ExternOeffnenRemote, WaitsForTheConnectionThenTypesTheLoginIntoIt) {
  Line line(kRemote);
  line.world.processes.programs["remote.exe"] = Remote(2000);
  line.world.keyboard.SetKeyState(20, true, false);  // Caps Lock on
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();

  const Long connection = line.world.desktop.FindByTitle("cell4 - Remote Desktop");
  EXPECT_EQ(s.Extern.Fenster, connection);
  auto moves = line.Of("setWindowPos");
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].fields["window"], "cell4 - Remote Desktop");
  // The move happens as soon as the connection appears; the first window, there since 500 ms, is
  // not moved.
  EXPECT_EQ(moves[0].t, 2000);

  // One burst, after the wait before the login: Caps Lock off, then the login.
  auto keys = line.Of("keys");
  ASSERT_EQ(keys.size(), 1u);
  // 2000 ms for the connection plus WaitBeforeLogin of 1500.
  EXPECT_EQ(keys[0].t, 3500);
  const auto& ev = line.world.keyboard.events();
  ASSERT_GE(ev.size(), 4u);
  // Key 20 is Caps Lock, pressed and then released. It has to go off before the first letter, or
  // the login would be typed with its case swapped.
  EXPECT_EQ(ev[0], (KeyEvent{20, 58, false}));
  EXPECT_EQ(ev[1], (KeyEvent{20, 58, true}));
  EXPECT_FALSE(line.world.keyboard.Toggled(20));
  // "operator" 8 keys, Tab, "Zq7uW" with two shifted, keypad minus, Enter: two events a key, two per Shift.
  EXPECT_EQ(keys[0].fields["count"], 2 + (8 + 1 + 5 + 1 + 1) * 2 + 2 * 2);
  EXPECT_EQ(ev.back(), (KeyEvent{13, 28, true}));
  EXPECT_EQ(line.world.desktop.foreground(), connection) << "the keys go to the connection";

  EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
  EXPECT_EQ(line.world.clock.Now(), 3500);
  ExpectSecretNowhere(line);
}

// The connection's window reaches the front at 2 s (SetForegroundWindow) plus the lag; the login is due
// at 3.5 s and may wait for it until 5.5 s.
TEST(ExternOeffnenRemote, TheLoginIsTypedOnlyWhenTheConnectionIsInFront) {
  struct Case {
    const char* name;
    bool heldByAnother;
    std::int64_t lagMs;
    bool typed;
    // Clock when the key press returns: the moment of typing, or the end of the polling when
    // nothing was typed.
    std::int64_t doneAt;
  };
  const Case cases[] = {
      {"in front at once", false, 0, true, 3500},
      {"in front after 2.3 s: polled for", false, 2300, true, 4300},
      {"in front exactly at the last poll", false, 3500, true, 5500},
      {"in front too late", false, 3600, false, 5500},
      {"another program keeps the foreground", true, 0, false, 5500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line(kRemote);
    line.world.processes.programs["remote.exe"] = Remote(2000);
    Schrittleiste& s = line.Create();
    const Long other = line.Window("Untitled - Editor");
    // Here the lag is 0, so only the held foreground keeps the connection from the front, and the
    // polling runs its full 2 s.
    if (c.heldByAnother) line.world.desktop.HoldForeground(other);
    line.world.desktop.DelayForeground(c.lagMs);
    s.SchrittFunkKey_MouseUp();

    const Long connection = line.world.desktop.FindByTitle("cell4 - Remote Desktop");
    EXPECT_EQ(line.world.keyboard.events().empty(), !c.typed);
    EXPECT_EQ(line.Of("keys").size(), c.typed ? 1u : 0u);
    EXPECT_EQ(line.world.clock.Now(), c.doneAt);
    if (c.typed) {
      EXPECT_EQ(line.world.desktop.GetForegroundWindow(), connection);
      EXPECT_EQ(line.Of("keys")[0].t, c.doneAt);
      EXPECT_TRUE(line.world.host.reports().empty());
    } else {
      EXPECT_NE(line.world.desktop.GetForegroundWindow(), connection);
      ASSERT_EQ(line.world.host.reports().size(), 1u);
      // The report names the opening routine, so a login that was left out can be traced to it.
      EXPECT_NE(line.world.host.reports()[0].text.find("ExternÖffnen"), std::string::npos);
    }
    // The control goes on as after a login: the application counts as opened.
    EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
    EXPECT_EQ(s.Extern.ExternOffen, True);
    EXPECT_EQ(s.Extern.Fenster, connection);
    ExpectSecretNowhere(line);
  }
}

// While the control waits for the connection to come to the front, the host's events wait too: a press or
// the control's end that ran inside the wait would close the application, which the opening would then
// report open (and leave topmost after the control ended).
TEST(ExternOeffnenRemote, ThePressAndTheEndWaitUntilTheLoginWaitIsOver) {
  struct Case {
    const char* name;
    bool stop;  // start = False instead of a press
    std::vector<Integer> statuses;
  };
  const Case cases[] = {
      {"a second press", false, {1, 2, 2}},
      {"start = False", true, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Line line(kRemote);
    line.world.processes.programs["remote.exe"] = Remote(2000);
    Schrittleiste& s = line.Create();
    line.world.desktop.HoldForeground(line.Window("Untitled - Editor"));  // the wait lasts from 3.5 s to 5.5 s
    std::int64_t ranAt = -1;
    line.world.clock.ScheduleAt(4000, [&] {
      ranAt = line.world.clock.Now();
      if (c.stop)
        s.start(False);
      else
        s.SchrittFunkKey_MouseUp();
    });
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(ranAt, -1) << "it ran inside the opening";
    EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
    EXPECT_EQ(s.Extern.ExternOffen, True);

    line.world.clock.FastForwardBy(3000);
    EXPECT_EQ(ranAt, 5500);
    EXPECT_EQ(line.statuses(), c.statuses);
    EXPECT_EQ(s.Extern.ExternOffen, False);
    EXPECT_EQ(line.world.desktop.FindByTitle("cell4 - Remote Desktop"), 0) << "closed, not left topmost";
    EXPECT_EQ(line.world.desktop.FindByTitle("Remote Desktop Connection"), 0);
    if (!c.stop) {
      EXPECT_EQ(line.funk().state.unten, False);
    }
    ExpectSecretNowhere(line);
  }
}

TEST(ExternOeffnenRemote, AConnectionAlreadyOpenIsNeitherStartedNorLoggedInto) {
  Line line(kRemote);
  line.world.processes.programs["remote.exe"] = Remote(2000);
  // Opened before the control and its host window, so the connection is already on the desktop
  // when the key is pressed.
  const Long connection = line.Window("cell4 - Remote Desktop");
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();
  EXPECT_EQ(line.Of("launch").size(), 0u);
  EXPECT_TRUE(line.world.keyboard.events().empty());
  // Holds the pattern that fitted, not the title of the window found.
  EXPECT_EQ(s.Extern.Fenster2Vorher, "*- Remote Desktop");
  EXPECT_EQ(s.Extern.Fenster, connection);
  EXPECT_EQ(line.statuses(), std::vector<Integer>{1});
  // No time has passed: neither the wait for a window nor the wait before the login was entered.
  EXPECT_EQ(line.world.clock.Now(), 0);
}

TEST(ExternOeffnenRemote, AConnectionThatNeverComesIsClosedAndReported) {
  Line line(kRemote);
  line.world.processes.programs["remote.exe"] = Remote(-1);
  Schrittleiste& s = line.Create();
  s.SchrittFunkKey_MouseUp();
  // First window at 0.5 s, then 100 polls for the connection; closing reports each window, then 11.
  EXPECT_EQ(line.statuses(), (std::vector<Integer>{2, 12, 11}));
  // One post only, because just the first window exists. Its closing gives the 2, the second end
  // title without a window the 12.
  ASSERT_EQ(line.Of("postMessage").size(), 1u);
  EXPECT_EQ(line.Of("postMessage")[0].t, 500 + 100 * 100);
  EXPECT_EQ(line.world.desktop.FindByTitle("Remote Desktop Connection"), 0);
  EXPECT_TRUE(line.world.keyboard.events().empty());
  EXPECT_EQ(line.Of("setWindowPos").size(), 0u);
  EXPECT_EQ(s.Extern.ExternOffen, False);
  EXPECT_EQ(s.ExternGeoeffnet.RemoteDeskTop, False);
  ExpectSecretNowhere(line);
}

TEST(ExternSchliessenRemote, EachEndWindowIsReportedOnItsOwn) {
  struct Case {
    std::string endWindow2;
    std::vector<Integer> statuses;
  };
  const Case cases[] = {
      {"*- Remote Desktop", {1, 2, 2}},
      {"Missing*", {1, 2, 12}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endWindow2);
    std::string def = kRemote;
    // The search text starts with "End" because the opening pattern WindowName2 has the same value
    // and comes earlier in the definition; only the closing may change.
    def.replace(def.find("EndWindowName2=*- Remote Desktop"), std::string("EndWindowName2=*- Remote Desktop").size(),
                "EndWindowName2=" + c.endWindow2);
    Line line(def);
    line.world.processes.programs["remote.exe"] = Remote(2000);
    Schrittleiste& s = line.Create();
    // The first press opens and leaves the key down, so the second one closes.
    s.SchrittFunkKey_MouseUp();
    s.SchrittFunkKey_MouseUp();
    EXPECT_EQ(line.statuses(), c.statuses);
    EXPECT_EQ(line.world.desktop.FindByTitle("Remote Desktop Connection"), 0);
    // An end title that fits no window does not keep the application marked as open.
    EXPECT_EQ(s.Extern.ExternOffen, False);
    EXPECT_EQ(line.funk().state.unten, False);
    ExpectSecretNowhere(line);
  }
}

}  // namespace
}  // namespace ovrelt
