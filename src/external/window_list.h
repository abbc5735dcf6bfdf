#pragma once
// The snapshot of the windows beside the host window, and the search of a title pattern in it.
#include <string>

#include "src/platform/module.h"

namespace ovrelt {

// Fills the module's window list: the titled windows below StartFenster in the z-order, nearest first,
// then those above it, nearest first. StartFenster 0 or gone gives an empty list.
void FensterEinlesen(Module& module, const Long& StartFenster);

// First listed window whose upper-case title fits the pattern: no "*" = equal, a leading "*" = contains
// the rest, a later "*" = starts with the text around it. FensterHandle is 0 when none fits.
bool SucheWindow(Module& module, const std::string& Muster, Long& FensterHandle);

}  // namespace ovrelt
