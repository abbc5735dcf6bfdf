// Implements _Schrittleiste, IDispatch (driven by the type library), ISupportErrorInfo and IProvideClassInfo2.
#include <algorithm>
#include <array>
#include <atomic>
#include <vector>

#include "backends/com/control_object.h"
#include "backends/com/server.h"
#include "backends/win32/com_support.h"

namespace ovrelt::com {
namespace {

struct MemberShape {
  DISPID id;
  UINT arguments;
  bool propertyPut;
  VARTYPE type;  // of the by-reference parameter
  // A method without arguments: the type library would only find it and call it, so it is called here.
  HRESULT (STDMETHODCALLTYPE DispatchPart::*direct)() = nullptr;
};

// The interface's members with the number of arguments each takes.
const std::array<MemberShape, 7> kMembers{{
    {0x68030003, 1, true, VT_BOOL},                                // start
    {0x68030002, 1, true, VT_I2},                                  // AktuelleMaschine
    {0x68030001, 1, true, VT_I4},                                  // BackColor
    {0x68030000, 1, true, VT_BOOL},                                // HandOkErlaubt
    {0x60030007, 0, false, VT_EMPTY, &DispatchPart::WerteLesen},  // WerteLesen
    {0x6003000B, 1, false, VT_BSTR},                               // SchrittTextAnzeigen
    {0x6803000C, 1, true, VT_BOOL},                                // KopfzeileGedrueckt
}};

// The interface's type information, asked for on every late-bound call: looked up once and kept, as the
// library itself is. With a reference for the caller; null when the library cannot be loaded.
ITypeInfo* DispatchInfo() {
  static std::atomic<ITypeInfo*> kept{nullptr};
  ITypeInfo* info = kept.load();
  if (!info) {
    info = Server::TypeInfoOf(IID__Schrittleiste);
    if (!info) return nullptr;
    ITypeInfo* none = nullptr;
    if (!kept.compare_exchange_strong(none, info)) {
      info->Release();
      info = none;
    }
  }
  info->AddRef();
  return info;
}

const MemberShape* ShapeOf(DISPID id) {
  auto it = std::find_if(kMembers.begin(), kMembers.end(), [id](const MemberShape& m) { return m.id == id; });
  return it == kMembers.end() ? nullptr : &*it;
}

// Script clients pass their variables as a reference to a VARIANT. The typed by-reference parameters want
// a reference to a value of their own type: point at the value inside the caller's VARIANT when it has
// that type, so the member sees it and the caller's variable sees a change; otherwise convert it into
// `scratch`, as the dispatcher converts a value passed by value (the members only read their value, so
// nothing is copied back). A value that does not convert fails as it would by value.
HRESULT Unwrapped(const VARIANT& arg, VARTYPE type, VARIANT& out, VARIANT& scratch) {
  out = arg;
  // A reference to nothing is refused here: the system's dispatcher would read through it to convert it.
  if ((V_VT(&arg) & VT_BYREF) && !V_BYREF(&arg)) return E_POINTER;
  if (V_VT(&arg) != (VT_VARIANT | VT_BYREF)) return S_OK;
  VARIANT* inner = V_VARIANTREF(&arg);
  const VARTYPE vt = V_VT(inner);
  VariantInit(&out);
  if (vt == (type | VT_BYREF)) {
    out = *inner;
    return S_OK;
  }
  VARIANT* value = inner;
  if (vt != type) {
    HRESULT hr = VariantChangeType(&scratch, inner, 0, type);
    if (FAILED(hr)) return hr;
    value = &scratch;
  }
  V_VT(&out) = static_cast<VARTYPE>(type | VT_BYREF);
  V_BYREF(&out) = &V_UI1(value);
  return S_OK;
}

void FillException(EXCEPINFO* info, const RuntimeError& e, HRESULT hr) {
  if (!info) return;
  *info = EXCEPINFO{};
  info->scode = hr;
  info->bstrSource = SysAllocString(win::Widen(e.source.empty() ? "OvreltSchrittleiste" : e.source).c_str());
  info->bstrDescription = SysAllocString(win::Widen(e.description).c_str());
}

void SetComErrorInfo(const RuntimeError& e) {
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  create->SetGUID(IID__Schrittleiste);
  create->SetDescription(const_cast<LPOLESTR>(win::Widen(e.description).c_str()));
  create->SetSource(const_cast<LPOLESTR>(win::Widen(e.source.empty() ? "OvreltSchrittleiste" : e.source).c_str()));
  IErrorInfo* info = nullptr;
  if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
    SetErrorInfo(0, info);
    info->Release();
  }
  create->Release();
}

// What a caller reads for a failure that the core did not describe: one the boundary contained, or a call
// after the control was closed. Without it an early-bound caller would read whatever error an earlier
// call on the thread left behind.
std::string BoundaryDescription(const ControlObject& self, HRESULT hr, const char* member) {
  if (hr == E_OUTOFMEMORY) return "Out of memory";
  if (!self.control || self.terminated) return "The control is closed";
  return std::string("The control failed unexpectedly in ") + member;
}

template <class F>
HRESULT Member(ControlObject& self, const char* name, F&& f) {
  return Guarded([&] {
    self.pendingError.reset();
    HRESULT hr = self.Enter(name, std::forward<F>(f));
    if (FAILED(hr)) {
      SetComErrorInfo(self.pendingError ? *self.pendingError : RuntimeError(0, BoundaryDescription(self, hr, name)));
    }
    return hr;
  });
}

}  // namespace

