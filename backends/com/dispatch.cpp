// Implements _Schrittleiste, IDispatch (driven by the type library), ISupportErrorInfo and IProvideClassInfo2.
#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "backends/com/control_object.h"
#include "backends/com/server.h"
#include "backends/win32/com_support.h"

namespace ovrelt::com {
namespace {

// One member of the dual interface as its type library describes it.
struct MemberShape {
  DISPID id;
  WORD kinds;                  // the DISPATCH_ flags that reach it
  UINT fewest, most;           // arguments it takes
  std::vector<VARTYPE> types;  // of each parameter, with VT_BYREF for one passed by reference
  SHORT slot;                  // its offset in the interface's function table
};

// The interface's type information and its members, read from the type library once: a late-bound call
// asks for them every time, and the tick is one.
struct Interface {
  ITypeInfo* info;  // what the system's dispatcher is given
  std::vector<MemberShape> members;
};

WORD KindsOf(INVOKEKIND kind) {
  if (kind & (INVOKE_PROPERTYPUT | INVOKE_PROPERTYPUTREF)) return DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
  return kind == INVOKE_PROPERTYGET ? DISPATCH_PROPERTYGET : DISPATCH_METHOD;
}

MemberShape ShapeOf(const FUNCDESC& f) {
  MemberShape m{f.memid, KindsOf(f.invkind), 0, static_cast<UINT>(f.cParams), {}, f.oVft};
  UINT optional = 0;
  for (SHORT i = 0; i < f.cParams; ++i) {
    const ELEMDESC& e = f.lprgelemdescParam[i];
    const bool byReference = e.tdesc.vt == VT_PTR && e.tdesc.lptdesc;
    m.types.push_back(byReference ? static_cast<VARTYPE>(e.tdesc.lptdesc->vt | VT_BYREF) : e.tdesc.vt);
    optional += (e.paramdesc.wParamFlags & (PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT)) != 0;
  }
  optional = std::max(optional, static_cast<UINT>(std::max<SHORT>(f.cParamsOpt, 0)));
  m.fewest = m.most - std::min(optional, m.most);
  return m;
}

// The interface's own functions (not IDispatch's) are those of its vtable half; the library answers its
// GUID with the dispatch half of a dual interface.
ITypeInfo* VtableHalf(ITypeInfo* info) {
  TYPEATTR* attr = nullptr;
  if (FAILED(info->GetTypeAttr(&attr))) return nullptr;
  const bool dispatchHalf = attr->typekind == TKIND_DISPATCH;
  info->ReleaseTypeAttr(attr);
  ITypeInfo* half = nullptr;
  HREFTYPE ref = 0;
  if (!dispatchHalf) {
    info->AddRef();
    half = info;
  } else if (FAILED(info->GetRefTypeOfImplType(-1, &ref)) || FAILED(info->GetRefTypeInfo(ref, &half))) {
    half = nullptr;
  }
  return half;
}

bool ReadMembers(ITypeInfo* info, std::vector<MemberShape>& members) {
  ITypeInfo* half = VtableHalf(info);
  if (!half) return false;
  TYPEATTR* attr = nullptr;
  bool ok = SUCCEEDED(half->GetTypeAttr(&attr));
  for (WORD i = 0; ok && i < attr->cFuncs; ++i) {
    FUNCDESC* f = nullptr;
    ok = SUCCEEDED(half->GetFuncDesc(i, &f));
    if (!ok) break;
    members.push_back(ShapeOf(*f));
    half->ReleaseFuncDesc(f);
  }
  if (attr) half->ReleaseTypeAttr(attr);
  half->Release();
  return ok;
}

// Kept for the life of the process, as the library itself is; null while the library cannot be loaded.
const Interface* TheInterface() {
  static std::atomic<const Interface*> kept{nullptr};
  if (const Interface* known = kept.load()) return known;
  ITypeInfo* info = Server::TypeInfoOf(IID__Schrittleiste);
  if (!info) return nullptr;
  auto read = std::make_unique<Interface>(Interface{info, {}});
  if (!ReadMembers(info, read->members)) {
    info->Release();
    return nullptr;
  }
  const Interface* none = nullptr;
  if (kept.compare_exchange_strong(none, read.get())) return read.release();
  info->Release();
  return none;
}

const MemberShape* Find(const Interface& in, DISPID id, WORD flags) {
  auto it = std::find_if(in.members.begin(), in.members.end(),
                         [id, flags](const MemberShape& m) { return m.id == id && (flags & m.kinds); });
  return it == in.members.end() ? nullptr : &*it;
}

// The parameter an argument stands for: the named ones first, DISPID_PROPERTYPUT the last parameter,
// then the positional ones in reverse.
UINT ParameterOf(const DISPPARAMS& params, UINT arg, UINT parameters) {
  if (arg < params.cNamedArgs) {
    const DISPID named = params.rgdispidNamedArgs[arg];
    return named == DISPID_PROPERTYPUT ? parameters - 1 : static_cast<UINT>(named);
  }
  return params.cArgs - 1 - arg;
}

// Script clients pass their variables as a reference to a VARIANT. The typed by-reference parameters want
// a reference to a value of their own type: point at the value inside the caller's VARIANT when it has
// that type, so the member sees it and the caller's variable sees a change; otherwise convert it into
// `scratch`, as the dispatcher converts a value passed by value (the members only read their value, so
// nothing is copied back). A value that does not convert fails as it would by value.
HRESULT Unwrapped(const VARIANT& arg, VARTYPE parameter, VARIANT& out, VARIANT& scratch) {
  out = arg;
  // A reference to nothing is refused here: the system's dispatcher would read through it to convert it.
  if ((V_VT(&arg) & VT_BYREF) && !V_BYREF(&arg)) return E_POINTER;
  if (!(parameter & VT_BYREF) || V_VT(&arg) != (VT_VARIANT | VT_BYREF)) return S_OK;
  const VARTYPE type = static_cast<VARTYPE>(parameter & ~VT_BYREF);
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

// The error information of a failure. What an earlier call left is cleared first: making the new one takes
// memory, which may be what ran out, and a caller must never read a stale description instead.
void SetComErrorInfo(const RuntimeError& e) noexcept {
  SetErrorInfo(0, nullptr);
  ICreateErrorInfo* create = nullptr;
  if (FAILED(CreateErrorInfo(&create))) return;
  try {
    create->SetGUID(IID__Schrittleiste);
    create->SetDescription(const_cast<LPOLESTR>(win::Widen(e.description).c_str()));
    create->SetSource(const_cast<LPOLESTR>(win::Widen(e.source.empty() ? "OvreltSchrittleiste" : e.source).c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
  } catch (...) {
  }
  create->Release();
}

// What a caller reads for a failure that the core did not describe: a null pointer, one the boundary
// contained, or a call after the control was closed. Without it an early-bound caller would read whatever
// error an earlier call on the thread left behind.
std::string BoundaryDescription(const ControlObject& self, HRESULT hr, const char* member) {
  if (hr == E_OUTOFMEMORY) return "Out of memory";
  if (hr == E_POINTER) return "Invalid pointer";
  if (!self.control || self.terminated) return "The control is closed";
  return std::string("The control failed unexpectedly in ") + member;
}

HRESULT Described(const ControlObject& self, HRESULT hr, const char* member) noexcept {
  try {
    SetComErrorInfo(RuntimeError(0, BoundaryDescription(self, hr, member)));
  } catch (...) {
    SetErrorInfo(0, nullptr);
  }
  return hr;
}

// A refusal whose status says all there is to say: a caller reads no description, not an earlier call's.
HRESULT Cleared(HRESULT hr) noexcept {
  SetErrorInfo(0, nullptr);
  return hr;
}

// IDispatch's own failures: a null pointer, memory running out or a contained failure is described; any
// other refusal leaves nothing to read but its status. An exception carries its own description.
HRESULT DispatchFailure(const ControlObject& self, HRESULT hr, const char* member) noexcept {
  if (SUCCEEDED(hr) || hr == DISP_E_EXCEPTION) return hr;
  if (hr == E_POINTER || hr == E_OUTOFMEMORY || hr == E_UNEXPECTED) return Described(self, hr, member);
  return Cleared(hr);
}

// A member of the interface: whatever fails in it, in the core or before it, leaves its own error information.
template <class F>
HRESULT DualMember(ControlObject& self, const char* name, F&& f) noexcept {
  try {
    if (boundary_probe::g_entering) boundary_probe::g_entering();
    return f();
  } catch (const std::bad_alloc&) {
    return Described(self, E_OUTOFMEMORY, name);
  } catch (...) {
    return Described(self, E_UNEXPECTED, name);
  }
}

template <class F>
HRESULT Member(ControlObject& self, const char* name, F&& f) {
  self.pendingError.reset();
  HRESULT hr = self.Enter(name, std::forward<F>(f));
  if (FAILED(hr)) {
    if (self.pendingError)
      SetComErrorInfo(*self.pendingError);
    else
      Described(self, hr, name);
  }
  return hr;
}

// A property put: the caller's value as the core's type, handed to the core's setter.
template <class Value, class Caller>
HRESULT Put(ControlObject& self, const char* name, const Caller* rhs, void (Schrittleiste::*setter)(const Value&)) {
  return DualMember(self, name, [&] {
    if (!rhs) return Described(self, E_POINTER, name);
    const Value v = *rhs;
    return Member(self, name, [v, setter](Schrittleiste& s) { (s.*setter)(v); });
  });
}

// The call's shape against the member's: its kind, its count and its named arguments. A read of a
// write-only property is no member at all, whatever it passes.
HRESULT CheckShape(const Interface& in, DISPID id, WORD flags, const DISPPARAMS& params, const MemberShape*& shape) {
  if (params.cArgs > 0 && !params.rgvarg) return E_INVALIDARG;
  if (params.cNamedArgs > 0 && !params.rgdispidNamedArgs) return E_INVALIDARG;
  shape = Find(in, id, flags);
  if (!shape) return DISP_E_MEMBERNOTFOUND;
  // Counted here: the system's dispatcher may accept surplus arguments silently.
  if (params.cArgs < shape->fewest || params.cArgs > shape->most) return DISP_E_BADPARAMCOUNT;
  if (shape->kinds & DISPATCH_PROPERTYPUT) {
    if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT) return DISP_E_PARAMNOTOPTIONAL;
  } else if (params.cNamedArgs != 0) {
    return DISP_E_NONAMEDARGS;
  }
  return S_OK;
}

// A member without parameters is called through its slot, without the system's dispatcher, and reports a
// failure as the dispatcher would: an exception with its code and the error information the member left.
HRESULT CallWithoutArguments(_Schrittleiste* object, const MemberShape& shape, VARIANT* result, EXCEPINFO* exception,
                             const ControlObject& self) {
  using Slot = HRESULT(STDMETHODCALLTYPE*)(_Schrittleiste*);
  const Slot call = reinterpret_cast<Slot const*>(*reinterpret_cast<void* const*>(object))[shape.slot / sizeof(void*)];
  if (result) VariantInit(result);
  const HRESULT hr = call(object);
  if (SUCCEEDED(hr) || self.pendingError) return hr;
  if (exception) {
    exception->scode = hr;
    IErrorInfo* left = nullptr;
    if (GetErrorInfo(0, &left) == S_OK && left) {
      left->GetSource(&exception->bstrSource);
      left->GetDescription(&exception->bstrDescription);
      left->Release();
    }
  }
  return DISP_E_EXCEPTION;
}

}  // namespace

HRESULT STDMETHODCALLTYPE DispatchPart::GetTypeInfoCount(UINT* count) {
  if (!count) return DispatchFailure(self, E_POINTER, "GetTypeInfoCount");
  *count = 1;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE DispatchPart::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  if (!info) return DispatchFailure(self, E_POINTER, "GetTypeInfo");
  *info = nullptr;
  if (index != 0) return DispatchFailure(self, DISP_E_BADINDEX, "GetTypeInfo");
  *info = Server::TypeInfoOf(IID__Schrittleiste);
  return *info ? S_OK : DispatchFailure(self, TYPE_E_CANTLOADLIBRARY, "GetTypeInfo");
}

HRESULT STDMETHODCALLTYPE DispatchPart::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return DispatchFailure(self, Guarded([&]() -> HRESULT {
                           if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
                           if (!names || !ids || count == 0) return E_INVALIDARG;
                           const Interface* in = TheInterface();
                           if (!in) return TYPE_E_CANTLOADLIBRARY;
                           return DispGetIDsOfNames(in->info, names, count, ids);
                         }),
                         "GetIDsOfNames");
}

HRESULT STDMETHODCALLTYPE DispatchPart::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                               VARIANT* result, EXCEPINFO* exception, UINT* argErr) {
  const HRESULT hr = Guarded([&]() -> HRESULT {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    const Interface* in = TheInterface();
    if (!in) return TYPE_E_CANTLOADLIBRARY;
    if (!Find(*in, id, static_cast<WORD>(~0))) return DISP_E_MEMBERNOTFOUND;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    const MemberShape* shape = nullptr;
    if (HRESULT hr = CheckShape(*in, id, flags, *params, shape); FAILED(hr)) return hr;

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
      const UINT p = ParameterOf(*params, i, shape->most);
      HRESULT hr =
          p < shape->most ? Unwrapped(params->rgvarg[i], shape->types[p], args[i], scratch[i]) : DISP_E_PARAMNOTFOUND;
      if (FAILED(hr)) {
        if (argErr) *argErr = i;
        return hr;
      }
    }
    DISPPARAMS call = *params;
    call.rgvarg = args.empty() ? nullptr : args.data();

    self.pendingError.reset();
    if (exception) *exception = EXCEPINFO{};
    _Schrittleiste* object = this;
    const HRESULT hr = shape->most == 0 ? CallWithoutArguments(object, *shape, result, exception, self)
                                        : DispInvoke(object, in->info, id, flags, &call, result, exception, argErr);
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
  return DispatchFailure(self, hr, "Invoke");
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_start(VARIANT_BOOL* rhs) {
  return Put(self, "start", rhs, &Schrittleiste::start);
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_AktuelleMaschine(short* rhs) {
  return Put(self, "AktuelleMaschine", rhs, &Schrittleiste::AktuelleMaschine);
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_BackColor(LONG* rhs) {
  return Put(self, "BackColor", rhs, &Schrittleiste::BackColor);
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_HandOkErlaubt(VARIANT_BOOL* rhs) {
  return Put(self, "HandOkErlaubt", rhs, &Schrittleiste::HandOkErlaubt);
}

HRESULT STDMETHODCALLTYPE DispatchPart::WerteLesen() {
  return DualMember(self, "WerteLesen",
                    [&] { return Member(self, "WerteLesen", [](Schrittleiste& s) { s.WerteLesen(); }); });
}

HRESULT STDMETHODCALLTYPE DispatchPart::SchrittTextAnzeigen(BSTR* TextStr) {
  const char* name = "SchrittTextAnzeigen";
  return DualMember(self, name, [&] {
    if (!TextStr) return Described(self, E_POINTER, name);
    const std::string text = win::FromBstr(*TextStr);
    return Member(self, name, [&text](Schrittleiste& s) { s.SchrittTextAnzeigen(text); });
  });
}

HRESULT STDMETHODCALLTYPE DispatchPart::put_KopfzeileGedrueckt(VARIANT_BOOL* rhs) {
  return Put(self, "KopfzeileGedrueckt", rhs, &Schrittleiste::KopfzeileGedrueckt);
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
