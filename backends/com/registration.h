#pragma once
// The one table of registry entries of the server. Registering writes it; unregistering walks the same
// table backwards and removes what it wrote, leaving entries the other build (32 or 64 bit) still uses.
#include <windows.h>

#include <string>
#include <vector>

namespace ovrelt::com {

inline constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste.1";
inline constexpr wchar_t kVersionIndependentProgId[] = L"OvreltSchrittleiste.Schrittleiste";

enum class Scope { kMachine, kUser };

struct RegistryEntry {
  std::wstring key;        // below the classes root
  std::wstring valueName;  // empty: the key's default value
  std::wstring value;
  bool hasValue = true;    // false: the key alone
  // Shared by the 32- and 64-bit builds: the registry gives both the same copy.
  bool shared = false;
};

// `modulePath` is the .ocx's full file name; the bitness is the running build's.
std::vector<RegistryEntry> RegistrationTable(const std::wstring& modulePath);

HRESULT Register(Scope scope);
HRESULT Unregister(Scope scope);

}  // namespace ovrelt::com
