// Procedures still being written; each moves to its subsystem's folder.
#include "src/control/schrittleiste.h"

namespace ovrelt {
void Schrittleiste::start(const Boolean&) {}
void Schrittleiste::AktuelleMaschine(const Integer&) {}
void Schrittleiste::BackColor(const Long&) {}
void Schrittleiste::HandOkErlaubt(const Boolean&) {}
void Schrittleiste::WerteLesen() {}
void Schrittleiste::SchrittTextAnzeigen(const std::string&) {}
void Schrittleiste::KopfzeileGedrueckt(const Boolean&) {}
void Schrittleiste::Timer_Timer() {}
void Schrittleiste::SchrittOkKey_MouseUp() {}
void Schrittleiste::SchrittFunkKey_MouseUp() {}
void Schrittleiste::FunktionAusgeführt(const Integer&) {}
void Schrittleiste::ExternÖffnen() {}
void Schrittleiste::ExternSchliessen() {}
void Schrittleiste::SchritteAnzeigen() {}
void Schrittleiste::TastenLayoutUndFarbe() {}
void Schrittleiste::SchrittSymbolZeile() {}
}  // namespace ovrelt
