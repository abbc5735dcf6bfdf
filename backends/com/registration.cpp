// Registration of the class, its ProgIDs, its type library and interfaces, per machine or per user.
#include "backends/com/registration.h"

#include <olectl.h>

#include <cwchar>

#include "backends/com/server.h"
#include "ovrelt_version.h"
#include "schrittleiste.h"

namespace ovrelt::com {
namespace {

constexpr wchar_t kClassName[] = L"OvreltSchrittleiste step display";
// The proxies the system's own type library registration gives: the automation marshaler for a dual
// interface, the dispatch marshaler for a dispinterface.
constexpr wchar_t kAutomationProxy[] = L"{00020424-0000-0000-C000-000000000046}";
constexpr wchar_t kDispatchProxy[] = L"{00020420-0000-0000-C000-000000000046}";
// Activate when visible, inside out, site first, not linkable, recompose on resize.
constexpr DWORD kMiscStatus = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT |
                              OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;

#ifdef _WIN64
constexpr wchar_t kTypeLibPlatform[] = L"win64";
constexpr REGSAM kOtherView = KEY_WOW64_32KEY;
#else
constexpr wchar_t kTypeLibPlatform[] = L"win32";
constexpr REGSAM kOtherView = KEY_WOW64_64KEY;
#endif

// The registry names a type library's version "major.minor" in hexadecimal digits.
std::wstring TypeLibVersion() {
  wchar_t text[24];
  swprintf(text, std::size(text), L"%x.%x", static_cast<unsigned>(OVRELT_VERSION_MAJOR),
           static_cast<unsigned>(OVRELT_VERSION_MINOR));
  return text;
}

std::wstring GuidText(REFGUID guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

HKEY RootOf(Scope scope) { return scope == Scope::kMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }
constexpr wchar_t kClassesRoot[] = L"Software\\Classes\\";

std::wstring ModulePath() {
  wchar_t path[MAX_PATH * 2];
  DWORD n = GetModuleFileNameW(Server::ModuleHandle(), path, static_cast<DWORD>(std::size(path)));
  if (n == 0 || n >= std::size(path)) return {};
  return std::wstring(path, n);
}

// The folder of the module, for the type library's HELPDIR. It keeps its final backslash, as an
// installer's folder property does, so that both register the same value.
std::wstring FolderOf(const std::wstring& path) {
  auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// The other build is registered when its view of the registry has our server.
bool OtherBuildRegistered(Scope scope) {
  std::wstring key = std::wstring(kClassesRoot) + L"CLSID\\" + GuidText(CLSID_Schrittleiste) + L"\\InprocServer32";
  HKEY h = nullptr;
  if (RegOpenKeyExW(RootOf(scope), key.c_str(), 0, KEY_READ | kOtherView, &h) != ERROR_SUCCESS) return false;
  RegCloseKey(h);
  return true;
}

bool KeyIsEmpty(HKEY root, const std::wstring& key) {
  HKEY h = nullptr;
  if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS) return false;
  DWORD subKeys = 0, values = 0;
  LONG rc = RegQueryInfoKeyW(h, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                             nullptr, nullptr);
  RegCloseKey(h);
  return rc == ERROR_SUCCESS && subKeys == 0 && values == 0;
}

}  // namespace

std::vector<RegistryEntry> RegistrationTable(const std::wstring& modulePath) {
  const std::wstring clsid = L"CLSID\\" + GuidText(CLSID_Schrittleiste);
  const std::wstring libid = GuidText(LIBID_OvreltSchrittleiste);
  const std::wstring libVersion = TypeLibVersion();
  const std::wstring typeLib = L"TypeLib\\" + libid;
  const std::wstring typeLibVersion = typeLib + L"\\" + libVersion;
  const std::wstring progId = kProgId, indep = kVersionIndependentProgId;
  std::vector<RegistryEntry> t = {
      {clsid, L"", kClassName},
      {clsid + L"\\InprocServer32", L"", modulePath},
      {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
      {clsid + L"\\ProgID", L"", progId},
      {clsid + L"\\VersionIndependentProgID", L"", indep},
      {clsid + L"\\Control", L"", L"", false},
      {clsid + L"\\Programmable", L"", L"", false},
      {clsid + L"\\MiscStatus", L"", L"0"},
      {clsid + L"\\MiscStatus\\1", L"", std::to_wstring(kMiscStatus)},
      {clsid + L"\\TypeLib", L"", libid},
      {clsid + L"\\Version", L"", libVersion},
      {progId, L"", kClassName, true, true},
      {progId + L"\\CLSID", L"", GuidText(CLSID_Schrittleiste), true, true},
      {indep, L"", kClassName, true, true},
      {indep + L"\\CLSID", L"", GuidText(CLSID_Schrittleiste), true, true},
      {indep + L"\\CurVer", L"", progId, true, true},
      {typeLib, L"", L"", false, true},
      {typeLibVersion, L"", L"OvreltSchrittleiste", true, true},
      {typeLibVersion + L"\\FLAGS", L"", L"0", true, true},
      {typeLibVersion + L"\\HELPDIR", L"", FolderOf(modulePath), true, true},
      {typeLibVersion + L"\\0", L"", L"", false, true},
      {typeLibVersion + L"\\0\\" + kTypeLibPlatform, L"", modulePath},
  };
  struct Interface {
    const GUID* iid;
    const wchar_t* name;
    const wchar_t* proxy;
  };
  const Interface interfaces[] = {{&IID__Schrittleiste, L"_Schrittleiste", kAutomationProxy},
                                  {&DIID___Schrittleiste, L"__Schrittleiste", kDispatchProxy}};
  for (const auto& [iid, name, proxy] : interfaces) {
    const std::wstring key = L"Interface\\" + GuidText(*iid);
    t.push_back({key, L"", name});
    t.push_back({key + L"\\ProxyStubClsid", L"", proxy});
    t.push_back({key + L"\\ProxyStubClsid32", L"", proxy});
    t.push_back({key + L"\\TypeLib", L"", libid});
    t.push_back({key + L"\\TypeLib", L"Version", libVersion});
  }
  return t;
}

HRESULT Register(Scope scope) {
  const std::wstring path = ModulePath();
  if (path.empty()) return SELFREG_E_CLASS;
  // Refuse to register a server whose type library cannot be read: clients would fail later, unclearly.
  if (!Server::TypeLib()) return SELFREG_E_TYPELIB;
  for (const RegistryEntry& e : RegistrationTable(path)) {
    HKEY h = nullptr;
    const std::wstring key = kClassesRoot + e.key;
    if (RegCreateKeyExW(RootOf(scope), key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS) {
      Unregister(scope);
      return SELFREG_E_CLASS;
    }
    LONG rc = ERROR_SUCCESS;
    if (e.hasValue) {
      rc = RegSetValueExW(h, e.valueName.empty() ? nullptr : e.valueName.c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(e.value.c_str()),
                          static_cast<DWORD>((e.value.size() + 1) * sizeof(wchar_t)));
    }
    RegCloseKey(h);
    if (rc != ERROR_SUCCESS) {
      Unregister(scope);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

HRESULT Unregister(Scope scope) {
  const bool keepShared = OtherBuildRegistered(scope);
  const std::vector<RegistryEntry> table = RegistrationTable(ModulePath());
  HKEY root = RootOf(scope);
  for (auto it = table.rbegin(); it != table.rend(); ++it) {
    if (it->shared && keepShared) continue;
    const std::wstring key = kClassesRoot + it->key;
    if (it->hasValue && !it->valueName.empty()) {
      HKEY h = nullptr;
      if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, &h) == ERROR_SUCCESS) {
        RegDeleteValueW(h, it->valueName.c_str());
        RegCloseKey(h);
      }
      continue;
    }
    // The default value goes with its key; a key that still holds something not ours stays.
    if (it->hasValue) {
      HKEY h = nullptr;
      if (RegOpenKeyExW(root, key.c_str(), 0, KEY_SET_VALUE, &h) == ERROR_SUCCESS) {
        RegDeleteValueW(h, nullptr);
        RegCloseKey(h);
      }
    }
    if (KeyIsEmpty(root, key)) RegDeleteKeyW(root, key.c_str());
  }
  return S_OK;
}

}  // namespace ovrelt::com
