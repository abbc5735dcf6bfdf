#pragma once
// The IUnknown of our own COM objects (the recording host objects, their class factories, winhost's
// watcher): QueryInterface over the interfaces an object lists, and its reference count.
#include <windows.h>
#include <unknwn.h>

#include <atomic>

namespace ovrelt::hosting {

// The IID of an interface. Those of the system's and the IDL's headers are known to __uuidof; an
// interface declared by hand gives its own by a specialisation.
template <class Interface>
const IID& InterfaceId() {
  return __uuidof(Interface);
}

enum class Lifetime {
  kCounted,  // made with new; the last Release deletes it
  kProgram,  // a static object: its count is never its end
};

// An object of `Interfaces`, the first of which also answers IUnknown. An object that offers more or fewer
// overrides Find.
template <Lifetime kLifetime, class First, class... Others>
class ComObject : public First, public Others... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = Find(riid);
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    if constexpr (kLifetime == Lifetime::kProgram) {
      return 2;
    } else {
      return static_cast<ULONG>(++refs_);
    }
  }
  ULONG STDMETHODCALLTYPE Release() override {
    if constexpr (kLifetime == Lifetime::kProgram) {
      return 1;
    } else {
      const long n = --refs_;
      if (n == 0) delete this;
      return static_cast<ULONG>(n);
    }
  }

 protected:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  // The interface `riid` names, or null.
  virtual void* Find(REFIID riid) {
    if (riid == IID_IUnknown || riid == InterfaceId<First>()) return static_cast<First*>(this);
    void* found = nullptr;
    ((found = found ? found : riid == InterfaceId<Others>() ? static_cast<Others*>(this) : nullptr), ...);
    return found;
  }

 private:
  std::atomic<long> refs_{1};
};

}  // namespace ovrelt::hosting
