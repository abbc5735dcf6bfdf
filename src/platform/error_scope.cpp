// ErrMessage and CloseErrorReport: a failure reported through the host's error-report object.
#include "src/platform/error_scope.h"

#include <limits>
#include <new>

namespace ovrelt {

std::string ReportText(const Module& module, const std::string& procName) {
  const char* b = module.FeldB == True ? "true" : "false";
  return "###U:" + module.FeldU + "### ###B:" + b + "### ###F:" + std::to_string(module.FeldF) + "###" + procName;
}

void ErrMessage(Module& module, double number, std::string description, std::string source,
                const std::string& procName) {
  try {
    Boolean first = False;
    if (module.FehlerZaehler == 0) {
      module.FehlerObjekt = module.platform().host.CreateErrorReportObject();
      first = True;
    }
    if (!module.FehlerObjekt) RaiseObjectNotSet();
    std::string text = ReportText(module, procName);
    module.FehlerObjekt->ErrMessage(number, description, source, text, first);
    // The count saturates: wrapping to 0 would mark a later report as the first to a new object.
    if (module.FehlerZaehler < std::numeric_limits<Integer>::max()) ++module.FehlerZaehler;
  } catch (const RuntimeError& e) {
    throw ReportFailure(e, module.errorScopeDepth);
  } catch (const std::bad_alloc&) {
    throw ReportFailure(OutOfMemory(), module.errorScopeDepth);
  }
}

// An object whose first report failed has a count of 0 but exists: it is closed as well, or it would
// never hear CloseMe.
void CloseErrorReport(Module& module) noexcept {
  if (module.FehlerZaehler == 0 && !module.FehlerObjekt) return;
  try {
    if (module.FehlerObjekt) module.FehlerObjekt->CloseMe();
  } catch (...) {
  }
  module.FehlerObjekt.reset();
  module.FehlerZaehler = 0;
}

}  // namespace ovrelt
