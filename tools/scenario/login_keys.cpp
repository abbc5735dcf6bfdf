// The login keys that outputs hide, and their masking.
#include "tools/scenario/login_keys.h"

namespace ovrelt::simtool {

// Picks the login keys long enough to hide, and finds or replaces them in a text by plain,
// case-sensitive substring search.
std::vector<std::string> HiddenLoginKeys(const DefinitionsFile& file) {
  std::vector<std::string> hidden;
  for (auto& key : LoginKeys(file))
    if (key.size() >= kShortestHiddenLoginKey) hidden.push_back(std::move(key));
  return hidden;
}

bool HoldsLoginKey(const std::string& text, const std::vector<std::string>& keys) {
  for (const auto& key : keys)
    if (!key.empty() && text.find(key) != std::string::npos) return true;
  return false;
}

std::string MaskLoginKeys(std::string text, const std::vector<std::string>& keys) {
  const std::string mask = kHiddenLoginKey;
  for (const auto& key : keys) {
    if (key.empty()) continue;
    // The search resumes behind the inserted mask, so a key that occurs in the mask itself, such
    // as "*", cannot loop for ever.
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + mask.size()))
      text.replace(at, key.size(), mask);
  }
  return text;
}

}  // namespace ovrelt::simtool
