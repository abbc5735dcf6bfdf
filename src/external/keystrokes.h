#pragma once
// Synthesized keystrokes for a login typed into another program's window.
#include <string>

#include "src/platform/module.h"

namespace ovrelt {

// Types a key string: "{TAB}", "{ENTER}", "{S-...}" (Shift), "{ALT-...}" (Alt), "{x}" (the key of x without
// the modifiers the layout wants for it), "-" (keypad minus), any other character as the layout types it.
// The string may be a secret: no report, trace or log names what is typed.
void KeysSenden(Module& module, const std::string& Keys);

// Switches Num Lock, Scroll Lock and Caps Lock off unless one is held down.
void KeysResetten(Module& module);

}  // namespace ovrelt
