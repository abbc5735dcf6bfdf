/*
 * Loads the texts of one language from a JSON file in the file area, a single flat object of key
 * to text. A missing file is reported through `found`, while one that is unreadable or wrongly
 * formed throws InputError under its display name.
 */
#include "tools/sim/language_texts.h"

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tools/sim/scenario.h"

namespace ovrelt::simtool {
namespace {

// Counts the LFs before the zero-based offset, which is capped at the text's end.
int LineOf(const std::string& text, std::size_t byte) {
  byte = std::min(byte, text.size());
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte), '\n'));
}

}  // namespace

std::filesystem::path LanguageTextsFile(const std::string& language) {
  return std::filesystem::path("Texts") / (language + ".json");
}

LanguageTexts LoadLanguageTextsFile(const std::filesystem::path& file, const std::string& displayName) {
  LanguageTexts out;
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return out;
  out.found = true;
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  // An empty file passes here and fails in the parser as invalid JSON.
  if (!in && !in.eof()) throw InputError(displayName + ": cannot be read");
  const std::string text = buffer.str();
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    std::size_t at = what.find(": ", what.find("parse error"));
    throw InputError(displayName + ":" + std::to_string(LineOf(text, e.byte == 0 ? 0 : e.byte - 1)) + ": invalid JSON" +
                     (at == std::string::npos ? "" : what.substr(at)));
  }
  if (!j.is_object()) throw InputError(displayName + ": expected one object of text key to text");
  for (const auto& [key, value] : j.items()) {
    // One value that is no string rejects the whole file.
    if (!value.is_string())
      throw InputError(displayName + ": " + nlohmann::json(key).dump() + ": expected a text (a string)");
    out.texts[key] = value.get<std::string>();
  }
  return out;
}

LanguageTexts LoadLanguageTexts(const std::filesystem::path& fileArea, const std::string& language) {
  std::filesystem::path relative = LanguageTextsFile(language);
  return LoadLanguageTextsFile(fileArea / relative, relative.generic_string());
}

}  // namespace ovrelt::simtool
