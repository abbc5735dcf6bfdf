#pragma once
// Turns a project-relative picture name into a picture, or tells the operator that it cannot.
#include <string>

#include "src/platform/module.h"
#include "src/platform/ports/ui.h"

namespace ovrelt {

// Never fails and never reports: a picture that cannot be loaded brings up a modal message naming its
// full file name and gives no picture. `name` is left unchanged.
PicturePtr LadeBild(Module& module, const std::string& name);

}  // namespace ovrelt
