// TastenLayoutUndFarbe: the keys' places, faces and colours.
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/mglobal.h"

namespace ovrelt {
namespace {

constexpr Single kTextRandPixel = 4;

}  // namespace

// Phase of SchritteAnzeigen, under its scope.
void Schrittleiste::TastenLayoutUndFarbe(ErrorScope& on) {
  Module& m = module_;
  const Panel& p = panel_;
  KeyButton& ok = *p.SchrittOkKey;
  KeyButton& funk = *p.SchrittFunkKey;
  PictureBox& text = *p.SchrittTextPic;

  Integer alteBreite = 0;
  on.step([&] { alteBreite = CInt(static_cast<double>(text.Width())); });

  const bool okAngeboten = (HandEin & kOkBit) == kOkBit && SchrittCustomer == 0;
  const bool funkAngeboten = (HandEin & kFunktionsBit) == kFunktionsBit && SchrittCustomer == 0;
  const bool beide = okAngeboten && funkAngeboten;
  const bool eine = (okAngeboten || funkAngeboten) && !beide;
  on.step([&] { ok.SetVisible(ToBoolean(okAngeboten)); });
  on.step([&] { funk.SetVisible(ToBoolean(funkAngeboten)); });

  // Yellow while the operator is asked to act.
  const Long farbe = (okAngeboten || funkAngeboten) ? design::kPanelYellow : design::kPanelGrey;

  auto abstand = [&] {
    return KorrekturTwipPix(m, design::kGap * m.FaktorX, True, design::kScreenWidth, design::kTwipsPerPixel,
                            design::kTwipsPerPixel);
  };
  if (beide) {
    on.step([&] { funk.SetLeft(ok.Left() - funk.Width() - abstand()); });
  } else if ((HandEin & kFunktionsBit) == kFunktionsBit) {
    // Also for a customer step: the hidden key then waits at the OK key's place.
    on.step([&] { funk.SetLeft(ok.Left()); });
  }

  if (beide) {
    on.step([&] { text.SetWidth(funk.Left() - abstand() - text.Left()); });
  } else if (eine) {
    // A function key offered alone stands at the OK key's place.
    on.step([&] { text.SetWidth(ok.Left() - abstand() - text.Left()); });
  } else {
    on.step([&] { text.SetWidth(ok.Left() + ok.Width() - text.Left()); });
  }

  if (on.test([&] { return text.Width() != alteBreite; })) {
    on.step([&] { p.SchrittText(1).SetWidth(text.Width() - kTextRandPixel * m.TwipsProPixelX); });
    on.step([&] { p.SchrittText(2).SetWidth(text.Width() - kTextRandPixel * m.TwipsProPixelX); });
    on.step([&] { SchrittTextAnzeigen(SchrittTextStr); });
  }

  // The function key follows the OK key's colour; only the OK key's is compared.
  if (on.test([&] { return ok.TastenFarbe() != farbe; })) {
    on.step([&] { ok.SetTastenFarbe(farbe); });
    on.step([&] { ok.SetTastenFarbe2(farbe); });
    on.step([&] { ok.SetNeuzeichnen(True); });
    on.step([&] { funk.SetTastenFarbe(farbe); });
    on.step([&] { funk.SetTastenFarbe2(farbe); });
    on.step([&] { funk.SetNeuzeichnen(True); });
  }

  if (on.test([&] { return text.BackColor() != farbe; })) on.step([&] { text.SetBackColor(farbe); });
  if (on.test([&] { return p.SchrittText(1).BackColor() != farbe; }))
    on.step([&] { p.SchrittText(1).SetBackColor(farbe); });
  if (on.test([&] { return p.SchrittText(2).BackColor() != farbe; }))
    on.step([&] { p.SchrittText(2).SetBackColor(farbe); });
  if (on.test([&] { return p.SchrittHandPic->BackColor() != farbe; }))
    on.step([&] { p.SchrittHandPic->SetBackColor(farbe); });
  if (on.test([&] { return p.MaschinenPic->BackColor() != farbe; }))
    on.step([&] { p.MaschinenPic->SetBackColor(farbe); });
  if (on.test([&] { return p.UserControl->BackColor() != farbe; }))
    on.step([&] { p.UserControl->SetBackColor(farbe); });
}

}  // namespace ovrelt
