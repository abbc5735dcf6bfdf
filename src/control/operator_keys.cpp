// SchrittOkKey_MouseUp, SchrittFunkKey_MouseUp and FunktionAusgeführt: the operator's two keys and the
// function key's answer to the external application's status.
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"
#include "src/platform/step_code.h"

namespace ovrelt {

void Schrittleiste::SchrittOkKey_MouseUp() {
  ErrorScope on{module_, "SchrittOkKey_MouseUp"};
  if (OkErlaubt != True || !StepActive(SchrittAm)) return;
  // Name, read and write are one statement: a failure in naming or reading leaves the word unwritten.
  on.step([&] {
    const std::string name = QuittungsVariable(MaschinenBez(StepMachine(SchrittAm)));
    Integer word = CInt(module_.Variables().ReadVariable(name));
    if ((word & kQuittungsBit) == 0) word = AddInteger(word, kQuittungsBit);
    Integer scratch = 0;
    module_.Variables().WriteVariable(name, word, scratch);
  });
}

void Schrittleiste::SchrittFunkKey_MouseUp() {
  ErrorScope on{module_, "SchrittFunkKey_MouseUp"};
  KeyButton& key = *panel_.SchrittFunkKey;
  // A failed read counts as a key that is up. The press reaches opening or closing whatever the key and
  // the report object do: only they send the status that brings the key back. Of several failed reports
  // the first is the one passed on.
  if (on.testRegardless([&] { return key.TasteUnten() == False; })) {
    on.stepRegardless([&] { key.SetTasteUnten(True); });
    on.stepRegardless([&] { key.SetTasteBereit(False); });
    on.stepRegardless([&] { key.SetNeuzeichnen(True); });
    on.stepRegardless([&] { ExternÖffnen(); });
  } else {
    on.stepRegardless([&] { key.SetTasteUnten(False); });
    on.stepRegardless([&] { key.SetTasteBereit(False); });
    on.stepRegardless([&] { key.SetNeuzeichnen(True); });
    on.stepRegardless([&] { ExternSchliessen(); });
  }
  on.finish();
}

void Schrittleiste::FunktionAusgeführt(const Integer& code) {
  ErrorScope on{module_, "FunktionAusgeführt"};
  if (StatusListener* listener = module_.platform().statusListener) listener->FunktionAusgefuehrt(code);
  if (StartAktiv != True) return;
  KeyButton& key = *panel_.SchrittFunkKey;
  switch (code) {
    case kGeoeffnet:
      on.step([&] { key.SetTasteBereit(True); });
      on.step([&] { key.SetNeuzeichnen(True); });
      break;
    case kGeschlossen:
    case kNichtGeoeffnet:
    case kNichtGeschlossen:
      on.step([&] { key.SetTasteUnten(False); });
      on.step([&] { key.SetTasteBereit(True); });
      on.step([&] { key.SetNeuzeichnen(True); });
      break;
    default:
      break;
  }
}

}  // namespace ovrelt
