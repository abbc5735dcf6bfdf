// Entry points of OvreltSampleHosts.dll: the class factory, and registration of the four sample objects
// per machine under the ProgIDs the control creates them by (regsvr32 OvreltSampleHosts.dll, and
// regsvr32 /u to remove them).
#include <olectl.h>

#include <new>
#include <string>

#include "sample_objects.h"

namespace sample {
namespace {

// Serves four COM classes from one table. DllGetClassObject finds the row for the requested CLSID
// and hands out a Factory for its Kind, whose CreateInstance passes that Kind on to
// CreateSampleObject. Register and Unregister walk the same rows to write and delete the registry
// keys that lead COM here. Register needs the g_module that DllMain stores, and DllCanUnloadNow
// relies on g_liveObjects and g_locks, which factories and LockServer keep up to date.
struct ClassEntry {
  Kind kind;
  CLSID clsid;
  // Must spell the same GUID as clsid: requests are compared with the binary form, while the
  // registry keys are built from this text.
  const wchar_t* clsidText;
  const wchar_t* progId;  // the control's names: these four exactly
  const wchar_t* description;
};

// Our own CLSIDs; a panel application's objects have theirs. Only the ProgIDs are the control's.
const ClassEntry kClasses[] = {
    {Kind::VariableServer,
     {0xfccffd8a, 0x9d42, 0x45cf, {0x94, 0x5c, 0x87, 0xd2, 0x9b, 0xdf, 0xd5, 0x7f}},
     L"{FCCFFD8A-9D42-45CF-945C-87D29BDFD57F}",
     L"OvreltSchrittleiste.VariableServer",
     L"OvreltSchrittleiste sample variable server"},
    {Kind::PathResolver,
     {0x13d3148b, 0x6bd7, 0x4f17, {0x8b, 0xf4, 0x8c, 0x78, 0x9a, 0x6e, 0xab, 0xf0}},
     L"{13D3148B-6BD7-4F17-8BF4-8C789A6EABF0}",
     L"OvreltSchrittleiste.PathResolver",
     L"OvreltSchrittleiste sample path resolver"},
    {Kind::LanguageTexts,
     {0xd995e301, 0xf389, 0x484e, {0xba, 0x3c, 0x13, 0x44, 0x5b, 0x53, 0x38, 0xda}},
     L"{D995E301-F389-484E-BA3C-13445B5338DA}",
     L"OvreltSchrittleiste.LanguageTexts",
     L"OvreltSchrittleiste sample language texts"},
    {Kind::ErrorReport,
     {0x7f7deaff, 0x12bb, 0x45c5, {0x90, 0xc0, 0x7b, 0xfb, 0x7a, 0x4a, 0x7b, 0xef}},
     L"{7F7DEAFF-12BB-45C5-90C0-7BFB7A4A7BEF}",
     L"OvreltSchrittleiste.ErrorReport",
     L"OvreltSchrittleiste sample error report"},
};

constexpr wchar_t kClassesKey[] = L"Software\\Classes\\";

std::atomic<long> g_locks{0};

// Starts with one reference, which belongs to whoever created it, and deletes itself when the last
// one is released. It counts as a live object for its whole life, so the DLL isn't reported as
// unloadable while a client still holds a factory.
class Factory final : public IClassFactory {
 public:
  explicit Factory(Kind kind) : kind_(kind) { ++g_liveObjects; }
  ~Factory() { --g_liveObjects; }
  Factory(const Factory&) = delete;
  Factory& operator=(const Factory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first because refs_ no longer exists after the delete.
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (out) *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return CreateSampleObject(kind_, riid, out);
  }
  // Lets a client keep the DLL loaded without holding an object; each TRUE has to be matched by
  // one FALSE.
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }

