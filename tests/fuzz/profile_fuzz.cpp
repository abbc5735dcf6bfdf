// The portable profile reader and the control's readers on top of it. One input is a section name, a key
// name and the file's bytes, separated by the first two line feeds ("M1_Function_3\nProgram\n[M1_...").
// Properties: a call ends; a string has at most 254 characters and its count is its number of characters;
// the integer reader gives the low 16 bits of the platform's 32-bit result and the default exactly when
// the string reader finds nothing; for plain names in a file without CR, the one-pass reader of the lint
// finds what a look-up finds.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "backends/portable/profile_reader.h"
#include "backends/sim/sim_world.h"
#include "src/external/profile_readers.h"
#include "tests/fuzz/fuzz_target.h"

namespace ovrelt::fuzz {
namespace {

// One file per process, rewritten for each input; the readers open it afresh on every call, as they do.
class ScratchFile {
 public:
  ScratchFile()
      : path_((std::filesystem::temp_directory_path() / ("ovrelt-profile-fuzz-" + std::to_string(getpid()) + ".dat"))
                  .string()) {}
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  const std::string& Write(std::string_view bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    FUZZ_CHECK(out.good(), "cannot write " + path_);
    return path_;
  }

 private:
  std::string path_;
};

std::size_t CodePoints(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// Names of letters, digits and "_" compare the same way in both readers without any case folding but ASCII's.
bool PlainName(std::string_view s) {
  if (s.empty()) return false;
  for (const char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

bool SameAscii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// What the lint's reader says a look-up of section/key finds: nullopt for nothing, else the unquoted value.
std::optional<std::string> LintFinds(const portable::ProfileFile& file, std::string_view section, std::string_view key) {
  for (std::size_t s = 0; s < file.sections.size(); ++s) {
    const portable::ProfileSection& sec = file.sections[s];
    if (!SameAscii(sec.name, section)) continue;
    const int end = s + 1 < file.sections.size() ? file.sections[s + 1].line : 1 << 30;
    int hiddenAt = 1 << 30;  // a line "key" without "=" hides every later "key=..." of the section
    for (const auto& m : file.malformed)
      if (m.line >= sec.line && m.line <= end && SameAscii(m.key, key)) hiddenAt = std::min(hiddenAt, m.line);
    for (const auto& e : sec.entries) {
      if (!SameAscii(e.key, key)) continue;
      if (e.line > hiddenAt) return std::nullopt;
      return e.value;
    }
    return std::nullopt;  // only the first section of a name is searched
  }
  return std::nullopt;
}

sim::SimWorld& World() {
  static sim::SimWorld world;
  return world;
}

}  // namespace

int FuzzProfile(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl1 = input.find('\n');
  if (nl1 == std::string_view::npos) return 0;
  const std::size_t nl2 = input.find('\n', nl1 + 1);
  if (nl2 == std::string_view::npos) return 0;
  const std::string section(input.substr(0, nl1));
  const std::string key(input.substr(nl1 + 1, nl2 - nl1 - 1));
  static ScratchFile scratch;
  const std::string& file = scratch.Write(input.substr(nl2 + 1));

  std::string value;
  const std::uint32_t count = portable::GetPrivateProfileStringA(section, key, std::string(255, ' '), value, 255, file);
  FUZZ_CHECK(count <= 254, std::to_string(count));
  FUZZ_CHECK(count == CodePoints(value), std::to_string(count) + " for " + std::to_string(CodePoints(value)));

  const std::uint32_t withMinusOne = portable::GetPrivateProfileIntA(section, key, -1, file);
  const std::uint32_t withSeven = portable::GetPrivateProfileIntA(section, key, 7, file);
  if (count == 0) {
    FUZZ_CHECK(withMinusOne == 0xFFFFFFFFu && withSeven == 7u, "no value, yet the default is not used");
  } else {
    FUZZ_CHECK(withMinusOne == withSeven, "a value, yet the result follows the default");
  }

  // The control's readers, without the host's path resolution and without messages.
  Module& m = World().module();
  const std::size_t reports = World().host.reports().size();
  const std::string read = LoadIniString(m, section, key, file, False, False);
  FUZZ_CHECK(read == (count > 0 ? value : std::string()), "LoadIniString differs from the platform reader");
  const Integer integer = LoadIniInteger(m, section, key, file, False, False);
  FUZZ_CHECK(integer == static_cast<Integer>(static_cast<std::uint16_t>(withMinusOne & 0xFFFFu)),
             std::to_string(integer) + " for " + std::to_string(withMinusOne));
  const Boolean boolean = LoadIniBoolean(m, section, key, file, False, False);
  FUZZ_CHECK(boolean == True || boolean == False, std::to_string(boolean));
  FUZZ_CHECK(World().host.reports().size() == reports, "a reader reported a failure");

  // Lines are numbered by LF only, so with a CR in the file the lint's line numbers cannot order them.
  if (PlainName(section) && PlainName(key) && input.find('\r', nl2 + 1) == std::string_view::npos) {
    const std::optional<std::string> lint = LintFinds(portable::ReadProfileFile(file), section, key);
    if (!lint || lint->empty()) {
      FUZZ_CHECK(count == 0, "the look-up finds \"" + value + "\", the lint nothing");
    } else {
      // A quoted value cut at the buffer may lose one more character (the platform's rule).
      const std::size_t full = CodePoints(*lint);
      FUZZ_CHECK(lint->compare(0, value.size(), value) == 0, "\"" + value + "\" is no start of \"" + *lint + "\"");
      FUZZ_CHECK(count == full || (full >= 254 && count + 1 >= 254),
                 std::to_string(count) + " of " + std::to_string(full) + " characters");
    }
  }
  return 0;
}

}  // namespace ovrelt::fuzz

OVRELT_FUZZ_TARGET(FuzzProfile)
