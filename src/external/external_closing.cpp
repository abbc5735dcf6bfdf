// ExternSchliessen: closes the open external application and reports back.
#include "src/control/schrittleiste.h"
#include "src/external/window_list.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

constexpr double kPollsJeSekunde = 10;

}  // namespace

void Schrittleiste::ExternSchliessen() { RunReportingBack(&Schrittleiste::RunClosing, kNichtGeschlossen); }

void Schrittleiste::RunClosing(bool& reportedBack) {
  ErrorScope on{module_, "ExternSchliessen"};
  Module& m = module_;
  WindowSystem& ws = m.platform().windows;
  MessagePump& pump = m.platform().pump;
  auto melde = [&](Integer code) {
    reportedBack = true;
    if (Beenden == False) on.step([&] { FunktionAusgeführt(code); });
  };

  // Only an application the control started itself, and whose definition asks for it, is ended.
  if (on.test([&] {
        return Extern.FensterVorher.empty() && Extern.Fenster2Vorher.empty() && Extern.EndWhenExitWindow == True;
      })) {
    const int N = ExternGeoeffnet.RemoteDeskTop == True ? 2 : 1;
    for (int i = 1; i <= N; ++i) {
      Long W = 0;
      on.step([&] { FensterEinlesen(m, HostFenster); });
      on.step([&] { SucheWindow(m, i == 1 ? ExternGeoeffnet.EndWindowName : ExternGeoeffnet.EndWindowName2, W); });
      if (W == 0) {
        melde(kNichtGeschlossen);
        continue;
      }
      bool Posted = false;
      on.step([&] { Posted = ws.PostMessageA(W, ExternGeoeffnet.EndMode, 0, 0); });
      Long Ticks = 0;
      auto poll = [&] {
        ++Ticks;
        on.step([&] { pump.DoEvents(); });
        on.step([&] { pump.Sleep(kPollMs); });
        on.step([&] { Posted = ws.IsWindow(W); });
      };
      if (ExternGeoeffnet.EndTime == 0) {
        // No limit: an application that asks the operator something keeps its window as long as it takes.
        while (Posted) poll();
        melde(kGeschlossen);
      } else {
        while (Ticks / kPollsJeSekunde < static_cast<double>(ExternGeoeffnet.EndTime) && Posted) poll();
        if (on.test([&] { return ws.IsWindow(W); }))
          melde(kNichtGeschlossen);
        else
          melde(kGeschlossen);
      }
    }
  } else {
    // Put back: same place and size, directly behind the host window, no longer topmost.
    WindowRect r;
    bool hatRechteck = false;
    on.step([&] { hatRechteck = ws.GetWindowRect(Extern.Fenster, r); });
    // Without its rectangle the window would be squeezed to nothing at the screen's corner.
    if (hatRechteck)
      on.step([&] {
        ws.SetWindowPos(Extern.Fenster, HostFenster, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
      });
    melde(kGeschlossen);
  }

  Extern.ExternOffen = False;
  Extern.Parameter.clear();
  Extern.Program.clear();
  Extern.RemoteDeskTop = False;
  Extern.SchrittAmOffen = 0;
  Extern.FensterVorher.clear();
  Extern.Fenster2Vorher.clear();
  on.step([&] { ExternGeoeffnet = Extern; });
}

}  // namespace ovrelt