 private:
  Kind kind_;
  std::atomic<long> refs_{1};
};

// Creates the key if it is missing; a null name writes the key's default value. The size is in
// bytes and includes the terminator, so "ab" is stored as (2 + 1) * 2 = 6 bytes.
LSTATUS SetValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// Returns an empty string when the value is missing, isn't a string or doesn't fit in MAX_PATH
// characters with its terminator.
std::wstring GetValue(const std::wstring& key, const wchar_t* name) {
  wchar_t value[MAX_PATH];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return {};
  return value;
}

// 32- and 64-bit servers each have their own view of CLSID, but the ProgIDs are shared: the other
// build may still serve our class.
bool OtherBuildRegistered(const std::wstring& clsidKey) {
  // A 32-bit build has 4-byte pointers and looks in the 64-bit view; a 64-bit build looks in the
  // 32-bit one.
  REGSAM otherView = sizeof(void*) == 4 ? KEY_WOW64_64KEY : KEY_WOW64_32KEY;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, (clsidKey + L"\\InprocServer32").c_str(), 0, KEY_READ | otherView, &key) !=
      ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// Ignores the results of the deletes and succeeds even when keys are absent, which lets Register
// call it after stopping halfway.
HRESULT Unregister() {
  for (const auto& c : kClasses) {
    std::wstring clsidKey = std::wstring(kClassesKey) + L"CLSID\\" + c.clsidText;
    std::wstring progIdKey = std::wstring(kClassesKey) + c.progId;
    RegDeleteTreeW(HKEY_LOCAL_MACHINE, clsidKey.c_str());
    // A ProgID that another server has taken over since is left alone.
    if (!OtherBuildRegistered(clsidKey) && GetValue(progIdKey + L"\\CLSID", nullptr) == c.clsidText)
      RegDeleteTreeW(HKEY_LOCAL_MACHINE, progIdKey.c_str());
  }
  return S_OK;
}

HRESULT Register() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
  // A return of MAX_PATH means the path was cut off, and registering it would point COM at the
  // wrong file.
  if (n == 0 || n >= MAX_PATH) return SELFREG_E_CLASS;
  for (const auto& c : kClasses) {
    std::wstring clsidKey = std::wstring(kClassesKey) + L"CLSID\\" + c.clsidText;
    std::wstring progIdKey = std::wstring(kClassesKey) + c.progId;
    // Each write runs only if the one before it succeeded, so s holds the first error. The ProgID
    // comes last, after the CLSID entries it points to.
    LSTATUS s = SetValue(clsidKey, nullptr, c.description);
    if (s == ERROR_SUCCESS) s = SetValue(clsidKey + L"\\InprocServer32", nullptr, path);
    // Apartment makes COM create the objects in a single-threaded apartment, so calls to one
    // object arrive on one thread.
    if (s == ERROR_SUCCESS) s = SetValue(clsidKey + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    if (s == ERROR_SUCCESS) s = SetValue(clsidKey + L"\\ProgID", nullptr, c.progId);
    if (s == ERROR_SUCCESS) s = SetValue(progIdKey, nullptr, c.description);
    if (s == ERROR_SUCCESS) s = SetValue(progIdKey + L"\\CLSID", nullptr, c.clsidText);
    if (s != ERROR_SUCCESS) {
      // Takes back all four classes, not just the one that failed, so that no partial set remains.
      Unregister();
      return SELFREG_E_CLASS;
    }
  }
  return S_OK;
}

}  // namespace
}  // namespace sample

using namespace sample;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Windows runs this before any exported function can be called, so Register finds the handle
    // set.
    g_module = instance;
    DisableThreadLibraryCalls(instance);
  }
  return TRUE;
}

// Each call makes a new factory; a CLSID that isn't in the table leaves *out null.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  for (const auto& c : kClasses) {
    if (c.clsid != clsid) continue;
    auto* factory = new (std::nothrow) Factory(c.kind);
    if (!factory) return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, out);
    // Drops the creator's reference. After a successful QueryInterface the count goes from 2 to 1
    // and the caller owns the factory; after a failed one it goes from 1 to 0 and the factory is
    // deleted.
    factory->Release();
    return hr;
  }
  return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_liveObjects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

// Per machine: the control's container may run as any user.
extern "C" HRESULT WINAPI DllRegisterServer() { return Register(); }
extern "C" HRESULT WINAPI DllUnregisterServer() { return Unregister(); }
