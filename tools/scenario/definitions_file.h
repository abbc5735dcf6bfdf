#pragma once
// The definitions file read once, by the control's profile reader, with the line of every entry: trimmed
// lines, "[name]" headers, key=value entries trimmed around "=", a value in matching quotes loses them; where
// names repeat (case-insensitively) only the first section or key is read.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovrelt::simtool {

struct DefinitionEntry {
  int line = 0;
  std::string key;
  std::string value;  // as the reader returns it
  std::string raw;    // before its quotes are dropped: what the integer reader parses
};

struct DefinitionSection {
  int line = 0;
  std::string name;
  std::vector<DefinitionEntry> entries;
  // The entry the reader finds for `key`, or null.
  const DefinitionEntry* Find(const std::string& key) const;
};

struct DefinitionsFile {
  bool found = false;
  std::string unread;  // why a file that is there is not read at all ("is larger than ..."), or ""
  std::vector<DefinitionSection> sections;
  std::vector<DefinitionEntry> beforeSections;  // entries above the first header: never read
  std::vector<DefinitionEntry> malformed;       // lines that are neither header, entry, comment (";") nor blank
};

DefinitionsFile ReadDefinitions(const std::filesystem::path& file);

bool SameName(const std::string& a, const std::string& b);

// A decimal number of at most 12 digits with an optional sign, as the file's integers are written.
std::optional<long long> DecimalNumber(const std::string& text);

// A section the control reads is named <designation>_Function_<number>, the number a 16-bit one.
struct FunctionSectionName {
  std::string designation;
  int number = 0;
};
// nullopt for a section of any other name.
std::optional<FunctionSectionName> ParseFunctionSectionName(const std::string& section);

// Every "LoginKey" value of the file: secrets that no output may show.
std::vector<std::string> LoginKeys(const DefinitionsFile& file);

}  // namespace ovrelt::simtool
