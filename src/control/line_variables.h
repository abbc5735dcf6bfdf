#pragma once
// The line's cyclic process variables, read on every refresh.

namespace ovrelt {

inline constexpr const char* kVarSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
inline constexpr const char* kVarHandEin = "Ch1.T_zyk_linie<.mw_handein>";
inline constexpr const char* kVarSchrittCustomer = "Ch1.T_zyk_linie<.mw_schritt_customer>";
inline constexpr const char* kVarFunktion = "Ch1.T_zyk_linie<.mw_funktion>";
inline constexpr const char* kVarHandEin2 = "Ch1.T_zyk_linie<.mw_handein2>";

}  // namespace ovrelt
