#pragma once
// Paths of the build's files as Windows programs under Wine see them.
#include <string>

namespace ovrelt::wintest {

// A Unix path of the build becomes the Z: drive path Wine maps the root to.
inline std::wstring WinPath(const std::string& unixPath) {
  std::wstring w = L"Z:";
  for (char c : unixPath) w += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return w;
}

}  // namespace ovrelt::wintest
