// The file area's language texts for one language.
#include "tools/scenario/language_texts.h"

#include <nlohmann/json.hpp>

#include "tools/scenario/json_input.h"
#include "tools/scenario/scenario.h"

namespace ovrelt::simtool {

// Loads one language's texts. The language name becomes a relative path, which is joined to the
// file area for reading and, left unjoined and with forward slashes, names the file in error
// messages.
std::filesystem::path LanguageTextsFile(const std::string& language) {
  return std::filesystem::path("Texts") / (language + ".json");
}

LanguageTexts LoadLanguageTextsFile(const std::filesystem::path& file, const std::string& displayName) {
  LanguageTexts out;
  std::error_code ec;
  // A dangling symbolic link fails the first test but passes the second, so it goes on to the
  // reader instead of counting as an absent file.
  if (!std::filesystem::exists(file, ec) && !std::filesystem::is_symlink(file, ec)) return out;
  out.found = true;
  const std::string text = ReadInputFile(file, displayName, kMaxTextsBytes);
  const nlohmann::json j = ParseJsonInput(text, displayName, nullptr, true).root;
  if (!j.is_object()) throw InputError(displayName + ": expected one object of text key to text");
  for (const auto& [key, value] : j.items()) {
    if (!value.is_string()) throw InputError(displayName + ": " + JsonPathKey("", key) + ": expected a text (a string)");
    out.texts[key] = value.get<std::string>();
  }
  return out;
}

LanguageTexts LoadLanguageTexts(const std::filesystem::path& fileArea, const std::string& language) {
  std::filesystem::path relative = LanguageTextsFile(language);
  return LoadLanguageTextsFile(fileArea / relative, relative.generic_string());
}

}  // namespace ovrelt::simtool
