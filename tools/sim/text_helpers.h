#pragma once
// Text helpers the simulator's commands share: text made safe for a terminal and short, file-area names and keys as
// the commands show and compare them, and the nearest of some names to a mistyped one.
#include <string>
#include <vector>

namespace ovrelt::simtool {

// The text with control characters and bytes that are no UTF-8 escaped (\x1b, \u009b), safe for a terminal,
// and Shortened: every line a command prints passes here.
std::string Printable(const std::string& text);

// A line as the tools show it, whatever input it quotes: past 400 characters, each run of more than 80
// without a blank (a name, key, path or value that came in) keeps its first 50 and last 20 around "…",
// and a line still too long keeps its first 300 and last 80 characters around " … ".
std::string Shortened(const std::string& text);

// A name as the control asks for it ("Standard\OK_800.gif") with forward slashes, as the commands show it.
std::string Slashed(std::string name);

// A name as the control's case-blind comparisons see it (ASCII letters in lower case).
std::string Folded(std::string name);

// A step's text key as the control asks for it: "@MaterialChange.", a designation, "." and the step number
// as Str writes it (0 to 999, no leading zero).
bool ParseStepTextKey(const std::string& key, std::string* designation, int* step);

// Of `names`, the one `typed` most likely means: the nearest by letters typed wrong, left out, added or
// swapped with a neighbour, without regard to case, and only when it is near enough to be a slip (two
// edits in a long name, one in a short one). "" when none is.
std::string LikelyMeant(const std::string& typed, const std::vector<std::string>& names);

}  // namespace ovrelt::simtool
