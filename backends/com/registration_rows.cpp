// Prints the server's registration table as rows of an installer's Registry table, so that a package
// registers exactly what DllRegisterServer does. One row a line, tab-separated:
//   own|shared <TAB> key below HKCR <TAB> value name ("" default, "*" the key alone) <TAB> value
// The module's path becomes [#FILE-ID] and its folder [FOLDER-PROPERTY]; other brackets are escaped.
// Usage: registration_rows FILE-ID FOLDER-PROPERTY
#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <set>
#include <string>

#include "backends/com/registration.h"

namespace {

// A stand-in path no real value contains: every occurrence is the module or its folder.
constexpr wchar_t kFolder[] = L"C:\\@folder@\\";
constexpr wchar_t kModule[] = L"C:\\@folder@\\OvreltSchrittleiste.ocx";

std::wstring ReplaceAll(std::wstring text, const std::wstring& from, const std::wstring& to) {
  for (size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Literal brackets in an installer's formatted text are written [\[] and [\]].
std::wstring Formatted(const std::wstring& value, const std::wstring& fileId, const std::wstring& folderProperty) {
  std::wstring out;
  for (wchar_t c : value) {
    if (c == L'[' || c == L']') {
      out += L"[\\";
      out += c;
      out += L']';
    } else {
      out += c;
    }
  }
  out = ReplaceAll(out, kModule, L"[#" + fileId + L"]");
  // The folder as registered ends in a backslash, as a folder property's value does.
  return ReplaceAll(out, kFolder, L"[" + folderProperty + L"]");
}

void PrintUtf8(const std::wstring& text) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), n, nullptr, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: registration_rows FILE-ID FOLDER-PROPERTY\n");
    return 2;
  }
  // Lines end in a bare line feed, whatever reads them.
  _setmode(_fileno(stdout), _O_BINARY);
  const auto table = ovrelt::com::RegistrationTable(kModule);
  // A key that holds other keys of the table needs no row of its own: the installer makes it with them.
  std::set<std::wstring> parents;
  for (const auto& e : table) {
    for (size_t at = e.key.find(L'\\'); at != std::wstring::npos; at = e.key.find(L'\\', at + 1)) {
      parents.insert(e.key.substr(0, at));
    }
  }
  for (const auto& e : table) {
    if (!e.hasValue && parents.count(e.key)) continue;
    if (e.key.find(L'\t') != std::wstring::npos || e.value.find_first_of(L"\t\n") != std::wstring::npos) {
      std::fprintf(stderr, "registration_rows: a tab or line break in the table cannot be written\n");
      return 1;
    }
    std::wstring line = e.shared ? L"shared\t" : L"own\t";
    line += e.key + L"\t" + (e.hasValue ? e.valueName : L"*") + L"\t";
    if (e.hasValue) line += Formatted(e.value, argv[1], argv[2]);
    PrintUtf8(line + L"\n");
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}
