#pragma once
// The file names of every picture the step display shows, relative to the project's file area.
// Each name but the blank key face carries the resolution text, so each resolution has its own set.
#include <string>

namespace ovrelt::bilder {

inline constexpr const char* kEmpty = "Standard\\Empty.gif";

// Kind texts of the step-kind symbols, and of the plus between them.
inline constexpr const char* kHand = "_Hand_";
inline constexpr const char* kHandS = "_HandS_";
inline constexpr const char* kView = "_View_";
inline constexpr const char* kReset = "_Reset_";
inline constexpr const char* kStart = "_Start_";
inline constexpr const char* kPlus = "_Plus_";

std::string OkDatei(const std::string& aufloesung);
// The default lies in a fixed folder with a fixed prefix, whatever the module is called.
std::string StandardFunktionsSymbol(const std::string& aufloesung);
// A configured name is cut before its first ".gif" (case-sensitive) and gets "_", R, ".gif".
std::string KonfiguriertesSymbol(const std::string& symbolName, const std::string& aufloesung);
// Step-kind and plus symbols lie in the folder named after the module.
std::string ArtDatei(const std::string& ocxName, const std::string& artText, const std::string& aufloesung);
std::string PlusDatei(const std::string& ocxName, const std::string& aufloesung);
std::string MaschinenSymbol(const std::string& designation, const std::string& aufloesung);

}  // namespace ovrelt::bilder
