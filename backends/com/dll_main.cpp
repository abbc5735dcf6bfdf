// The DLL's entry points: class objects, unloading, and registration per machine or per user.
#include <windows.h>
#include <olectl.h>

#include "backends/com/class_factory.h"
#include "backends/com/control_object.h"
#include "backends/com/registration.h"
#include "backends/com/server.h"

using ovrelt::com::Scope;
using ovrelt::com::Server;

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Registration later asks Server for this handle to find the module's own path, so it is
    // stored as soon as the process loads the DLL.
    Server::SetModuleHandle(module);
    // Only process attach matters here, so thread attach and detach notifications are switched
    // off.
    DisableThreadLibraryCalls(module);
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The out pointer is already null here, so a caller asking for another class gets no stale
  // pointer along with the error.
  if (clsid != CLSID_Schrittleiste) return CLASS_E_CLASSNOTAVAILABLE;
  return ovrelt::com::GetControlClassObject(riid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return Server::CanUnload() ? S_OK : S_FALSE; }

extern "C" HRESULT WINAPI DllRegisterServer() {
  return ovrelt::com::Guarded([] { return ovrelt::com::Register(Scope::kMachine); });
}

extern "C" HRESULT WINAPI DllUnregisterServer() {
  return ovrelt::com::Guarded([] { return ovrelt::com::Unregister(Scope::kMachine); });
}

// regsvr32 /i:user (with /n) registers for the current user only; /i alone or /i:machine per machine.
extern "C" HRESULT WINAPI DllInstall(BOOL install, LPCWSTR command) {
  return ovrelt::com::Guarded([&]() -> HRESULT {
    Scope scope = Scope::kMachine;
    // A null or empty command keeps the machine scope. Case is ignored, so "USER" selects the user
    // scope, while "all" returns E_INVALIDARG before the registry is touched.
    if (command && *command) {
      if (lstrcmpiW(command, L"user") == 0)
        scope = Scope::kUser;
      else if (lstrcmpiW(command, L"machine") != 0)
        return E_INVALIDARG;
    }
    return install ? ovrelt::com::Register(scope) : ovrelt::com::Unregister(scope);
  });
}
