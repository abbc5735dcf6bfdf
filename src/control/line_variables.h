#pragma once
// The line's cyclic process variables, read on every refresh, and the bits the control looks at.
#include <string>

#include "src/platform/vb_types.h"

namespace ovrelt {

inline constexpr const char* kVarSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
inline constexpr const char* kVarHandEin = "Ch1.T_zyk_linie<.mw_handein>";
inline constexpr const char* kVarSchrittCustomer = "Ch1.T_zyk_linie<.mw_schritt_customer>";
inline constexpr const char* kVarFunktion = "Ch1.T_zyk_linie<.mw_funktion>";
inline constexpr const char* kVarHandEin2 = "Ch1.T_zyk_linie<.mw_handein2>";

// The cyclic names as the variable server takes them, made once per instance: a tick reads them for months.
struct CyclicNames {
  const std::string schrittAm{kVarSchrittAm};
  const std::string handEin{kVarHandEin};
  const std::string schrittCustomer{kVarSchrittCustomer};
  const std::string funktion{kVarFunktion};
  const std::string handEin2{kVarHandEin2};
};

// A name made from one text (a designation, the resolution text), made again only when that text changes.
class DerivedName {
 public:
  template <class Make>
  const std::string& For(const std::string& from, Make make) {
    if (!made_ || from != from_) {
      name_ = make(from);
      from_ = from;
      made_ = true;
    }
    return name_;
  }

 private:
  bool made_ = false;
  std::string from_;
  std::string name_;
};

// Bits of the hand-input word that offer the keys.
inline constexpr Integer kOkBit = 0x100;
inline constexpr Integer kFunktionsBit = 0x200;
// Bit 3 of a machine's acknowledgement word: the operator has acknowledged the step.
inline constexpr Integer kQuittungsBit = 8;

// The machine's acknowledgement word, read by the step display and written by the OK key.
inline std::string QuittungsVariable(const std::string& designation) {
  return "Ch1." + designation + "_T_zyk_allge<.m" + designation + "_mw_visubits>";
}

}  // namespace ovrelt
