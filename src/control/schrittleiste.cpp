#include "src/control/schrittleiste.h"

#include "src/platform/err_message.h"
#include "src/platform/runtime_error.h"

namespace ovrelt {

Schrittleiste::Schrittleiste(Module& module, PanelFactory& factory)
    : module_(module), factory_(factory), panel_(BuildPanel(factory)) {
  factory_.SetEventSink(this);
  UserControl_Initialize();
}

Schrittleiste::Schrittleiste(Module& module, PanelFactory& factory, InitializeLater)
    : module_(module), factory_(factory), panel_(BuildPanel(factory)) {
  factory_.SetEventSink(this);
}

Schrittleiste::~Schrittleiste() {
  factory_.SetEventSink(nullptr);
}

std::string& Schrittleiste::MaschinenBez(long machine) {
  if (machine < 1 || machine > static_cast<long>(MaschinenBezArray.size())) RaiseSubscript();
  return MaschinenBezArray[machine - 1];
}

// One attribute per statement, so that one failing attribute does not keep the others from being copied.
void Schrittleiste::FontKopieren(ErrorScope& on) {
  FontObject& own = panel_.UserControl->Font();
  on.step([&] { own.SetName(panel_.SchrittText(1).Font().Name()); });
  on.step([&] { own.SetBold(panel_.SchrittText(1).Font().Bold()); });
  on.step([&] { own.SetCharset(panel_.SchrittText(1).Font().Charset()); });
  on.step([&] { own.SetWeight(panel_.SchrittText(1).Font().Weight()); });
  on.step([&] { own.SetSize(panel_.SchrittText(1).Font().Size()); });
}

}  // namespace ovrelt
