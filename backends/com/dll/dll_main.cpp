/*
 * Exports the COM entry points of a DLL with fixed answers: it offers no class, implements no
 * registration and declines to be unloaded.
 */
#include <windows.h>
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID, void**) { return CLASS_E_CLASSNOTAVAILABLE; }
extern "C" HRESULT WINAPI DllRegisterServer() { return E_NOTIMPL; }
extern "C" HRESULT WINAPI DllUnregisterServer() { return E_NOTIMPL; }
extern "C" HRESULT WINAPI DllInstall(BOOL, LPCWSTR) { return E_NOTIMPL; }
