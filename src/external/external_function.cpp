// RunReportingBack: runs the opening or the closing of an external application so that the function key
// always hears back.
#include "src/control/schrittleiste.h"

namespace ovrelt {

void Schrittleiste::RunReportingBack(void (Schrittleiste::*body)(bool& reportedBack), Integer code) {
  bool reportedBack = false;
  try {
    (this->*body)(reportedBack);
  } catch (const ReportFailure&) {
    if (!reportedBack && Beenden == False) FunktionAusgeführt(code);
    throw;
  }
}

}  // namespace ovrelt
