#pragma once
// One function's definition as read from the definitions file, and the state of its open application.
#include <string>

#include "src/platform/vb_types.h"

namespace ovrelt {

struct ExternFunktion {
  Long Fenster = 0;
  std::string Program;
  std::string SymbolName;
  std::string Parameter;
  std::string WindowName;
  std::string WindowName2;
  Integer PosMode = 0;
  Integer PosLeft = 0;
  Integer PosTop = 0;
  Integer PosWidth = 0;
  Integer PosHeight = 0;
  Integer EndTime = 0;
  Integer EndMode = 0;
  std::string EndWindowName;
  std::string EndWindowName2;
  Boolean EndWhenExitWindow = False;
  Boolean ExternOffen = False;
  Integer WaitBeforeLogin = 0;
  Boolean RemoteDeskTop = False;
  std::string LoginKey;  // a secret: typed, never reported, traced or logged
  Boolean ChangePic = False;
  std::string Picture;
  Integer PasswordLevel = 0;
  Integer SchrittAmOffen = 0;
  std::string FensterVorher;
  std::string Fenster2Vorher;
};

// What opening and closing report to the function key.
inline constexpr Integer kGeoeffnet = 1;
inline constexpr Integer kGeschlossen = 2;
inline constexpr Integer kNichtGeoeffnet = 11;
inline constexpr Integer kNichtGeschlossen = 12;

// Waits for other programs poll in steps of this length, letting messages through.
inline constexpr Long kPollMs = 100;

inline constexpr const char* kDefinitionsFile = "MaterialChange\\MaterialChange.dat";

}  // namespace ovrelt
