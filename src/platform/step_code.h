#pragma once
// The line's step code: the machine's number times 1000 plus the step's; 999 and below mean no step.
#include "src/platform/vb_types.h"

namespace ovrelt {

inline constexpr Integer kNoStep = 999;
inline constexpr long kStepsPerMachine = 1000;

constexpr bool StepActive(long code) { return code > kNoStep; }
// Only meaningful for an active code.
constexpr long StepMachine(long code) { return code / kStepsPerMachine; }
constexpr long StepNumber(long code) { return code - kStepsPerMachine * StepMachine(code); }

}  // namespace ovrelt
