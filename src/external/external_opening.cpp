// ExternÖffnen and its phases: reads the function's definition, starts or finds the application,
// places it, logs in and reports back, or changes the host's picture.
#include "src/control/schrittleiste.h"
#include "src/external/exec_cmd.h"
#include "src/external/keystrokes.h"
#include "src/external/profile_readers.h"
#include "src/external/window_list.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"
#include "src/platform/step_code.h"

namespace ovrelt {
namespace {

// Opens the external application that belongs to a function, in phases that share Extern as the
// working state and ExternGeoeffnet as the copy saved for closing. The definition is read, the
// windows already open are noted, the program is started if none was, its window is awaited,
// brought forward and reported; a picture change may follow. The order matters: the windows noted
// before the start help decide whether to start the program, whether to type a login, and whether
// closing ends the application or only puts it back. Setting Beenden cuts the polling waits short.
constexpr int kPollsErstesFenster = 30;
// At 100 ms a poll, 30 polls give the first window about 3 s and these 100 give the connection's
// window about 10 s, plus the time the polls themselves take.
constexpr int kPollsVerbindungsFenster = 100;
// The login is typed only into the connection's window: it gets 2 s to come to the front.
constexpr int kPollsVordergrund = 20;
constexpr const char* kNichtImVordergrund = "The connection window did not come to the front; the login was not typed";
constexpr const char* kHostTitel = "DCWINDOW";
constexpr const char* kVarPasswort = "Ch-1.intern<.passwort>";
constexpr const char* kKeinEintrag = "No item found: ";

// The function's section of the definitions file.
struct Section {
  Module& m;
  // Only a reference is held, so the string must outlive this object; the phases use the one that
  // lives in RunOpening.
  const std::string& name;
  std::string text(const char* key) const { return LoadIniString(m, name, key, kDefinitionsFile, True, False); }
  Integer zahl(const char* key) const { return LoadIniInteger(m, name, key, kDefinitionsFile, True, False); }
  Boolean wahr(const char* key) const { return LoadIniBoolean(m, name, key, kDefinitionsFile, True, False); }
};

}  // namespace

void Schrittleiste::ExternÖffnen() { RunReportingBack(&Schrittleiste::RunOpening, kNichtGeoeffnet); }

void Schrittleiste::RunOpening(bool& reportedBack) {
  ErrorScope on{module_, "ExternÖffnen"};
  std::string section;
  if (!OpeningSection(on, reportedBack, section)) return;
  // A definition that names only a picture goes straight to the picture change.
  if (!Extern.Program.empty()) {
    OpeningDefinition(on, section);
    OpeningWindowsBefore(on);
    OpeningStartProgram(on);
    OpeningWaitForWindow(on);
    OpeningBringForward(on, reportedBack);
  }
  OpeningPictureChange(on, section);
}

// The flag is set before the call, and even when Beenden suppresses it, so a failure inside
// FunktionAusgeführt does not make RunReportingBack report a second time.
void Schrittleiste::OpeningReport(ErrorScope& on, bool& reportedBack, Integer code) {
  reportedBack = true;
  if (Beenden == False) on.step([&] { FunktionAusgeführt(code); });
}

// Closing takes the end window names, end mode and end time from this copy. Later changes to
// Extern do not reach it until the next save.
void Schrittleiste::OpeningSave(ErrorScope& on) {
  on.step([&] { ExternGeoeffnet = Extern; });
}

void Schrittleiste::OpeningReadWindows(ErrorScope& on) {
  on.step([&] { FensterEinlesen(module_, HostFenster); });
}

// The section and its two main keys.
bool Schrittleiste::OpeningSection(ErrorScope& on, bool& reportedBack, std::string& section) {
  Module& m = module_;
  std::string D;
  on.step([&] { D = MaschinenBez(StepMachine(SchrittAm)); });
  // The current step's machine and the function number together pick the section, so one function
  // number can open different applications on different machines.
  on.step([&] { section = D + "_Function_" + Str(static_cast<long long>(FunktionNr)); });
  const Section defs{m, section};
  on.step([&] { Extern.Program = defs.text("Program"); });
  on.step([&] { Extern.Picture = defs.text("Picture"); });
  // Either key alone makes a usable definition, which is why both are read before this test.
  if (Extern.Program.empty() && Extern.Picture.empty()) {
    on.step([&] {
      m.platform().messageBoxes.MsgBox(kKeinEintrag + D + "_Function_" + Str(static_cast<long long>(FunktionNr)));
    });
    OpeningReport(on, reportedBack, kNichtGeoeffnet);
    return false;
  }
  return true;
}

// The rest of the definition.
void Schrittleiste::OpeningDefinition(ErrorScope& on, const std::string& section) {
  const Section defs{module_, section};
  Extern.SchrittAmOffen = SchrittAm;
  on.step([&] { Extern.SymbolName = defs.text("SymbolName"); });
  on.step([&] { Extern.Parameter = defs.text("Parameter"); });
  on.step([&] { Extern.WindowName = defs.text("WindowName"); });
  on.step([&] { Extern.WindowName2 = defs.text("WindowName2"); });
  on.step([&] { Extern.PosMode = defs.zahl("PosMode"); });
  on.step([&] { Extern.PosLeft = defs.zahl("PosLeft"); });
  on.step([&] { Extern.PosTop = defs.zahl("PosTop"); });
  on.step([&] { Extern.PosWidth = defs.zahl("PosWidth"); });
  on.step([&] { Extern.PosHeight = defs.zahl("PosHeight"); });
  on.step([&] { Extern.EndTime = defs.zahl("EndTime"); });
  on.step([&] { Extern.EndMode = defs.zahl("EndMode"); });
  on.step([&] { Extern.EndWindowName = defs.text("EndWindowName"); });
  on.step([&] { Extern.EndWindowName2 = defs.text("EndWindowName2"); });
  on.step([&] { Extern.EndWhenExitWindow = defs.wahr("EndWhenExitWindow"); });
  on.step([&] { Extern.LoginKey = defs.text("LoginKey"); });
  on.step([&] { Extern.RemoteDeskTop = defs.wahr("RemoteDeskTop"); });
  on.step([&] { Extern.WaitBeforeLogin = defs.zahl("WaitBeforeLogin"); });
  // The value goes to Sleep as milliseconds. Windows takes that count as unsigned, where -1 means
  // a wait without end.
  if (Extern.WaitBeforeLogin < 0) Extern.WaitBeforeLogin = 0;
}

// The host window, and the application's windows that are open already.
void Schrittleiste::OpeningWindowsBefore(ErrorScope& on) {
  Module& m = module_;
  OpeningReadWindows(on);
  for (Integer i = 0; i < m.FensterAnzahl; ++i) {
    const FensterEintrag& e = m.FensterListe[static_cast<std::size_t>(i)];
    // The first entry with the host's title wins. If there is none, HostFenster keeps its earlier
    // handle, which closing uses to place the application behind the host.
    if (e.Titel == kHostTitel) {
      HostFenster = e.Handle;
      break;
    }
  }
  if (on.test([&] { return SucheWindow(m, Extern.WindowName, Extern.Fenster); }))
    Extern.FensterVorher = Extern.WindowName;
  else
    Extern.FensterVorher.clear();
  // This search writes to the same Extern.Fenster as the one above and can replace its handle.
  // That does no harm to the result, since the wait phase searches again; what counts here is
  // which names were found.
  if (on.test([&] { return SucheWindow(m, Extern.WindowName2, Extern.Fenster); }))
    Extern.Fenster2Vorher = Extern.WindowName2;
  else
    Extern.Fenster2Vorher.clear();
}

// Start the program unless one of its windows is there.
void Schrittleiste::OpeningStartProgram(ErrorScope& on) {
  if (!Extern.FensterVorher.empty() || !Extern.Fenster2Vorher.empty() || Beenden != False) return;
  Module& m = module_;
  const ExternFunktion& e = Extern;
  // ExecCmd is told not to wait, so control returns at once and the next phase looks for the
  // window.
  on.step([&] {
    const std::string cmd = e.Program + " " + e.Parameter;
    switch (e.PosMode) {
      // Mode 0 passes no position; the window is centred once it exists. Modes 1 and 2 pass theirs
      // here and it is set again later, because a program is free to ignore the position it is
      // started with.
      case 0:
        ExecCmd(m, cmd, False, 0, 0, 0, 0, 0);
        break;
      case 1:
        ExecCmd(m, cmd, False, 1, e.PosLeft, e.PosTop, 0, 0);
        break;
      case 2:
        ExecCmd(m, cmd, False, 2, e.PosLeft, e.PosTop, e.PosWidth, e.PosHeight);
        break;
      default:
        break;
    }
  });
}

// Wait for the window. Messages flow in each poll step, so the control's own events run nested here;
// Beenden is how they end the wait.
void Schrittleiste::OpeningWaitForWindow(ErrorScope& on) {
  Module& m = module_;
  MessagePump& pump = m.platform().pump;
  // The window list is read last in the poll, so the next search sees the windows as they are
  // after the sleep and the messages.
  auto poll = [&] {
    on.step([&] { pump.Sleep(kPollMs); });
    on.step([&] { pump.DoEvents(); });
    OpeningReadWindows(on);
  };
  OpeningReadWindows(on);
  if (Extern.RemoteDeskTop != True) {
    // The search comes first in the condition, so it also runs on the last round: a limit of 30
    // means up to 31 searches with 30 polls between them.
    for (int polls = 0;; ++polls) {
      if (on.test([&] {
            return SucheWindow(m, Extern.WindowName, Extern.Fenster) || polls >= kPollsErstesFenster || Beenden == True;
          }))
        break;
      poll();
    }
    if (Extern.Fenster != 0) OpeningSave(on);
    return;
  }
  // The second window's handle is kept apart, so that it is used only when the first window was
  // not found.
  Long H2 = 0;
  for (int polls = 0;; ++polls) {
    // Both searches run on every round: each writes its handle.
    bool erstes = false;
    bool zweites = false;
    on.step([&] { erstes = SucheWindow(m, Extern.WindowName, Extern.Fenster); });
    on.step([&] { zweites = SucheWindow(m, Extern.WindowName2, H2); });
    if (erstes || zweites || polls >= kPollsErstesFenster || Beenden == True) break;
    poll();
  }
  if (Extern.Fenster != 0) {
    OpeningSave(on);
  } else if (H2 != 0) {
    Extern.Fenster = H2;
    OpeningSave(on);
  }
  // From here the search for WindowName2 writes to Extern.Fenster, which is 0 until the
  // connection's window appears. The first window's handle then remains only in the copy saved
  // above.
  if (Extern.Fenster != 0) {
    OpeningReadWindows(on);
    for (int polls = 0;; ++polls) {
      if (on.test([&] {
            return SucheWindow(m, Extern.WindowName2, Extern.Fenster) || polls >= kPollsVerbindungsFenster ||
                   Beenden == True;
          }))
        break;
      poll();
    }
    // The connection's window did not come: end what was started.
    if (Extern.Fenster == 0) on.step([&] { ExternSchliessen(); });
  }
}

// Bring forward, place, log in, report.
void Schrittleiste::OpeningBringForward(ErrorScope& on, bool& reportedBack) {
  // Without a handle there is nothing to place. ExternOffen is not set here, and the key hears 11
  // unless Beenden is set.
  if (Extern.Fenster == 0) {
    OpeningReport(on, reportedBack, kNichtGeoeffnet);
    return;
  }
  Module& m = module_;
  WindowSystem& ws = m.platform().windows;
  // A copy, so that placing and login keep to this one window even if an event handled during the
  // login's wait changes Extern.
  const Long F = Extern.Fenster;
  on.step([&] { ws.SetActiveWindow(F); });
  on.step([&] { ws.SetForegroundWindow(F); });
  // Restores a minimized window. This must come before the rectangle is read, since Windows does
  // not give a minimized window's normal place and size there.
  on.step([&] { ws.OpenIcon(F); });
  WindowRect r;
  bool hatRechteck = false;
  on.step([&] { hatRechteck = ws.GetWindowRect(F, r); });
  const Long W = r.right - r.left;
  const Long H = r.bottom - r.top;
  // Modes 0 and 1 keep the current size: without it the window would be squeezed to nothing.
  switch (Extern.PosMode) {
    case 0:
      if (hatRechteck)
        on.step([&] {
          ScreenMetrics& screen = m.platform().screen;
          const Single breite = screen.WidthTwips() / screen.TwipsPerPixelX();
          const Single hoehe = screen.HeightTwips() / screen.TwipsPerPixelY();
          // Centred in pixels: a screen of 28800 twips at 15 twips a pixel is 1920 wide, so a
          // window of 800 starts at (1920 - 800) / 2 = 560. A window wider than the screen gets a
          // negative start and overhangs equally on both sides.
          const Single x = (breite - static_cast<Single>(W)) / 2;
          const Single y = (hoehe - static_cast<Single>(H)) / 2;
          ws.SetWindowPos(F, HWND_TOPMOST, CLng(static_cast<double>(x)), CLng(static_cast<double>(y)), W, H,
                          SWP_NOACTIVATE);
        });
      break;
    case 1:
      if (hatRechteck)
        on.step([&] { ws.SetWindowPos(F, HWND_TOPMOST, Extern.PosLeft, Extern.PosTop, W, H, SWP_NOACTIVATE); });
      break;
    case 2:
      // Position and size both come from the definition, so this mode works without the current
      // rectangle.
      on.step([&] {
        ws.SetWindowPos(F, HWND_TOPMOST, Extern.PosLeft, Extern.PosTop, Extern.PosWidth, Extern.PosHeight,
                        SWP_SHOWWINDOW);
      });
      break;
    default:
      break;
  }
  // A connection window that was already there before the start gets no login.
  if (Extern.Fenster2Vorher.empty() && Extern.RemoteDeskTop == True) OpeningLogIn(on, F);
  // The key hears of the opening only after the login attempt, but before ExternOffen is set and
  // saved, so code run by this report still finds the old flag.
  OpeningReport(on, reportedBack, kGeoeffnet);
  Extern.ExternOffen = True;
  OpeningSave(on);
}

void Schrittleiste::OpeningLogIn(ErrorScope& on, Long window) {
  Module& m = module_;
  WindowSystem& ws = m.platform().windows;
  MessagePump& pump = m.platform().pump;
  on.step([&] { pump.Sleep(Extern.WaitBeforeLogin); });
  // Keystrokes go to whichever window has the focus, so a password must wait for its own window.
  // A foreground query that fails counts as another window in front. The wait blocks, as the one before
  // it does: a press or the control's end run inside it would close what this opening then reports open.
  bool vorne = false;
  for (int polls = 0;; ++polls) {
    on.step([&] { vorne = ws.GetForegroundWindow() == window; });
    if (vorne || polls >= kPollsVordergrund || Beenden == True) break;
    on.step([&] { pump.Sleep(kPollMs); });
  }
  if (vorne) {
    on.step([&] { KeysResetten(m); });
    on.step([&] { KeysSenden(m, Extern.LoginKey); });
  } else if (Beenden == False) {
    on.step([&] { throw RuntimeError(err::kIllegalCall, kNichtImVordergrund); });
  }
}

// The picture change.
void Schrittleiste::OpeningPictureChange(ErrorScope& on, const std::string& section) {
  // Beenden is tested again because events handled during the waits may have set it.
  if (Extern.Picture.empty() || Beenden == True) return;
  Module& m = module_;
  const Section defs{m, section};
  on.step([&] { Extern.ChangePic = defs.wahr("ChangePic"); });
  on.step([&] { Extern.PasswordLevel = defs.zahl("PasswordLevel"); });
  if (Extern.PasswordLevel < 0) Extern.PasswordLevel = 0;
  on.step([&] {
    // The call needs a variable for its third argument; its value is not used afterwards.
    Integer scratch = 0;
    m.Variables().WriteVariable(kVarPasswort, Extern.PasswordLevel, scratch);
  });
  // The control is shut down before the host is asked for the other picture. Extern.Picture is
  // read after that, so the teardown must not clear it; ExternSchliessen empties Program and
  // Parameter but leaves Picture alone.
  on.step([&] { UserControl_Terminate(); });
  on.step([&] { m.Paths().ChangePicture(Extern.Picture); });
}

}  // namespace ovrelt
