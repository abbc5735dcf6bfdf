// The control's construction and panel build, MaschinenBez, FontKopieren and TimerEinschalten.
#include "src/control/schrittleiste.h"

#include "src/platform/error_scope.h"
#include "src/platform/runtime_error.h"

namespace ovrelt {

Schrittleiste::Schrittleiste(Module& module, PanelFactory& factory)
    : module_(module), factory_(factory), panel_(BuildPanel(factory, KeepBuildFailure())) {
  factory_.SetEventSink(this);
  UserControl_Initialize();
}

Schrittleiste::Schrittleiste(Module& module, PanelFactory& factory, InitializeLater)
    : module_(module), factory_(factory), panel_(BuildPanel(factory, KeepBuildFailure())) {
  factory_.SetEventSink(this);
}

Schrittleiste::~Schrittleiste() { factory_.SetEventSink(nullptr); }

BuildFailure Schrittleiste::KeepBuildFailure() {
  return [this](const RuntimeError& e) { buildFailures_.push_back(e); };
}

// The timer is all that keeps the panel refreshing: one failing call must not stop it for good.
void Schrittleiste::TimerEinschalten(ErrorScope& on) {
  bool armed = false;
  on.step([&] {
    panel_.Timer->SetEnabled(True);
    armed = true;
  });
  if (!armed) on.step([&] { panel_.Timer->SetEnabled(True); });
}

std::string& Schrittleiste::MaschinenBez(long machine) {
  if (machine < 1 || machine > static_cast<long>(MaschinenBezArray.size())) RaiseSubscript();
  return MaschinenBezArray[machine - 1];
}

// One attribute per statement, both fonts fetched inside it, so that one failing access does not keep the
// other attributes from being copied.
void Schrittleiste::FontKopieren(ErrorScope& on) {
  auto own = [&]() -> FontObject& { return panel_.UserControl->Font(); };
  auto text = [&]() -> FontObject& { return panel_.SchrittText(1).Font(); };
  on.step([&] { own().SetName(text().Name()); });
  on.step([&] { own().SetBold(text().Bold()); });
  on.step([&] { own().SetCharset(text().Charset()); });
  on.step([&] { own().SetWeight(text().Weight()); });
  on.step([&] { own().SetSize(text().Size()); });
}

}  // namespace ovrelt
