// The recording host objects: variable server, path resolver and language texts on our dual interfaces
// (IDispatch from the embedded host type library), the error-report object on an IDispatch of its own.
// No C++ exception leaves a method.
#include "tools/hosting/recording_hosts.h"

#include <atomic>
#include <charconv>
#include <new>

#include "backends/portable/host_names.h"
#include "tools/hosting/com_object.h"
#include "host_objects.h"

namespace testhosts {

using ovrelt::hosting::ComObject;
using ovrelt::hosting::Lifetime;

// Plays the host side for the control: each object takes its answers from a shared World and
// writes what was asked into the World's record. A typical method narrows its arguments, asks
// Check for a scripted failure, does its work if there is none, records the outcome and then
// returns or raises the error. Dual lets one implementation serve vtable and late-bound callers,
// while ErrorReport handles its arguments by hand. CreateHostObject is the way in. Constructors
// and destructors keep g_liveObjects equal to the number of objects alive.
std::atomic<long> g_liveObjects{0};
// The module whose resources hold the host type library. Null makes LoadTypeInfo look in the
// process's executable.
HMODULE g_module = nullptr;

namespace {

// An object names itself by its ProgID as the source of its errors, as the
// simulated world's objects do.
const char* SourceOf(Kind kind) {
  switch (kind) {
    case Kind::VariableServer:
      return ovrelt::hostnames::kVariableServer;
    case Kind::PathResolver:
      return ovrelt::hostnames::kPathResolver;
    case Kind::LanguageTexts:
      return ovrelt::hostnames::kLanguageTexts;
    case Kind::ErrorReport:
      return ovrelt::hostnames::kErrorReport;
  }
  return "?";
}

// Leaves the scripted error where callers look for it: IErrorInfo for vtable calls (and DispInvoke).
HRESULT Raise(const Failure& f, Kind kind, const IID& iid) {
  // Error info is an extra: if it can't be made, the caller still gets the scripted HRESULT.
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    std::wstring source = Widen(SourceOf(kind));
    std::wstring description = Widen(f.description);
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source.c_str()));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      // The thread's error slot takes its own reference, so the local one is released next.
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return f.hresult();
}

BSTR NewBstr(const std::string& s) {
  std::wstring w = Widen(s);
  // The explicit length keeps embedded nulls. An empty string still gives a non-null BSTR, so null
  // means that memory ran out. The receiver frees the string.
  return SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
}

// Returns a reference that the caller releases, or null when the module path, the library or the
// interface can't be found.
ITypeInfo* LoadTypeInfo(const IID& iid) {
  wchar_t path[MAX_PATH];
  if (!GetModuleFileNameW(g_module, path, MAX_PATH)) return nullptr;
  ITypeLib* lib = nullptr;
  if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &lib))) return nullptr;
  ITypeInfo* info = nullptr;
  lib->GetTypeInfoOfGuid(iid, &info);
  lib->Release();
  return info;
}

// Reference counting, IDispatch from the type library and error info support for one dual interface.
template <class Interface>
class Dual : public ComObject<Lifetime::kCounted, Interface, ISupportErrorInfo> {
 public:
  Dual(Kind kind, std::shared_ptr<World> world) : kind_(kind), world_(std::move(world)) {
    // A failed load doesn't stop construction: vtable calls still work, and Invoke and
    // GetIDsOfNames answer E_UNEXPECTED.
    typeInfo_ = LoadTypeInfo(__uuidof(Interface));
    ++g_liveObjects;
  }
  ~Dual() override {
    if (typeInfo_) typeInfo_->Release();
    --g_liveObjects;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0 || !typeInfo_) return DISP_E_BADINDEX;
    // The caller gets a reference of its own; typeInfo_ keeps the one that the destructor
    // releases.
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!typeInfo_) return E_UNEXPECTED;
    return DispGetIDsOfNames(typeInfo_, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!typeInfo_) return E_UNEXPECTED;
    // DispInvoke ends in the same C++ method that a vtable caller reaches. The flag is up just for
    // that time, so via() can record which way the call came. It belongs to the object, so calls
    // on one object must not overlap.
    byName_ = true;
    HRESULT hr = DispInvoke(static_cast<Interface*>(this), typeInfo_, id, flags, params, result, excep, argErr);
    byName_ = false;
    return hr;
  }

  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
    // Callers ask this before they rely on the error info that Raise leaves.
    return riid == __uuidof(Interface) ? S_OK : S_FALSE;
  }

 protected:
  const char* via() const { return byName_ ? "dispatch" : "vtable"; }
  HRESULT Fail(const Failure& f) { return Raise(f, kind_, __uuidof(Interface)); }

  // IDispatch answers with the interface; a host that offers its objects by name only has no interface.
  void* Find(REFIID riid) override {
    // The interface derives from IDispatch, so its pointer serves both. It is answered before the
    // by-name test, which leaves late binding open when the interface itself is refused.
    if (riid == IID_IDispatch) return static_cast<Interface*>(this);
    if (riid == __uuidof(Interface) && world_->ByName(kind_)) return nullptr;
    return ComObject<Lifetime::kCounted, Interface, ISupportErrorInfo>::Find(riid);
  }

  Kind kind_;
  std::shared_ptr<World> world_;

 private:
  ITypeInfo* typeInfo_ = nullptr;
  bool byName_ = false;
};

