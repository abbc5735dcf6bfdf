// The definitions file read by the control's profile reader, its entries with their lines, its login keys.
#include "tools/scenario/definitions_file.h"

#include <algorithm>
#include <cctype>

#include "backends/portable/profile_reader.h"

namespace ovrelt::simtool {

// Compares byte by byte without case. The lengths are compared first because std::equal takes b's
// length on trust, and the casts matter because tolower is undefined for negative char values.
bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::optional<long long> DecimalNumber(const std::string& text) {
  std::size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  // Rejects empty text and a lone sign; the limit of 12 digits keeps stoll below within the range
  // of long long, so it cannot throw.
  if (i == text.size() || text.size() - i > 12) return std::nullopt;
  for (std::size_t k = i; k < text.size(); ++k)
    if (!std::isdigit(static_cast<unsigned char>(text[k]))) return std::nullopt;
  return std::stoll(text);
}

std::optional<FunctionSectionName> ParseFunctionSectionName(const std::string& section) {
  const std::string marker = "_FUNCTION_";
  std::string upper = section;
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The last marker counts, so the designation may contain the marker itself. Upper-casing keeps
  // the length, so this position also fits the original: "Glue_Function_12" gives "Glue" and 12.
  std::size_t at = upper.rfind(marker);
  if (at == std::string::npos) return std::nullopt;
  std::optional<long long> n = DecimalNumber(section.substr(at + marker.size()));
  // DecimalNumber accepts a leading plus, but a section name may not have one; a minus is allowed.
  // The index is valid because a parsed number has at least one character.
  if (!n || *n < -32768 || *n > 32767 || section[at + marker.size()] == '+') return std::nullopt;
  return FunctionSectionName{section.substr(0, at), static_cast<int>(*n)};
}

// Returns the first match, so later repeats are ignored. The pointer is good only while the
// entries vector is unchanged.
const DefinitionEntry* DefinitionSection::Find(const std::string& key) const {
  for (const auto& e : entries)
    if (SameName(e.key, key)) return &e;
  return nullptr;
}

DefinitionsFile ReadDefinitions(const std::filesystem::path& file) {
  // The control's own reader, so that the lint sees what the control reads.
  portable::ProfileFile read = portable::ReadProfileFile(file.string());
  DefinitionsFile out;
  using Status = portable::ProfileFile::Status;
  // A file that exists but was refused still counts as found; the reason then goes into unread,
  // which stays empty for the other statuses.
  out.found = read.status != Status::kMissing;
  switch (read.status) {
    case Status::kNotRegular:
      out.unread = std::filesystem::is_directory(file) ? "is a directory, not a file" : "is not a regular file";
      break;
    case Status::kTooLarge:
      out.unread = "is larger than the 16 MiB the control reads";
      break;
    case Status::kUnreadable:
      out.unread = "cannot be read";
      break;
    default:
      break;
  }
  // Moves the strings out of the reader's result, which is local and not used again after these
  // loops.
  auto entry = [](portable::ProfileEntry& e) { return DefinitionEntry{e.line, std::move(e.key), std::move(e.value), std::move(e.raw)}; };
  for (auto& s : read.sections) {
    DefinitionSection section{s.line, std::move(s.name), {}};
    section.entries.reserve(s.entries.size());
    for (auto& e : s.entries) section.entries.push_back(entry(e));
    out.sections.push_back(std::move(section));
  }
  for (auto& e : read.beforeSections) out.beforeSections.push_back(entry(e));
  for (auto& e : read.malformed) out.malformed.push_back(entry(e));
  return out;
}

// Collects from all sections and includes repeated keys, even those Find would pass over, because
// a value that is not read is still a secret. Empty values are left out.
std::vector<std::string> LoginKeys(const DefinitionsFile& file) {
  std::vector<std::string> keys;
  for (const auto& s : file.sections)
    for (const auto& e : s.entries)
      if (SameName(e.key, "LoginKey") && !e.value.empty()) keys.push_back(e.value);
  return keys;
}

}  // namespace ovrelt::simtool
