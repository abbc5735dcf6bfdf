/*
 * Turns an INI-like file into sections of key and value entries, each with its line number, so
 * that a finding can name its place. Lines without "=" and entries ahead of the first section
 * header go into lists of their own instead of being dropped. Names compare without regard to
 * ASCII case, both in the lookup within a section and in the collecting of login keys, which works
 * on the parsed result.
 */
#include "tools/sim/definitions_file.h"

#include <algorithm>
#include <cctype>
#include <fstream>

namespace ovrelt::simtool {
namespace {

bool IsBlank(char c) { return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x1A; }

std::string Trim(const std::string& s) {
  std::size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// Strips one pair of equal quotes; a lone quote or an unequal pair stays.
std::string Unquote(const std::string& v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return v.substr(1, v.size() - 2);
  return v;
}

}  // namespace

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The first of several entries with the same key wins; null when there is none.
const DefinitionEntry* DefinitionSection::Find(const std::string& key) const {
  for (const auto& e : entries)
    if (SameName(e.key, key)) return &e;
  return nullptr;
}

DefinitionsFile ReadDefinitions(const std::filesystem::path& file) {
  DefinitionsFile out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  out.found = true;
  std::string raw;
  int number = 0;
  bool first = true;
  while (std::getline(in, raw)) {
    ++number;
    // With the byte order mark left on, a header on the first line would not start with "[" and
    // would be taken for an entry.
    if (first && raw.rfind("\xEF\xBB\xBF", 0) == 0) raw.erase(0, 3);
    first = false;
    // A lone CR ends a line for the reader too; the file's lines are counted by LF.
    for (std::string part; !raw.empty();) {
      std::size_t cr = raw.find('\r');
      part = raw.substr(0, cr);
      raw = cr == std::string::npos ? "" : raw.substr(cr + 1);
      std::string line = Trim(part);
      if (line.empty() || line[0] == ';') continue;
      // The name runs to the last "]" and what follows is ignored; without any "]" the line is
      // treated as an entry.
      if (line[0] == '[' && line.rfind(']') != std::string::npos) {
        out.sections.push_back({number, Trim(line.substr(1, line.rfind(']') - 1)), {}});
        continue;
      }
      std::size_t eq = line.find('=');
      // Trimming comes before unquoting, so blanks inside quotes survive: `Name = " x "` gives the
      // key `Name` and the value ` x `.
      DefinitionEntry entry{number, eq == std::string::npos ? line : Trim(line.substr(0, eq)),
                            eq == std::string::npos ? "" : Unquote(Trim(line.substr(eq + 1)))};
      if (eq == std::string::npos)
        out.malformed.push_back(entry);
      else if (out.sections.empty())
        out.beforeSections.push_back(entry);
      else
        out.sections.back().entries.push_back(entry);
    }
  }
  return out;
}

std::vector<std::string> LoginKeys(const DefinitionsFile& file) {
  std::vector<std::string> keys;
  for (const auto& s : file.sections)
    for (const auto& e : s.entries)
      if (SameName(e.key, "LoginKey") && !e.value.empty()) keys.push_back(e.value);
  return keys;
}

}  // namespace ovrelt::simtool
