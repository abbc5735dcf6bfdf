#pragma once
// The one error routine, and the per-procedure scope that reports a failing statement and goes on.
#include <exception>
#include <new>
#include <string>
#include <utility>

#include "src/platform/module.h"
#include "src/platform/runtime_error.h"

namespace ovrelt {

// Builds the report text from the module's report fields and the procedure name.
std::string ReportText(const Module& module, const std::string& procName);

// Forwards one report to the error-report object, creating it on the first report. Traps nothing: a
// failing object, or memory running out while reporting, throws ReportFailure, which ends the reporting
// procedure.
void ErrMessage(Module& module, double number, std::string description, std::string source,
                const std::string& procName);

// Closes the error-report object at an instance's end, also one whose first report failed; failures are
// ignored.
void CloseErrorReport(Module& module) noexcept;

// Runs each statement of a procedure: a failing statement is reported under the procedure's name and
// the procedure goes on with the next one; a failing condition counts as true. A statement that calls a
// procedure whose own report failed is a failing statement too: it is reported here, with the report
// object's error. When a report of this scope fails, the procedure ends and its caller takes over.
class ErrorScope {
 public:
  enum Mode { kReport, kPassFailures };
  // kPassFailures: the handler is off; the first failure leaves the procedure to its caller.
  // `procName` outlives the scope (a literal): the name becomes a string only when a report needs it, so a
  // procedure that fails nothing allocates nothing for its scope.
  ErrorScope(Module& module, const char* procName, Mode mode = kReport)
      : module_(module), procName_(procName), mode_(mode), depth_(++module.errorScopeDepth) {}
  ~ErrorScope() { --module_.errorScopeDepth; }
  ErrorScope(const ErrorScope&) = delete;
  ErrorScope& operator=(const ErrorScope&) = delete;

  template <class F>
  void step(F&& statement) {
    if (mode_ == kPassFailures) return passed(std::forward<F>(statement));
    reported(std::forward<F>(statement));
  }

  template <class F>
  bool test(F&& condition) {
    if (mode_ == kPassFailures) return passed(std::forward<F>(condition));
    bool result = true;  // a failing condition counts as true
    reported([&] { result = std::forward<F>(condition)(); });
    return result;
  }

  // For work that must be done whatever the report object does (the timer stopped, the application
  // closed, the key's press carried out): a statement whose report fails does not end the procedure here.
  // The first such failure leaves it at finish(), once the work is done.
  template <class F>
  void stepRegardless(F&& statement) {
    try {
      step(std::forward<F>(statement));
    } catch (const ReportFailure&) {
      keep();
    }
  }
  template <class F>
  bool testRegardless(F&& condition) {
    try {
      return test(std::forward<F>(condition));
    } catch (const ReportFailure&) {
      keep();
      return true;
    }
  }
  void finish() {
    if (kept_) std::rethrow_exception(std::exchange(kept_, nullptr));
  }

  void report(const RuntimeError& e) {
    try {
      ErrMessage(module_, e.number, e.description, e.source, procName_);
    } catch (ReportFailure& f) {
      f.scopeDepth = depth_;
      throw;
    } catch (const std::bad_alloc&) {
      // Making the report's arguments ran out of memory: the report failed like any other.
      throw ReportFailure(OutOfMemory(), depth_);
    }
  }

  const char* procName() const { return procName_; }
  Module& module() { return module_; }

 private:
  // With the handler off, a callee whose own report failed has failed too: its caller gets the report
  // object's error as this procedure's error, not a failure the boundary would take for a contained one.
  template <class F>
  static decltype(auto) passed(F&& statement) {
    try {
      return std::forward<F>(statement)();
    } catch (const ReportFailure& f) {
      throw RuntimeError(f.cause);
    }
  }
  // Runs `statement`; its failure is reported here, and only this scope's own failed report goes on up.
  template <class F>
  void reported(F&& statement) {
    try {
      std::forward<F>(statement)();
    } catch (const ReportFailure& f) {
      if (f.scopeDepth <= depth_) throw;  // this scope's own report failed
      report(f.cause);
    } catch (const RuntimeError& e) {
      report(e);
    } catch (const std::bad_alloc&) {
      report(OutOfMemory());
    }
  }
  void keep() {
    if (!kept_) kept_ = std::current_exception();
  }

  Module& module_;
  const char* procName_;
  Mode mode_;
  int depth_;
  std::exception_ptr kept_;
};

}  // namespace ovrelt
