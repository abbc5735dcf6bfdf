// Timer_Timer and WerteLesen: the cyclic read of the line's variables and what it sets off.
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

// Clears bit 9 and, with it, bit 15.
constexpr Integer kOhneFunktionsBit = 0x7DFF;

}  // namespace

void Schrittleiste::Timer_Timer() {
  ErrorScope on{module_, "Timer_Timer"};
  auto rearm = [&] {
    if (on.test([&] { return Beenden == False && StartAktiv == True; })) TimerEinschalten(on);
  };
  try {
    on.step([&] { panel_.Timer->SetEnabled(False); });
    on.step([&] { WerteLesen(); });
  } catch (const ReportFailure&) {
    // A tick whose own report failed still re-arms: ended here, it would stop the panel for good.
    rearm();
    throw;
  }
  rearm();
}

void Schrittleiste::WerteLesen() {
  ErrorScope on{module_, "WerteLesen"};
  VariableServer* vars = nullptr;
  auto read = [&](const std::string& name) {
    if (!vars) vars = &module_.Variables();
    return CInt(vars->ReadVariable(name));
  };
  on.step([&] { SchrittAm = read(cyclicNames_.schrittAm); });
  on.step([&] { HandEin = read(cyclicNames_.handEin); });
  on.step([&] { SchrittCustomer = read(cyclicNames_.schrittCustomer); });
  on.step([&] { FunktionNr = read(cyclicNames_.funktion); });
  Integer handEin2 = 0;
  on.step([&] { handEin2 = read(cyclicNames_.handEin2); });
  if ((handEin2 & kFunktionsBit) != 0)
    HandEin = static_cast<Integer>(HandEin | kFunktionsBit);
  else
    HandEin = static_cast<Integer>(HandEin & kOhneFunktionsBit);
  on.step([&] { SchritteAnzeigen(); });
}

}  // namespace ovrelt
