// Entry points of OvreltTestHosts.dll: class factory and registration of the four test host objects
// under the control's host ProgIDs (per machine, or per user through DllInstall "user").
#include <olectl.h>

#include <new>
#include <string>

#include "backends/win32/host_progids.h"
#include "tools/hosting/recording_hosts.h"
#include "tools/hosting/com_object.h"
#include "tools/hosting/recording_classes.h"

namespace testhosts {
namespace {


std::atomic<long> g_locks{0};

class Factory final : public ovrelt::hosting::ComObject<ovrelt::hosting::Lifetime::kCounted, IClassFactory> {
 public:
  explicit Factory(Kind kind) : kind_(kind) { ++g_liveObjects; }
  ~Factory() override { --g_liveObjects; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out) *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateHostObject(kind_, riid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }

 private:
  Kind kind_;
};

LSTATUS SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  HKEY k = nullptr;
  LSTATUS s = RegCreateKeyExW(root, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &k, nullptr);
  if (s != ERROR_SUCCESS) return s;
  s = RegSetValueExW(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                     static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(k);
  return s;
}

std::wstring GetValue(HKEY root, const std::wstring& key) {
  wchar_t buf[256];
  DWORD size = sizeof buf;
  if (RegGetValueW(root, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS) return {};
  return buf;
}

// The class as the other bitness sees it (32- and 64-bit servers each have their own CLSID view).
bool OtherViewHas(HKEY root, const std::wstring& clsidKey) {
  REGSAM other = sizeof(void*) == 4 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  HKEY k = nullptr;
  if (RegOpenKeyExW(root, (clsidKey + L"\\InprocServer32").c_str(), 0, KEY_READ | other, &k) != ERROR_SUCCESS)
    return false;
  RegCloseKey(k);
  return true;
}

HRESULT Unregister(HKEY root) {
  for (const auto& c : kClasses) {
    std::wstring clsidKey = std::wstring(L"Software\\Classes\\CLSID\\") + c.clsidText;
    std::wstring progKey = std::wstring(L"Software\\Classes\\") + c.progId;
    RegDeleteTreeW(root, clsidKey.c_str());
    // The ProgID stays while the other build still serves it, or when it names another server's class.
    if (!OtherViewHas(root, clsidKey) && GetValue(root, progKey + L"\\CLSID") == c.clsidText)
      RegDeleteTreeW(root, progKey.c_str());
  }
  return S_OK;
}

HRESULT Register(HKEY root) {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  for (const auto& c : kClasses) {
    std::wstring name = std::wstring(L"Ovrelt test host ") + Widen(KindName(c.kind));
    std::wstring clsidKey = std::wstring(L"Software\\Classes\\CLSID\\") + c.clsidText;
    std::wstring progKey = std::wstring(L"Software\\Classes\\") + c.progId;
    LSTATUS s = SetValue(root, clsidKey, nullptr, name);
    if (s == ERROR_SUCCESS) s = SetValue(root, clsidKey + L"\\InprocServer32", nullptr, path);
    if (s == ERROR_SUCCESS) s = SetValue(root, clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    if (s == ERROR_SUCCESS) s = SetValue(root, clsidKey + L"\\ProgID", nullptr, c.progId);
    if (s == ERROR_SUCCESS) s = SetValue(root, progKey, nullptr, name);
    if (s == ERROR_SUCCESS) s = SetValue(root, progKey + L"\\CLSID", nullptr, c.clsidText);
    if (s != ERROR_SUCCESS) {
      Unregister(root);
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

}  // namespace
}  // namespace testhosts

using namespace testhosts;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& c : kClasses) {
    if (c.clsid != clsid) continue;
    auto* f = new (std::nothrow) Factory(c.kind);
    if (!f) return E_OUTOFMEMORY;
    HRESULT hr = f->QueryInterface(riid, out);
    f->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_liveObjects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

// As regsvr32 has it: DllRegisterServer for every user, DllInstall with "user" (regsvr32 /n /i:user) for
// the current one. Wine 8 does not look classes up under HKCU\Software\Classes: tests under Wine register
// per machine.
extern "C" HRESULT WINAPI DllRegisterServer() { return Register(HKEY_LOCAL_MACHINE); }
extern "C" HRESULT WINAPI DllUnregisterServer() { return Unregister(HKEY_LOCAL_MACHINE); }

extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR cmdLine) {
  HKEY root = cmdLine && _wcsicmp(cmdLine, L"user") == 0 ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
  return install ? Register(root) : Unregister(root);
}
