// LoadIniString, LoadIniInteger and LoadIniBoolean: the definitions file read through the file area.
#include "src/external/profile_readers.h"

#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

// Reads text, whole numbers and true/false values from an INI file through the platform's profile
// calls. A reader settles the file name, reads with a default that marks a missing entry, and
// shows a message box if that marker comes back and the caller wants one. The helpers share the
// reader's ErrorScope, so a failing step is reported under the reader's name and the reader goes
// on with the value set beforehand, unless the report itself fails.
constexpr Long kBufferSize = 255;

std::string FileName(Module& m, ErrorScope& on, const std::string& File, Boolean UseProjectPath) {
  std::string F;
  if (UseProjectPath == True) {
    // A failed resolve leaves the name empty, so the value reads as not found.
    on.step([&] { F = m.Paths().ResolvePath(File); });
  } else {
    F = File;
  }
  return F;
}

// The message names File as the caller passed it, not the resolved path that was read.
void NotFoundMessage(Module& m, ErrorScope& on, const std::string& Section, const std::string& Entry,
                     const std::string& File) {
  on.step([&] {
    m.platform().messageBoxes.MsgBox("File '" + File + "' or Section [" + Section + "] or Entry '" + Entry +
                                     "' not found");
  });
}

std::string ReadString(Module& m, ErrorScope& on, const std::string& Section, const std::string& Entry,
                       const std::string& F) {
  std::string buffer;
  Long count = 0;
  on.step([&] {
    // The reader drops the default's trailing blanks, so "nothing found" comes back as a count of 0.
    count = m.platform().profiles.GetPrivateProfileStringA(Section, Entry, std::string(kBufferSize, ' '), buffer,
                                                           kBufferSize, F);
  });
  // A failed read leaves count at 0 and so looks like a missing entry.
  return count > 0 ? buffer : std::string();
}

}  // namespace

std::string LoadIniString(Module& m, const std::string& Section, const std::string& Entry, const std::string& File,
                          Boolean UseProjectPath, Boolean ShowMessage) {
  ErrorScope on{m, "LoadIniString"};
  std::string F = FileName(m, on, File, UseProjectPath);
  std::string result = ReadString(m, on, Section, Entry, F);
  if (result.empty() && ShowMessage == True) NotFoundMessage(m, on, Section, Entry, File);
  return result;
}

// -1 is the default for a missing entry, so a stored -1 or 65535 counts as missing too. A stored
// 40000 comes back as -25536.
Integer LoadIniInteger(Module& m, const std::string& Section, const std::string& Entry, const std::string& File,
                       Boolean UseProjectPath, Boolean ShowMessage) {
  ErrorScope on{m, "LoadIniInteger"};
  std::string F = FileName(m, on, File, UseProjectPath);
  // Stays 0 when the read fails; as 0 is not the marker, no message box follows the report.
  Integer V = 0;
  on.step([&] {
    // The low 16 bits of the platform's 32-bit result.
    V = static_cast<Integer>(
        static_cast<std::uint16_t>(m.platform().profiles.GetPrivateProfileIntA(Section, Entry, -1, F) & 0xFFFF));
  });
  if (V == -1 && ShowMessage == True) NotFoundMessage(m, on, Section, Entry, File);
  return V;
}

// Accepts just the words TRUE and FALSE, in any letter case. Other text such as "1" gives False
// and counts as not found.
Boolean LoadIniBoolean(Module& m, const std::string& Section, const std::string& Entry, const std::string& File,
                       Boolean UseProjectPath, Boolean ShowMessage) {
  ErrorScope on{m, "LoadIniBoolean"};
  std::string F = FileName(m, on, File, UseProjectPath);
  std::string T = UCase(ReadString(m, on, Section, Entry, F));
  if (T != "TRUE" && T != "FALSE" && ShowMessage == True) NotFoundMessage(m, on, Section, Entry, File);
  return T == "TRUE" ? True : False;
}

}  // namespace ovrelt
