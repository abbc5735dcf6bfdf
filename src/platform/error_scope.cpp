// ErrMessage and CloseErrorReport: a failure reported through the host's error-report object.
#include "src/platform/error_scope.h"

#include <limits>
#include <memory>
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
    // The object may run a message loop in its call (a dialog): a report nested in it, or a control's end
    // that closes the object, must neither free it under the call nor leave a count without an object.
    const std::shared_ptr<ErrorReportObject> object = module.FehlerObjekt;
    if (!object) RaiseObjectNotSet();
    std::string text = ReportText(module, procName);
    // Counted as it goes out, so that a report nested in this one is no first report too; taken back when
    // the call fails, unless the object was closed or replaced meanwhile. The count saturates: wrapping to
    // 0 would mark a later report as the first to a new object.
    const bool counted = module.FehlerZaehler < std::numeric_limits<Integer>::max();
    if (counted) ++module.FehlerZaehler;
    try {
      object->ErrMessage(number, description, source, text, first);
    } catch (...) {
      if (counted && module.FehlerObjekt == object && module.FehlerZaehler > 0) --module.FehlerZaehler;
      throw;
    }
  } catch (const RuntimeError& e) {
    throw ReportFailure(e, module.errorScopeDepth);
  } catch (const std::bad_alloc&) {
    throw ReportFailure(OutOfMemory(), module.errorScopeDepth);
  }
}

// An object whose first report failed has a count of 0 but exists: it is closed as well, or it would
// never hear CloseMe. It is the module's no longer while it closes, and held until then: a report that its
// closing lets run (a dialog) goes to a new object, and another end finds nothing left to close.
void CloseErrorReport(Module& module) noexcept {
  if (module.FehlerZaehler == 0 && !module.FehlerObjekt) return;
  const std::shared_ptr<ErrorReportObject> object = std::move(module.FehlerObjekt);
  module.FehlerObjekt = nullptr;
  module.FehlerZaehler = 0;
  try {
    if (object) object->CloseMe();
  } catch (...) {
  }
}

}  // namespace ovrelt
