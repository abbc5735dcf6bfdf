// The pictures' file names: machine symbols, step-kind symbols and function symbols per resolution.
#include "src/stepdisplay/picture_names.h"

#include "src/platform/conversions.h"

namespace ovrelt::bilder {
namespace {

constexpr const char* kGif = ".gif";
constexpr const char* kStandard = "Standard\\";
constexpr const char* kProgPrefix = "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Prog_";

}  // namespace

// The std::string wrap is needed because two C string pointers cannot be added with +.
std::string OkDatei(const std::string& aufloesung) { return std::string(kStandard) + "OK_" + aufloesung + kGif; }

std::string StandardFunktionsSymbol(const std::string& aufloesung) { return kProgPrefix + aufloesung + kGif; }

std::string KonfiguriertesSymbol(const std::string& symbolName, const std::string& aufloesung) {
  std::string name = symbolName;
  // InStr counts from 1 and gives 0 for no match, hence the test and the at - 1: "Pump.gif" gives
  // 5, so erase(4) leaves "Pump". Whatever follows the match goes too, while "Pump.GIF" stays
  // whole and ends as "Pump.GIF_" plus resolution and ".gif".
  if (std::size_t at = InStr(name, kGif); at > 0) name.erase(at - 1);
  return name + "_" + aufloesung + kGif;
}

std::string ArtDatei(const std::string& ocxName, const std::string& artText, const std::string& aufloesung) {
  // No separators are added here because the kind texts bring their own underscores: "X", "_Hand_"
  // and "800" give "Standard\X\X_Hand_800.gif".
  return kStandard + ocxName + "\\" + ocxName + artText + aufloesung + kGif;
}

std::string PlusDatei(const std::string& ocxName, const std::string& aufloesung) {
  return ArtDatei(ocxName, kPlus, aufloesung);
}

std::string MaschinenSymbol(const std::string& designation, const std::string& aufloesung) {
  return std::string(kStandard) + "MachineSymbol_" + designation + "_" + aufloesung + kGif;
}

}  // namespace ovrelt::bilder
