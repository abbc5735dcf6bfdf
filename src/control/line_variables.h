#pragma once
// The line's cyclic process variables, read on every refresh, and the bits the control looks at.
#include "src/platform/vb_types.h"

namespace ovrelt {

inline constexpr const char* kVarSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
inline constexpr const char* kVarHandEin = "Ch1.T_zyk_linie<.mw_handein>";
inline constexpr const char* kVarSchrittCustomer = "Ch1.T_zyk_linie<.mw_schritt_customer>";
inline constexpr const char* kVarFunktion = "Ch1.T_zyk_linie<.mw_funktion>";
inline constexpr const char* kVarHandEin2 = "Ch1.T_zyk_linie<.mw_handein2>";

// Bits of the hand-input word that offer the keys.
inline constexpr Integer kOkBit = 0x100;
inline constexpr Integer kFunktionsBit = 0x200;
// Bit 3 of a machine's acknowledgement word: the operator has acknowledged the step.
inline constexpr Integer kQuittungsBit = 8;

}  // namespace ovrelt
