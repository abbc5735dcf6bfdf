#pragma once
// The language texts of a file area. Each language is one file, <fileArea>/Texts/<language>.json, holding
// a single flat JSON object in UTF-8 that maps a text key to its text:
//   { "@MaterialChange.M1.3": "Change the cutting blade", "@MaterialChange.M1.4": "..." }
// Keys are matched exactly (the host's language control does no folding); values must be strings.
#include <filesystem>
#include <map>
#include <string>

namespace ovrelt::simtool {

// Relative to the file area, as messages name it.
std::filesystem::path LanguageTextsFile(const std::string& language);

struct LanguageTexts {
  bool found = false;  // false: the file does not exist, texts is empty
  std::map<std::string, std::string> texts;
};

// Throws InputError ("Texts/en.json:3: ...") when the file exists but is not such an object.
LanguageTexts LoadLanguageTexts(const std::filesystem::path& fileArea, const std::string& language);
// The same for a given file; `displayName` names it in messages.
LanguageTexts LoadLanguageTextsFile(const std::filesystem::path& file, const std::string& displayName);

}  // namespace ovrelt::simtool
