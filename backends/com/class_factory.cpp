// Implements IClassFactory for the control: each instance is initialised as soon as it is created, so
// that script clients and hosts that never site it have a working control.
#include "backends/com/class_factory.h"

#include <new>

#include "backends/com/control_object.h"
#include "backends/com/server.h"

namespace ovrelt::com {
namespace {

class ControlFactory : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  // The class object is static: its life is the module's, held by LockServer.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return Guarded([&]() -> HRESULT {
      auto* object = new (std::nothrow) ControlObject();
      if (!object) return E_OUTOFMEMORY;
      if (!object->Initialize()) {
        object->Release();
        return E_FAIL;
      }
      HRESULT hr = object->QueryInterface(riid, out);
      object->Release();
      return hr;
    });
  }

  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    Server::Lock(lock != FALSE);
    return S_OK;
  }
};

ControlFactory g_factory;

}  // namespace

HRESULT GetControlClassObject(REFIID riid, void** out) { return g_factory.QueryInterface(riid, out); }

}  // namespace ovrelt::com