class VariableServer final : public Dual<IOvreltVariableServer> {
 public:
  explicit VariableServer(std::shared_ptr<World> w) : Dual(Kind::VariableServer, std::move(w)) {}

  HRESULT STDMETHODCALLTYPE WriteVariable(BSTR name, VARIANT value, short* result) override {
    try {
      std::string n = Narrow(name);
      auto [type, text] = Describe(value);
      // Keeps the value that the caller passed in, before a successful write replaces it with 0.
      // After a failure the caller's value stays.
      std::string resultIn = result ? std::to_string(*result) : "";
      // Asked before Write, so a scripted failure leaves the variable unchanged but still appears
      // in the record.
      auto failure = world_->Check("WriteVariable", n);
      if (!failure) {
        world_->Write(n, value);
        if (result) *result = 0;
      }
      world_->Record({"write", World::Outcome(failure), n, type, text, resultIn, via()});
      return failure ? Fail(*failure) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  HRESULT STDMETHODCALLTYPE ReadVariable(BSTR name, VARIANT* value) override {
    try {
      if (!value) return E_POINTER;
      // The target is treated as uninitialised output: old contents are not freed, and after a
      // failure in Check it stays VT_EMPTY.
      VariantInit(value);
      std::string n = Narrow(name);
      auto failure = world_->Check("ReadVariable", n);
      // A read can fail in two ways, by script or by the World's own answer. The script goes
      // first, and both are recorded alike.
      if (!failure) failure = world_->Read(n, value);
      std::pair<std::string, std::string> shown;
      if (!failure) shown = Describe(*value);
      std::vector<std::string> record = {"read", World::Outcome(failure), n, shown.first, shown.second, via()};
      // Just failed reads carry the description, so a record has six fields on success and seven
      // on failure.
      if (failure) record.push_back(failure->description);
      world_->Record(record);
      return failure ? Fail(*failure) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};

class PathResolver final : public Dual<IOvreltPathResolver> {
 public:
  explicit PathResolver(std::shared_ptr<World> w) : Dual(Kind::PathResolver, std::move(w)) {}

  HRESULT STDMETHODCALLTYPE ResolvePath(BSTR relativeName, BSTR* fullName) override {
    try {
      if (!fullName) return E_POINTER;
      *fullName = nullptr;
      std::string rel = Narrow(relativeName), full;
      auto failure = world_->Check("ResolvePath", rel);
      if (!failure) failure = world_->Resolve(rel, full);
      // Running out of memory returns before Record, so such a call leaves no entry.
      if (!failure && !(*fullName = NewBstr(full))) return E_OUTOFMEMORY;
      world_->Record({"resolve", World::Outcome(failure), rel, full, via()});
      return failure ? Fail(*failure) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

  // No picture changes here; the request is checked against the script and recorded.
  HRESULT STDMETHODCALLTYPE ChangePicture(BSTR pictureName) override {
    try {
      std::string n = Narrow(pictureName);
      auto failure = world_->Check("ChangePicture", n);
      world_->Record({"changePicture", World::Outcome(failure), n, via()});
      return failure ? Fail(*failure) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};

class LanguageTexts final : public Dual<IOvreltLanguageTexts> {
 public:
  explicit LanguageTexts(std::shared_ptr<World> w) : Dual(Kind::LanguageTexts, std::move(w)) {}

  HRESULT STDMETHODCALLTYPE LookupText(BSTR key, BSTR* text) override {
    try {
      if (!text) return E_POINTER;
      *text = nullptr;
      std::string k = Narrow(key);
      auto failure = world_->Check("LookupText", k);
      // After a scripted failure the text is recorded as empty and the caller's pointer stays
      // null.
      std::string t = failure ? std::string() : world_->Text(k);
      if (!failure && !(*text = NewBstr(t))) return E_OUTOFMEMORY;
      world_->Record({"lookup", World::Outcome(failure), k, t, via()});
      return failure ? Fail(*failure) : S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};

// The error-report object: known only by its names, as the control calls it.
class ErrorReport final : public ComObject<Lifetime::kCounted, IDispatch> {
 public:
  // Counts itself, because it doesn't derive from Dual.
  explicit ErrorReport(std::shared_ptr<World> w) : world_(std::move(w)) { ++g_liveObjects; }
  ~ErrorReport() override { --g_liveObjects; }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return DISP_E_BADINDEX;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    // Just the first name can be a member; later ones would be parameter names, and none is known.
    // ErrMessage with one parameter name gives the ids 1 and DISPID_UNKNOWN, and
    // DISP_E_UNKNOWNNAME as the result. Case is ignored.
    for (UINT i = 0; i < count; ++i) {
      ids[i] = DISPID_UNKNOWN;
      if (i == 0 && names[0] && _wcsicmp(names[0], L"ErrMessage") == 0)
        ids[0] = kErrMessage;
      else if (i == 0 && names[0] && _wcsicmp(names[0], L"CloseMe") == 0)
        ids[0] = kCloseMe;
      else
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    try {
      if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
      if (id != kErrMessage && id != kCloseMe) return DISP_E_MEMBERNOTFOUND;
      // Tests the bit, not equality, so callers that combine method with property get are accepted
      // and a plain property access is refused.
      if (!(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
      if (!params) return E_INVALIDARG;
      // ErrMessage finds its arguments by position alone, so named ones can't be placed.
      if (params->cNamedArgs) return DISP_E_NONAMEDARGS;
      if (result) VariantInit(result);
      return id == kCloseMe ? CloseMe(*params, excep) : ErrMessage(*params, excep, argErr);
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  static constexpr DISPID kErrMessage = 1;
  static constexpr DISPID kCloseMe = 2;

  HRESULT Fail(const Failure& f, EXCEPINFO* excep) {
    // Without an EXCEPINFO to fill, the scripted code is returned directly. Otherwise it goes into
    // scode and the result is DISP_E_EXCEPTION. The caller frees the strings.
    if (!excep) return f.hresult();
    ZeroMemory(excep, sizeof *excep);
    excep->scode = f.hresult();
    excep->bstrSource = NewBstr(SourceOf(Kind::ErrorReport));
    excep->bstrDescription = NewBstr(f.description);
    return DISP_E_EXCEPTION;
  }

  HRESULT CloseMe(const DISPPARAMS& params, EXCEPINFO* excep) {
    if (params.cArgs != 0) return DISP_E_BADPARAMCOUNT;
    auto failure = world_->Check("CloseMe", "");
    world_->Record({"closeMe", World::Outcome(failure)});
    return failure ? Fail(*failure, excep) : S_OK;
  }

  // The argument as its value of `type`; by reference (also inside a variant) or by value.
  static bool ArgAs(const VARIANT& arg, VARTYPE type, VARIANT& out) {
    VariantInit(&out);
    const VARIANT* v = &arg;
    // Unwraps one level of variant reference. The conversion writes into out, so the caller's
    // argument keeps its type and value.
    if (V_VT(v) == (VT_VARIANT | VT_BYREF)) v = V_VARIANTREF(v);
    return v && SUCCEEDED(VariantChangeType(&out, const_cast<VARIANT*>(v), 0, type));
  }

  // Writes back into a by-reference argument of the matching type; a by-value argument stays.
  static void SetNumber(VARIANT& arg, double value) {
    if (V_VT(&arg) == (VT_R8 | VT_BYREF)) *V_R8REF(&arg) = value;
    if (V_VT(&arg) == (VT_VARIANT | VT_BYREF)) {
      // Frees what the caller's variant held before its type and value are overwritten.
      VariantClear(V_VARIANTREF(&arg));
      V_VT(V_VARIANTREF(&arg)) = VT_R8;
      V_R8(V_VARIANTREF(&arg)) = value;
    }
  }
  static void SetText(VARIANT& arg, const std::string& value) {
    if (V_VT(&arg) == (VT_BSTR | VT_BYREF)) {
      // The old string would leak if the caller's pointer were just replaced.
      SysFreeString(*V_BSTRREF(&arg));
      *V_BSTRREF(&arg) = NewBstr(value);
    }
    if (V_VT(&arg) == (VT_VARIANT | VT_BYREF)) {
      VariantClear(V_VARIANTREF(&arg));
      V_VT(V_VARIANTREF(&arg)) = VT_BSTR;
      V_BSTR(V_VARIANTREF(&arg)) = NewBstr(value);
    }
  }

  HRESULT ErrMessage(const DISPPARAMS& params, EXCEPINFO* excep, UINT* argErr) {
    if (params.cArgs != 5) return DISP_E_BADPARAMCOUNT;
    // DISPPARAMS holds the arguments last first.
    auto arg = [&](UINT i) -> VARIANT& { return params.rgvarg[4 - i]; };
    // Target types in call order, so arg(0) is rgvarg[4] and converts to a double.
    static const VARTYPE types[5] = {VT_R8, VT_BSTR, VT_BSTR, VT_BSTR, VT_BOOL};
    VARIANT values[5];
    for (auto& v : values) VariantInit(&v);
    // Frees the converted copies on each way out, exceptions included. The five are initialised
    // beforehand because a mismatch at the second argument leaves the later ones unconverted.
    struct Clear {
      VARIANT* v;
      ~Clear() {
        for (int i = 0; i < 5; ++i) VariantClear(&v[i]);
      }
    } clear{values};
    std::string kinds;
    for (UINT i = 0; i < 5; ++i) {
      if (!ArgAs(arg(i), types[i], values[i])) {
        // Reported as an index into rgvarg: a bad second argument, i = 1, gives 3.
        if (argErr) *argErr = 4 - i;
        return DISP_E_TYPEMISMATCH;
      }
      if (i) kinds += ',';
      // Describes the argument as passed, not the converted copy.
      kinds += KindOf(arg(i));
    }
    char number[64];
    // Writes the shortest text that reads back as the same double, whatever the locale: 1.5 gives
    // "1.5". It fits well within 64 characters.
    auto r = std::to_chars(number, number + sizeof number, V_R8(&values[0]));
    std::string text = Narrow(V_BSTR(&values[3]));
    auto failure = world_->Check("ErrMessage", text);
    // A VARIANT_BOOL of 1 is neither VARIANT_TRUE (-1) nor VARIANT_FALSE, and is recorded as "1"
    // so that the odd value stays visible.
    VARIANT_BOOL first = V_BOOL(&values[4]);
    world_->Record({"report", World::Outcome(failure), std::string(number, r.ptr), Narrow(V_BSTR(&values[1])),
                    Narrow(V_BSTR(&values[2])), text,
                    first == VARIANT_TRUE ? "True" : first == VARIANT_FALSE ? "False" : std::to_string(first), kinds});
    // Comes after Record, so the record shows what the caller sent. It also runs when the call is
    // scripted to fail.
    if (const auto& sets = world_->reportSets()) {
      SetNumber(arg(0), sets->number);
      SetText(arg(1), sets->description);
      SetText(arg(2), sets->source);
    }
    return failure ? Fail(*failure, excep) : S_OK;
  }

  // Keeps the World from this object's creation alive as long as the object.
  std::shared_ptr<World> world_;
};

}  // namespace

HRESULT CreateHostObject(Kind kind, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  try {
    auto world = World::Current();
    // A scripted creation failure is recorded and returned before any object exists.
    auto failure = world->Check("Create", KindName(kind));
    world->Record({"create", World::Outcome(failure), KindName(kind)});
    if (failure) return failure->hresult();
    IUnknown* object = nullptr;
    switch (kind) {
      case Kind::VariableServer:
        // The cast picks one of the two IUnknown bases, which would otherwise be ambiguous. A null
        // from the nothrow new stays null and is caught below.
        object = static_cast<IOvreltVariableServer*>(new (std::nothrow) VariableServer(world));
        break;
      case Kind::PathResolver:
        object = static_cast<IOvreltPathResolver*>(new (std::nothrow) PathResolver(world));
        break;
      case Kind::LanguageTexts:
        object = static_cast<IOvreltLanguageTexts*>(new (std::nothrow) LanguageTexts(world));
        break;
      case Kind::ErrorReport:
        object = new (std::nothrow) ErrorReport(world);
        break;
    }
    if (!object) return E_OUTOFMEMORY;
    HRESULT hr = object->QueryInterface(riid, out);
    // The object starts with a count of one. A successful query makes it two and this release
    // leaves the caller's one; after a failed query it deletes the object. A dual interface asked
    // for in a by-name World ends that way.
    object->Release();
    return hr;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace testhosts
