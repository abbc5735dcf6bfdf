#pragma once
// The one failure type of the core: a run-time error with the classic number, description and source.
#include <stdexcept>
#include <string>

#include "src/platform/vb_types.h"

namespace ovrelt {

namespace err {
inline constexpr Long kIllegalCall = 5;
inline constexpr Long kOverflow = 6;
inline constexpr Long kOutOfMemory = 7;
inline constexpr Long kSubscript = 9;
inline constexpr Long kDivisionByZero = 11;
inline constexpr Long kTypeMismatch = 13;
inline constexpr Long kObjectNotSet = 91;
inline constexpr Long kFileNotFound = 53;
inline constexpr Long kPathNotFound = 76;
inline constexpr Long kCannotCreate = 429;
inline constexpr Long kNoSuchMember = 438;
inline constexpr Long kInvalidPicture = 481;
}  // namespace err

struct RuntimeError : std::runtime_error {
  RuntimeError(Long number, std::string description, std::string source = {})
      : std::runtime_error(description), number(number), description(std::move(description)), source(std::move(source)) {}
  Long number;
  std::string description;
  std::string source;
};

// The error-report object itself failed. It ends the procedure whose report failed; that procedure's caller
// takes the call for a failing statement and reports `cause` in turn. What no procedure is left to report
// is contained at the boundary to the host.
struct ReportFailure : std::runtime_error {
  ReportFailure(const RuntimeError& cause, int scopeDepth)
      : std::runtime_error(cause.description), cause(cause), scopeDepth(scopeDepth) {}
  RuntimeError cause;
  // Nesting depth of the error scope whose report failed; only scopes outside it take the failure up.
  int scopeDepth;
};

inline RuntimeError OutOfMemory() { return RuntimeError(err::kOutOfMemory, "Out of memory"); }

[[noreturn]] inline void RaiseOverflow() { throw RuntimeError(err::kOverflow, "Overflow"); }
[[noreturn]] inline void RaiseSubscript() { throw RuntimeError(err::kSubscript, "Subscript out of range"); }
[[noreturn]] inline void RaiseTypeMismatch() { throw RuntimeError(err::kTypeMismatch, "Type mismatch"); }
[[noreturn]] inline void RaiseObjectNotSet() {
  throw RuntimeError(err::kObjectNotSet, "Object variable or With block variable not set");
}
[[noreturn]] inline void RaiseNoSuchMember() {
  throw RuntimeError(err::kNoSuchMember, "Object doesn't support this property or method");
}

}  // namespace ovrelt
