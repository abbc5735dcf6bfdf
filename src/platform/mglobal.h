#pragma once
// Screen resolution, scaling of the panel's parts, snapping to the pixel grid, the module's name.
#include <string>

#include "src/platform/module.h"
#include "src/platform/ports/ui.h"

namespace ovrelt {

namespace screen {
inline constexpr Integer kMinWidth = 800;
inline constexpr Integer kWidth800 = 800, kHeight800 = 600;
inline constexpr Integer kWidth1024 = 1024, kHeight1024 = 768;
inline constexpr Integer kWidth1280 = 1280, kHeight1280 = 1024;
}  // namespace screen

inline constexpr const char* kVarAufloesung = "parameter<.aufloesung>";
inline constexpr const char* kVarArabisch = "Ch-1.param_client<.arabisch>";

void HoleAufloesung(Module& module, Integer designWidth);

// Sets each geometry value given (not 0), scales each one left at 0 when the screen differs from the
// design screen, and with fontScaling -1 scales the font (a text control gets a font class instead).
void PosObjekt(Module& module, Control& control, Single height, Single left, Single top, Single width,
               Integer fontScaling, Integer minFontSize, Integer designWidth, Integer designTwipsX,
               Integer designTwipsY, Integer keepAlignment);

// The largest whole-pixel distance not above `value` twips; 0 when the computation fails.
Integer KorrekturTwipPix(Module& module, Single value, Integer horizontal, Integer designWidth, Integer designTwipsX,
                         Integer designTwipsY);

std::string HoleOCXNamen(Module& module);

}  // namespace ovrelt
