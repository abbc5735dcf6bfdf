// Implements ModuleInfo on GetModuleFileNameA of the control's own module.
#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {

std::string WinModuleInfo::EXEName() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    DWORD n = ::GetModuleFileNameA(module_, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) throw RuntimeError(err::kIllegalCall, "Module name not available", "App");
    // A full buffer means the name was cut: try again with more room.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) throw RuntimeError(err::kIllegalCall, "Module name not available", "App");
    path.resize(path.size() * 2);
  }
  std::string name = FromAnsi(path);
  std::size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace ovrelt::win
