#pragma once
// The definitions' login keys, which no output may show: which of them are hidden, and the one function
// that hides them wherever a text leaves the program (trace, storyboard, serve's page and its JSON, winhost).
#include <cstddef>
#include <string>
#include <vector>

#include "tools/scenario/definitions_file.h"

namespace ovrelt::simtool {

inline constexpr char kHiddenLoginKey[] = "***";
// A shorter login key protects nothing, and hiding it would blot out ordinary words.
inline constexpr std::size_t kShortestHiddenLoginKey = 4;

// Every "LoginKey" value of the file that outputs hide.
std::vector<std::string> HiddenLoginKeys(const DefinitionsFile& file);

// Whether `text` holds any of `keys`.
bool HoldsLoginKey(const std::string& text, const std::vector<std::string>& keys);
// `text` with each of `keys` shown as "***", the keys in their order.
std::string MaskLoginKeys(std::string text, const std::vector<std::string>& keys);

}  // namespace ovrelt::simtool
