#pragma once
// Text helpers the simulator's commands share: text made safe for a terminal, and file-area names as the
// commands show and compare them.
#include <string>

namespace ovrelt::simtool {

// The text with control characters and bytes that are no UTF-8 escaped (\x1b, \u009b), safe for a terminal.
std::string Printable(const std::string& text);

// A name as the control asks for it ("Standard\OK_800.gif") with forward slashes, as the commands show it.
std::string Slashed(std::string name);

// A name as the control's case-blind comparisons see it (ASCII letters in lower case).
std::string Folded(std::string name);

}  // namespace ovrelt::simtool
