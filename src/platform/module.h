#pragma once
// Process-wide state shared by every instance of the control: the host objects (created on first use),
// the error-report object and its count, the resolution values and the window list.
#include <array>
#include <memory>
#include <string>

#include "src/platform/ports/host.h"
#include "src/platform/ports/os.h"
#include "src/platform/vb_types.h"

namespace ovrelt {

struct FensterEintrag {
  std::string Titel;  // upper case
  Long Handle = 0;
};

inline constexpr int kFensterListeGroesse = 1000;

class Module {
 public:
  explicit Module(const Platform& platform) : platform_(platform) {}
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;

  const Platform& platform() const { return platform_; }
  VariableServer& Variables();
  PathResolver& Paths();

  // Error reporting. Shared: a report holds the object for its call, which may outlive this reference.
  std::shared_ptr<ErrorReportObject> FehlerObjekt;
  Integer FehlerZaehler = 0;
  std::string FeldU;
  Boolean FeldB = False;
  Long FeldF = 0;
  // Error scopes open on the stack, so a failed report knows which procedure it ends.
  int errorScopeDepth = 0;

  // Screen resolution and scale factors.
  Integer Aufloesung = 0;
  std::string AufloesungText;
  Single FaktorX = 0;
  Single FaktorY = 0;
  Single TwipsProPixelX = 0;
  Single TwipsProPixelY = 0;
  Boolean Arabisch = False;

  // Snapshot of the windows beside the host window.
  std::array<FensterEintrag, kFensterListeGroesse> FensterListe{};
  Integer FensterAnzahl = 0;

 private:
  Platform platform_;
  std::unique_ptr<VariableServer> variables_;
  std::unique_ptr<PathResolver> paths_;
};

}  // namespace ovrelt
