#pragma once
// Replaces a loaded module's import of one function by another, in that module only: winhost follows some
// of the control's own calls so (see scenario_clock.h), while the calls still go on to the system.
#include <windows.h>

namespace ovrelt::winhost {

// Points `module`'s import of `function` from `dll` (its name as the module imports it, case ignored) at
// `replacement`. The function it called before, or null when the module imports no such function.
void* ReplaceImport(HMODULE module, const char* dll, const char* function, void* replacement);

}  // namespace ovrelt::winhost