HRESULT STDMETHODCALLTYPE DispatchPart::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchPart::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  if (index != 0) return DISP_E_BADINDEX;
  *info = Server::TypeInfoOf(IID__Schrittleiste);
  return *info ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

HRESULT STDMETHODCALLTYPE DispatchPart::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                                      DISPID* ids) {
  return Guarded([&]() -> HRESULT {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0) return E_INVALIDARG;
    ITypeInfo* info = DispatchInfo();
    if (!info) return TYPE_E_CANTLOADLIBRARY;
    HRESULT hr = DispGetIDsOfNames(info, names, count, ids);
    info->Release();
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE DispatchPart::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                               VARIANT* result, EXCEPINFO* exception, UINT* argErr) {
  return Guarded([&]() -> HRESULT {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const MemberShape* shape = ShapeOf(id);
    if (!shape) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;
    // A read of a write-only property is no member at all, whatever it passes.
    const WORD wanted = shape->propertyPut ? (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF) : DISPATCH_METHOD;
    if (!(flags & wanted)) return DISP_E_MEMBERNOTFOUND;
    // Counted here: the system's dispatcher may accept surplus arguments silently.
    if (params->cArgs != shape->arguments) return DISP_E_BADPARAMCOUNT;
    if (shape->propertyPut) {
      if (params->cNamedArgs != 1 || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
    } else {
      if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    }
    std::vector<VARIANT> args(params->cArgs);
    std::vector<VARIANT> scratch(params->cArgs);
    for (VARIANT& v : scratch) VariantInit(&v);
    struct Clear {
      std::vector<VARIANT>& v;
      ~Clear() {
        for (VARIANT& x : v) VariantClear(&x);
      }
    } clear{scratch};
    for (UINT i = 0; i < params->cArgs; ++i) {
      HRESULT hr = Unwrapped(params->rgvarg[i], shape->type, args[i], scratch[i]);
      if (FAILED(hr)) {
        if (argErr) *argErr = i;
        return hr;
      }
    }
    DISPPARAMS call = *params;
    call.rgvarg = args.empty() ? nullptr : args.data();

    self.pendingError.reset();
    if (exception) *exception = EXCEPINFO{};
    HRESULT hr;
    if (shape->direct) {
      if (result) VariantInit(result);
      hr = (this->*shape->direct)();
      // As the dispatcher reports a failed member: an exception with its code and the error information
      // the member left.
      if (FAILED(hr) && !self.pendingError) {
        if (exception) {
          exception->scode = hr;
          IErrorInfo* left = nullptr;
          if (GetErrorInfo(0, &left) == S_OK && left) {
            left->GetSource(&exception->bstrSource);
            left->GetDescription(&exception->bstrDescription);
            left->Release();
          }
        }
        hr = DISP_E_EXCEPTION;
      }
    } else {
      ITypeInfo* info = DispatchInfo();
      if (!info) return TYPE_E_CANTLOADLIBRARY;
      hr = DispInvoke(static_cast<_Schrittleiste*>(this), info, id, flags, &call, result, exception, argErr);
      info->Release();
    }
    if (self.pendingError) {
      if (exception) {
        SysFreeString(exception->bstrSource);
        SysFreeString(exception->bstrDescription);
        SysFreeString(exception->bstrHelpFile);
        FillException(exception, *self.pendingError, win::ToHresult(*self.pendingError));
      }
      self.pendingError.reset();
      return DISP_E_EXCEPTION;
    }
    return hr;
  });
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_start(VARIANT_BOOL* rhs) {
  if (!rhs) return E_POINTER;
  const Boolean v = *rhs;
  return Member(self, "start", [v](Schrittleiste& s) { s.start(v); });
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_AktuelleMaschine(short* rhs) {
  if (!rhs) return E_POINTER;
  const Integer v = *rhs;
  return Member(self, "AktuelleMaschine", [v](Schrittleiste& s) { s.AktuelleMaschine(v); });
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_BackColor(LONG* rhs) {
  if (!rhs) return E_POINTER;
  const Long v = *rhs;
  return Member(self, "BackColor", [v](Schrittleiste& s) { s.BackColor(v); });
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_HandOkErlaubt(VARIANT_BOOL* rhs) {
  if (!rhs) return E_POINTER;
  const Boolean v = *rhs;
  return Member(self, "HandOkErlaubt", [v](Schrittleiste& s) { s.HandOkErlaubt(v); });
}

HRESULT STDMETHODCALLTYPE DispatchPart::WerteLesen() {
  return Member(self, "WerteLesen", [](Schrittleiste& s) { s.WerteLesen(); });
}

HRESULT STDMETHODCALLTYPE DispatchPart::SchrittTextAnzeigen(BSTR* TextStr) {
  if (!TextStr) return E_POINTER;
  return Guarded([&] {
    const std::string text = win::FromBstr(*TextStr);
    return Member(self, "SchrittTextAnzeigen", [&text](Schrittleiste& s) { s.SchrittTextAnzeigen(text); });
  });
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_KopfzeileGedrueckt(VARIANT_BOOL* rhs) {
  if (!rhs) return E_POINTER;
  const Boolean v = *rhs;
  return Member(self, "KopfzeileGedrueckt", [v](Schrittleiste& s) { s.KopfzeileGedrueckt(v); });
}

HRESULT STDMETHODCALLTYPE ErrorInfoPart::InterfaceSupportsErrorInfo(REFIID riid) {
  return riid == IID__Schrittleiste || riid == IID_IDispatch ? S_OK : S_FALSE;
}

HRESULT STDMETHODCALLTYPE ClassInfoPart::GetClassInfo(ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = Server::TypeInfoOf(CLSID_Schrittleiste);
  return *info ? S_OK : TYPE_E_CANTLOADLIBRARY;
}

HRESULT STDMETHODCALLTYPE ClassInfoPart::GetGUID(DWORD kind, GUID* guid) {
  if (!guid) return E_POINTER;
  if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) {
    *guid = GUID_NULL;
    return E_INVALIDARG;
  }
  *guid = DIID___Schrittleiste;
  return S_OK;
}

}  // namespace ovrelt::com
