#pragma once
// Which program a command line starts, by the rules CreateProcessA follows when it is given no application
// name: for platforms that start no real program (the simulated desktop) and for tools that must know
// beforehand which program a command names (winhost's stand-ins).
#include <string>
#include <vector>

namespace ovrelt::portable {

// The program token of a command line: a leading quoted part, else everything before the first blank.
std::string ProgramToken(const std::string& commandLine);

// The file the system looks for: ".exe" added when the name has no extension, trailing blanks dropped.
std::string ProgramFile(std::string token);

// The one of `programs` that the command line starts, "" for none: the first token names the file without
// regard to case, ".exe" is added to a name without an extension, a quoted token is taken whole, and an
// unquoted one with blanks is tried at each blank from the left. A name without a folder is found only as a
// name (on the search path), a path only as that path. A program is read as a token is: "mstsc" is the
// file mstsc.exe.
std::string FindProgram(const std::vector<std::string>& programs, const std::string& commandLine);

}  // namespace ovrelt::portable
