// SchritteAnzeigen and TastenBilder: the active step shown, and the keys' faces.
#include "src/control/line_variables.h"
#include "src/control/schrittleiste.h"
#include "src/external/profile_readers.h"
#include "src/platform/conversions.h"
#include "src/platform/step_code.h"
#include "src/stepdisplay/picture_loader.h"
#include "src/stepdisplay/picture_names.h"

namespace ovrelt {
namespace {

constexpr const char* kTextPrefix = "@MaterialChange.";
constexpr const char* kSymbolEintrag = "SymbolName";

}  // namespace

void Schrittleiste::SchritteAnzeigen() {
  ErrorScope on{module_, "SchritteAnzeigen"};
  Module& m = module_;
  const Panel& p = panel_;
  const std::string& R = m.AufloesungText;

  // An application opened at another step is closed before anything is drawn.
  if (on.test([&] {
        return SchrittAm != SchrittAmAlt && ExternGeoeffnet.ExternOffen == True &&
               ExternGeoeffnet.SchrittAmOffen != SchrittAm;
      }))
    on.step([&] { ExternSchliessen(); });

  // Key faces.
  if (StepActive(SchrittAm)) {
    const long k = StepMachine(SchrittAm);
    // A word that cannot be named or read leaves the keys blank.
    if (on.test([&] {
          const std::string& name = quittungsName_.For(MaschinenBez(k), QuittungsVariable);
          return (CLng(m.Variables().ReadVariable(name)) & kQuittungsBit) == kQuittungsBit;
        }))
      TastenLeer = True;
    else
      TastenLeer = False;

    // The remembered face names only a face that was drawn: when a failed report ends the pass in the
    // middle of a change, it names none, and the next pass draws the wanted face on both keys.
    try {
      TastenBilder(on, k);
    } catch (const ReportFailure&) {
      OkTastenBild.clear();
      faceCutShort_ = true;
      throw;
    }
    faceCutShort_ = false;
    FunktionNrAlt = FunktionNr;
    FunktionMaschineAlt = static_cast<Integer>(k);
  }

  // Panel redraw; a hand-input word of 0 redraws on every pass.
  if (HandEin != HandEinAlt || HandEin == 0 || SchrittCustomer != SchrittCustomerAlt) {
    TastenLayoutUndFarbe(on);
    SchrittSymbolZeile(on);
    HandEinAlt = HandEin;
    SchrittCustomerAlt = SchrittCustomer;
  }

  // Machine change and panel visibility.
  if (SchrittAm != SchrittAmAlt && StepActive(SchrittAm)) {
    const long k = StepMachine(SchrittAm);
    const long schritt = StepNumber(SchrittAm);
    ImageControl& sym = *p.MaschinenSym;
    PictureBox& box = *p.MaschinenPic;
    on.step([&] { sym.SetPicture(LadeBild(m, bilder::MaschinenSymbol(MaschinenBez(k), R))); });
    on.step([&] { sym.SetLeft((box.Width() - sym.Width()) / 2); });
    on.step([&] { sym.SetTop((box.Height() - sym.Height()) / 2); });
    on.step([&] {
      const std::string nummer = Str(static_cast<long long>(schritt));
      SchrittTextStr = nummer + ":" + p.VWLanguage->LookupText(kTextPrefix + MaschinenBez(k) + "." + nummer);
    });
    on.step([&] { SchrittTextAnzeigen(SchrittTextStr); });
    if (SchrittAmAlt == 0) {
      on.step([&] { p.MaschinenPic->SetVisible(True); });
      on.step([&] { p.SchrittHandPic->SetVisible(True); });
      on.step([&] { p.SchrittTextPic->SetVisible(True); });
      on.step([&] { p.Line1->SetVisible(True); });
      on.step([&] { p.Line2->SetVisible(True); });
    }
    SchrittAmAlt = SchrittAm;
  } else if (!StepActive(SchrittAm)) {
    on.step([&] { p.MaschinenPic->SetVisible(False); });
    on.step([&] { p.SchrittTextPic->SetVisible(False); });
    on.step([&] { p.SchrittOkKey->SetVisible(False); });
    on.step([&] { p.SchrittFunkKey->SetVisible(False); });
    on.step([&] { p.SchrittHandPic->SetVisible(False); });
    on.step([&] { p.Line1->SetVisible(False); });
    on.step([&] { p.Line2->SetVisible(False); });
    HandEinAlt = 0;
    SchrittAmAlt = 0;
  }
}

// The faces of both keys while a step of machine `k` is active.
void Schrittleiste::TastenBilder(ErrorScope& on, long k) {
  Module& m = module_;
  const Panel& p = panel_;
  const std::string& R = m.AufloesungText;
  KeyButton& ok = *p.SchrittOkKey;
  KeyButton& funk = *p.SchrittFunkKey;
  if (TastenLeer == True) {
    if (OkTastenBild != bilder::kEmpty) {
      OkTastenBild = bilder::kEmpty;
      on.step([&] { ok.SetTastenBild(LadeBild(m, bilder::kEmpty)); });
      on.step([&] { ok.SetTasteUnten(True); });
      on.step([&] { ok.SetTasteBereit(False); });
      on.step([&] { ok.SetNeuzeichnen(True); });
      on.step([&] { funk.SetTastenBild(LadeBild(m, OkTastenBild)); });
      on.step([&] { funk.SetTasteUnten(True); });
      on.step([&] { funk.SetTasteBereit(False); });
      on.step([&] { funk.SetNeuzeichnen(True); });
    }
  } else {
    // Leaving the blank face gives the function key its symbol back: left blank, down and not ready
    // beside a ready OK key, it would stay dead until the function number happened to change.
    const bool ausLeer = OkTastenBild == bilder::kEmpty;
    const std::string& okDatei = okDatei_.For(R, bilder::OkDatei);
    if (OkTastenBild != okDatei) {
      OkTastenBild = okDatei;
      on.step([&] { ok.SetTastenBild(LadeBild(m, okDatei)); });
      on.step([&] { ok.SetTasteUnten(False); });
      on.step([&] { ok.SetTasteBereit(True); });
      on.step([&] { ok.SetNeuzeichnen(True); });
    }
    // The key opens the definition of the step's machine: the same number on another machine is another
    // function, with a symbol of its own.
    const bool andereMaschine = FunktionMaschineAlt != 0 && k != FunktionMaschineAlt;
    if (FunktionNr != FunktionNrAlt || andereMaschine || ausLeer || faceCutShort_) {
      std::string name;
      on.step([&] {
        name = LoadIniString(m, MaschinenBez(k) + "_Function_" + Str(static_cast<long long>(FunktionNr)),
                             kSymbolEintrag, kDefinitionsFile, True, False);
      });
      const std::string symbol =
          name.empty() ? bilder::StandardFunktionsSymbol(R) : bilder::KonfiguriertesSymbol(name, R);
      on.step([&] { funk.SetTastenBild(LadeBild(m, symbol)); });
      on.step([&] { funk.SetTasteUnten(False); });
      on.step([&] { funk.SetTasteBereit(True); });
      on.step([&] { funk.SetNeuzeichnen(True); });
    }
  }
}

}  // namespace ovrelt
