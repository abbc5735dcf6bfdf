#pragma once
// The control: its dispatch interface, its instance state and the procedures of every subsystem.
// Each procedure is defined in the folder of the subsystem that owns it.
#include <array>
#include <string>
#include <vector>

#include "src/control/line_variables.h"
#include "src/external/external_function.h"
#include "src/platform/error_scope.h"
#include "src/platform/module.h"
#include "src/platform/panel_design.h"
#include "src/platform/ports/ui.h"

namespace ovrelt {

class Schrittleiste : public PanelEvents {
 public:
  // The container builds the panel through `factory`, then UserControl_Initialize runs.
  Schrittleiste(Module& module, PanelFactory& factory);
  // Builds the panel only: the container runs UserControl_Initialize itself, inside its own boundary, so
  // that the instance exists whatever its initialisation meets.
  struct InitializeLater {};
  Schrittleiste(Module& module, PanelFactory& factory, InitializeLater);
  ~Schrittleiste() override;
  Schrittleiste(const Schrittleiste&) = delete;
  Schrittleiste& operator=(const Schrittleiste&) = delete;

  // _Schrittleiste, in the order of its function table.
  void start(const Boolean& value);
  void AktuelleMaschine(const Integer& value);
  void BackColor(const Long& value);
  void HandOkErlaubt(const Boolean& value);
  void WerteLesen();
  void SchrittTextAnzeigen(const std::string& TextStr);
  // Returns its first failure to the caller instead of reporting it.
  void KopfzeileGedrueckt(const Boolean& value);

  // Container events.
  void UserControl_Initialize();
  void UserControl_Terminate();
  void Timer_Timer() override;
  void SchrittOkKey_MouseUp() override;
  void SchrittFunkKey_MouseUp() override;

  // Instance state, in order of declaration; read by tests and the simulator's snapshots.
  Boolean StartAktiv = False;
  Integer AktMaschine = 0;
  Long HintergrundFarbe = 0;
  Boolean OkErlaubt = False;
  std::string OcxName;
  std::array<std::string, 5> MaschinenBezArray{};
  Integer MaschinenAnzahl = 0;
  Integer SchrittAm = 0;
  Integer HandEin = 0;
  std::string SchrittTextStr;
  Integer SchrittCustomer = 0;
  Integer FunktionNr = 0;
  Long HostFenster = 0;
  ExternFunktion Extern;
  ExternFunktion ExternGeoeffnet;
  Boolean Beenden = False;

  // Step display.
  Integer SchrittAmAlt = 0;
  Integer HandEinAlt = 0;
  Integer SchrittCustomerAlt = 0;
  Integer FunktionNrAlt = 0;
  // The machine for which the function key's symbol was last chosen; 0 until a step was shown.
  Integer FunktionMaschineAlt = 0;
  Boolean TastenLeer = False;
  std::string OkTastenBild;

  // Machines index from 1 to 5; any other number is a subscript error.
  std::string& MaschinenBez(long machine);

  const Panel& panel() const { return panel_; }
  Module& module() { return module_; }

  // Status reports of the external application to the function key.
  void FunktionAusgeführt(const Integer& code);
  void ExternÖffnen();
  void ExternSchliessen();
  void SchritteAnzeigen();

 private:
  void TastenBilder(ErrorScope& on, long k);
  // The two halves of the panel redraw.
  void TastenLayoutUndFarbe(ErrorScope& on);
  void SchrittSymbolZeile(ErrorScope& on);
  void FontKopieren(ErrorScope& on);
  void TimerEinschalten(ErrorScope& on);
  // The panel's build goes on past a failing part; its failures wait for UserControl_Initialize's report.
  BuildFailure KeepBuildFailure();
  // The bodies of ExternÖffnen and ExternSchliessen; `reportedBack` tells whether a status was sent.
  void RunOpening(bool& reportedBack);
  void RunClosing(bool& reportedBack);
  // ExternÖffnen's phases, in their order, all in its one error scope. The first returns false when the
  // section names nothing to open; `section` is the definitions file's section of the function.
  bool OpeningSection(ErrorScope& on, bool& reportedBack, std::string& section);
  void OpeningDefinition(ErrorScope& on, const std::string& section);
  void OpeningWindowsBefore(ErrorScope& on);
  void OpeningStartProgram(ErrorScope& on);
  void OpeningWaitForWindow(ErrorScope& on);
  void OpeningBringForward(ErrorScope& on, bool& reportedBack);
  void OpeningLogIn(ErrorScope& on, Long window);
  void OpeningPictureChange(ErrorScope& on, const std::string& section);
  // The opening's status to the function key, and the opening's state kept as the open application's.
  void OpeningReport(ErrorScope& on, bool& reportedBack, Integer code);
  void OpeningSave(ErrorScope& on);
  void OpeningReadWindows(ErrorScope& on);
  // Runs one of them. Cut short by a report that failed before it reported back, it still sends `code`, so
  // that the function key is never left busy.
  void RunReportingBack(void (Schrittleiste::*body)(bool& reportedBack), Integer code);

  Module& module_;
  PanelFactory& factory_;
  // A change of the keys' faces was cut short by a failed report: neither face is drawn whole.
  bool faceCutShort_ = false;
  std::vector<RuntimeError> buildFailures_;
  Panel panel_;
  // Names the unchanged tick uses, made once rather than on every tick.
  CyclicNames cyclicNames_;
  DerivedName quittungsName_;
  DerivedName okDatei_;
};

}  // namespace ovrelt
