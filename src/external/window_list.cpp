// FensterEinlesen and SucheWindow: the desktop's window list and the search in it.
#include "src/external/window_list.h"

#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

constexpr Long kTitelPuffer = 255;
constexpr Long kTitelMaxZeichen = kTitelPuffer - 1;
// GetWindow walks can run in circles while other programs reorder their windows; no session holds
// more windows than this, so a longer walk is such a circle.
constexpr long kMaxFensterJeRichtung = 65536;

}  // namespace

void FensterEinlesen(Module& module, const Long& StartFenster) {
  ErrorScope on{module, "FensterEinlesen"};
  WindowSystem& ws = module.platform().windows;
  TextConversion& text = module.platform().text;
  module.FensterAnzahl = 0;
  // The list has room for 1000 windows. Further windows are left out and the overflow is reported
  // once per snapshot, so a crowded desktop shows up in the reports instead of a report per window.
  bool voll = false;
  for (Long richtung : {GW_HWNDNEXT, GW_HWNDPREV}) {
    Long H = 0;
    on.step([&] { H = ws.GetWindow(StartFenster, richtung); });
    for (long schritte = 0; H != 0 && H != StartFenster && !voll && schritte < kMaxFensterJeRichtung; ++schritte) {
      std::string titel;
      on.step([&] { titel = ws.GetWindowTextA(H, kTitelMaxZeichen); });
      if (!titel.empty()) {
        if (module.FensterAnzahl >= kFensterListeGroesse) {
          voll = true;
          on.step([] { RaiseSubscript(); });
          break;
        }
        on.step([&] {
          FensterEintrag& e = module.FensterListe[static_cast<std::size_t>(module.FensterAnzahl)];
          e.Titel = text.UpperCase(titel);
          e.Handle = H;
          ++module.FensterAnzahl;
        });
      }
      const Long vorher = H;
      on.step([&] { H = ws.GetWindow(vorher, richtung); });
      // A failed step would leave H where it was and repeat it for ever: the pass ends instead.
      if (H == vorher) break;
    }
  }
}

bool SucheWindow(Module& module, const std::string& Muster, Long& FensterHandle) {
  ErrorScope on{module, "SucheWindow"};
  enum class Art { kGleich, kEnthaelt, kBeginntMit };
  Art art = Art::kGleich;
  std::string T;
  TextConversion& text = module.platform().text;
  on.step([&] {
    const std::size_t P = InStr(Muster, "*");
    if (P == 0) {
      T = text.UpperCase(Muster);
    } else if (P == 1) {
      art = Art::kEnthaelt;
      T = text.UpperCase(Muster.substr(1));
    } else {
      art = Art::kBeginntMit;
      T = text.UpperCase(Muster.substr(0, P - 1) + Muster.substr(P));
    }
  });
  for (Integer i = 0; i < module.FensterAnzahl; ++i) {
    const FensterEintrag& e = module.FensterListe[static_cast<std::size_t>(i)];
    bool passt = false;
    switch (art) {
      case Art::kGleich:
        passt = e.Titel == T;
        break;
      case Art::kEnthaelt:
        passt = e.Titel.find(T) != std::string::npos;
        break;
      case Art::kBeginntMit:
        passt = e.Titel.compare(0, T.size(), T) == 0;
        break;
    }
    if (passt) {
      FensterHandle = e.Handle;
      return true;
    }
  }
  FensterHandle = 0;
  return false;
}

}  // namespace ovrelt
