// Which program a command line starts, as CreateProcessA finds it (see command_line.h).
#include "backends/portable/command_line.h"

namespace ovrelt::portable {
namespace {

// Bytes outside A to Z pass unchanged, so accented letters still have to match exactly.
std::string AsciiLower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool HasFolder(const std::string& file) { return file.find_first_of("\\/:") != std::string::npos; }

}  // namespace

std::string ProgramToken(const std::string& commandLine) {
  if (!commandLine.empty() && commandLine[0] == '"') {
    std::size_t end = commandLine.find('"', 1);
    // The token starts at 1, so its length is end - 1: for "a b" in quotes, end is 4 and three
    // characters are taken. Without a closing quote the rest of the line is the token.
    return commandLine.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  }
  return commandLine.substr(0, commandLine.find(' '));
}

std::string ProgramFile(std::string token) {
  while (!token.empty() && token.back() == ' ') token.pop_back();
  const std::size_t name = token.find_last_of("\\/:");
  // Looks for the dot only after the last separator, so C:\v1.2\app still becomes C:\v1.2\app.exe.
  const std::string base = name == std::string::npos ? token : token.substr(name + 1);
  if (!base.empty() && base.find('.') == std::string::npos) token += ".exe";
  return token;
}

std::string FindProgram(const std::vector<std::string>& programs, const std::string& commandLine) {
  std::vector<std::string> tokens;
  if (!commandLine.empty() && commandLine[0] == '"') {
    tokens.push_back(ProgramToken(commandLine));
  } else {
    // C:\My App\a x gives C:\My, then C:\My App\a, then the whole line.
    for (std::size_t blank = commandLine.find(' '); blank != std::string::npos; blank = commandLine.find(' ', blank + 1))
      if (blank > 0) tokens.push_back(commandLine.substr(0, blank));
    tokens.push_back(commandLine);
  }
  // Tokens form the outer loop, so a shorter prefix that matches wins whatever the order of
  // `programs`.
  for (const std::string& token : tokens) {
    if (token.empty()) continue;
    // File names compare without regard to case.
    const std::string file = AsciiLower(ProgramFile(token));
    for (const std::string& program : programs)
      if (HasFolder(program) == HasFolder(token) && AsciiLower(ProgramFile(program)) == file) return program;
  }
  return {};
}

}  // namespace ovrelt::portable
