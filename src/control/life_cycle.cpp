// UserControl_Initialize and UserControl_Terminate: the control's start and end in its container.
#include <utility>

#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"
#include "src/platform/mglobal.h"

namespace ovrelt {
namespace {

constexpr const char* kVarMaschinenAnzahl = "parameter<.maschinenanzahl>";
// Arguments every fitting call passes after the font scaling flag.
constexpr Integer kMinFontSize = 8;
constexpr Integer kDesignTwips = design::kTwipsPerPixel;
constexpr Integer kKeepAlignment = 0;
constexpr Integer kFontOn = -1, kFontOff = 0;

}  // namespace

void Schrittleiste::UserControl_Initialize() {
  ErrorScope on{module_, "UserControl_Initialize"};
  Module& m = module_;
  // Telling of a part that failed while the panel was built is no step of initialisation: a notice whose
  // report fails ends only itself.
  for (const RuntimeError& e : std::exchange(buildFailures_, {})) {
    try {
      on.report(e);
    } catch (const ReportFailure&) {
    }
  }
  on.step([&] { OcxName = HoleOCXNamen(m); });
  on.step([&] { MaschinenAnzahl = CInt(m.Variables().ReadVariable(kVarMaschinenAnzahl)); });
  for (long n = 1; n <= MaschinenAnzahl; ++n) {
    on.step([&] {
      // The read comes before the index test: machines above the fifth are still read.
      std::string value =
          CStr(m.Variables().ReadVariable("parameter<.maschinenbez_" + Str(static_cast<long long>(n)) + ">"));
      MaschinenBez(n) = value;
    });
  }
  on.step([&] { HoleAufloesung(m, design::kScreenWidth); });

  const Panel& p = panel_;
  auto fit = [&](Control& c, Single height, Single left, Single top, Single width, Integer font) {
    PosObjekt(m, c, height, left, top, width, font, kMinFontSize, design::kScreenWidth, kDesignTwips, kDesignTwips,
              kKeepAlignment);
  };
  on.step([&] { fit(*p.MaschinenPic, 0, 0, 0, 0, kFontOff); });
  on.step([&] {
    fit(*p.SchrittHandPic, 0, p.MaschinenPic->Left() + p.MaschinenPic->Width() + m.TwipsProPixelX, 0, 0, kFontOff);
  });
  on.step([&] { fit(*p.SchrittOkKey, 0, 0, 0, 0, kFontOff); });
  on.step([&] { fit(*p.SchrittFunkKey, 0, 0, 0, 0, kFontOff); });
  on.step([&] {
    fit(*p.SchrittTextPic, 0, p.SchrittHandPic->Left() + p.SchrittHandPic->Width() + m.TwipsProPixelX, 0, 0, kFontOff);
  });
  on.step([&] { fit(p.SchrittText(1), 0, 0, 0, p.SchrittTextPic->Width(), kFontOn); });
  on.step([&] {
    fit(p.SchrittText(2), 0, 0, p.SchrittTextPic->Height() - p.SchrittText(1).Height(), p.SchrittTextPic->Width(),
        kFontOn);
  });

  on.step([&] { p.Line1->SetX1(p.MaschinenPic->Left() + p.MaschinenPic->Width()); });
  on.step([&] { p.Line1->SetX2(p.MaschinenPic->Left() + p.MaschinenPic->Width()); });
  on.step([&] { p.Line1->SetY2(p.MaschinenPic->Height()); });
  on.step([&] { p.Line2->SetX1(p.SchrittHandPic->Left() + p.SchrittHandPic->Width()); });
  on.step([&] { p.Line2->SetX2(p.SchrittHandPic->Left() + p.SchrittHandPic->Width()); });
  on.step([&] { p.Line2->SetY2(p.MaschinenPic->Height()); });

  FontKopieren(on);
  on.step([&] { HostFenster = m.platform().windows.GetActiveWindow(); });
}

// The end is not left half done by a report object that fails: the timer stopped for good, the
// application closed and the report object closed come first, the failed report after them.
void Schrittleiste::UserControl_Terminate() {
  ErrorScope on{module_, "UserControl_Terminate"};
  on.stepRegardless([&] { panel_.Timer->SetEnabled(False); });
  Beenden = True;
  if (Extern.ExternOffen == True) on.stepRegardless([&] { ExternSchliessen(); });
  CloseErrorReport(module_);
  on.finish();
}

}  // namespace ovrelt
