#pragma once
// The scenario's own desktop windows (`desktop.windows`), which no program of the line owns: winhost makes
// them itself, and traces their placing and closing as the stand-ins trace their windows'.
#include "tools/scenario/scenario.h"

namespace ovrelt::winhost {

// Opens the window, active or not as the scenario says, and traces its opening.
void OpenDesktopWindow(const simtool::WindowSpec& window);

}  // namespace ovrelt::winhost
