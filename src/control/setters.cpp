// start, AktuelleMaschine, BackColor, HandOkErlaubt and KopfzeileGedrueckt: the host's properties.
#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"
#include "src/platform/step_code.h"

namespace ovrelt {

void Schrittleiste::start(const Boolean& value) {
  ErrorScope on{module_, "Start"};
  StartAktiv = value;
  if (value == True) {
    on.step([&] { Timer_Timer(); });
    TimerEinschalten(on);
  } else {
    Beenden = True;
    // Stopping reaches the end whatever the report object does; of several failed reports the first is the
    // one passed on.
    on.stepRegardless([&] { panel_.Timer->SetEnabled(False); });
    on.stepRegardless([&] { UserControl_Terminate(); });
    on.finish();
  }
}

void Schrittleiste::AktuelleMaschine(const Integer& value) {
  ErrorScope on{module_, "AktuelleMaschine"};
  AktMaschine = value;
}

void Schrittleiste::BackColor(const Long& value) {
  ErrorScope on{module_, "BackColor"};
  HintergrundFarbe = value;
  on.step([&] { panel_.UserControl->SetBackColor(value); });
}

void Schrittleiste::HandOkErlaubt(const Boolean& value) {
  ErrorScope on{module_, "HandOkErlaubt"};
  if (value != OkErlaubt) {
    on.step([&] { panel_.SchrittOkKey->SetTasteFreigabe(value == True ? True : False); });
    on.step([&] { panel_.SchrittOkKey->SetNeuzeichnen(True); });
  }
  // Stored last, because the comparison above needs the old value to tell whether the key must be
  // redrawn.
  OkErlaubt = value;
}

void Schrittleiste::KopfzeileGedrueckt(const Boolean&) {
  ErrorScope on{module_, "KopfzeileGedrueckt", ErrorScope::kPassFailures};
  FontKopieren(on);
  // Without an active step the text already shown stays as it is.
  if (!StepActive(SchrittAm)) return;
  const std::string S = Str(static_cast<long long>(StepNumber(SchrittAm)));
  // The step number is used twice: as the last part of the look-up key and as the prefix of the
  // text shown.
  const std::string key = "@MaterialChange." + MaschinenBez(StepMachine(SchrittAm)) + "." + S;
  const std::string text = panel_.VWLanguage->LookupText(key);
  SchrittTextStr = S + ":" + text;
  on.step([&] { SchrittTextAnzeigen(SchrittTextStr); });
}

}  // namespace ovrelt
