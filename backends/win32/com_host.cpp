// Implements HostObjects (VariableServer, PathResolver, ErrorReportObject) and LanguageSelector on the
// host's COM objects: our dual interfaces where offered, by name through IDispatch otherwise.
#include "backends/win32/com_host.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "backends/win32/com_support.h"
#include "backends/win32/host_progids.h"
#include "host_objects.h"

namespace ovrelt::win {
namespace {

constexpr Long kNoAutomation = 430;

// Owns what a failed Invoke left in its EXCEPINFO.
class ExcepInfo {
 public:
  ExcepInfo() { ZeroMemory(&info_, sizeof info_); }
  ~ExcepInfo() {
    SysFreeString(info_.bstrSource);
    SysFreeString(info_.bstrDescription);
    SysFreeString(info_.bstrHelpFile);
  }
  ExcepInfo(const ExcepInfo&) = delete;
  ExcepInfo& operator=(const ExcepInfo&) = delete;
  EXCEPINFO* get() { return &info_; }
  const EXCEPINFO* filled() {
    if (info_.pfnDeferredFillIn) {
      info_.pfnDeferredFillIn(&info_);
      info_.pfnDeferredFillIn = nullptr;
    }
    return &info_;
  }

 private:
  EXCEPINFO info_;
};

std::string SourceOf(const wchar_t* progId) { return Narrow(progId); }

// CreateObject(progId): the object's IUnknown, or error 429.
ComPtr<IUnknown> CreateByProgId(const wchar_t* progId) {
  CLSID clsid;
  ComPtr<IUnknown> unknown;
  if (FAILED(CLSIDFromProgID(progId, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, IID_IUnknown,
                              unknown.out_void())) ||
      !unknown)
    throw RuntimeError(err::kCannotCreate, hostnames::kCannotCreate, SourceOf(progId));
  return unknown;
}

// One host object: its own interface when it offers it, else its IDispatch, called by name.
template <class Typed>
class HostObject {
 public:
  HostObject(const wchar_t* progId, const IID& iid, bool byNameOnly) : source_(SourceOf(progId)) {
    ComPtr<IUnknown> unknown = CreateByProgId(progId);
    if (!byNameOnly && SUCCEEDED(unknown->QueryInterface(iid, typed_.out_void())) && typed_) return;
    typed_.reset();
    if (FAILED(unknown->QueryInterface(IID_IDispatch, dispatch_.out_void())) || !dispatch_)
      throw RuntimeError(kNoAutomation, "Class does not support Automation or does not support expected interface",
                         source_);
  }

  Typed* typed() const { return typed_.get(); }
  const std::string& source() const { return source_; }

  // Status of a vtable call; a failure becomes the run-time error with the object's own description.
  void Check(HRESULT hr) const {
    if (FAILED(hr)) RaiseComError(hr, source_);
  }
  // Clears stale error information, so that a failure is described by the object that failed now.
  static void Prepare() { SetErrorInfo(0, nullptr); }

  // `args` in the order of the call; DISPPARAMS takes them last first.
  void Invoke(const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
    DISPID id = IdOf(name);
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    ExcepInfo info;
    UINT argErr = 0;
    HRESULT hr = dispatch_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result, info.get(),
                                   &argErr);
    if (FAILED(hr)) RaiseComError(hr, source_, hr == DISP_E_EXCEPTION ? info.filled() : nullptr);
  }

 private:
  DISPID IdOf(const wchar_t* name) {
    auto it = ids_.find(name);
    if (it != ids_.end()) return it->second;
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    if (FAILED(dispatch_->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)))
      throw RuntimeError(err::kNoSuchMember, "Object doesn't support this property or method", source_);
    ids_.emplace(name, id);
    return id;
  }

  std::string source_;
  ComPtr<Typed> typed_;
  ComPtr<IDispatch> dispatch_;
  std::map<std::wstring, DISPID> ids_;
};

// Equal texts, compared a word at a time: the system's memcmp behind std::string's == goes byte by byte
// under Wine, and the names the control reads share long prefixes.
bool SameText(const std::string& a, const std::string& b) {
  const std::size_t n = a.size();
  if (n != b.size()) return false;
  const char* p = a.data();
  const char* q = b.data();
  std::size_t i = 0;
  for (; i + sizeof(std::uint32_t) <= n; i += sizeof(std::uint32_t)) {
    std::uint32_t x, y;
    std::memcpy(&x, p + i, sizeof x);
    std::memcpy(&y, q + i, sizeof y);
    if (x != y) return false;
  }
  for (; i < n; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

VARIANT BstrArg(const Bstr& b) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BSTR;
  V_BSTR(&v) = b.get();
  return v;
}

BSTR NewBstr(const std::string& utf8) {
  std::wstring w = Widen(utf8);
  BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  if (!b) throw OutOfMemory();
  return b;
}

std::string TextResult(const VARIANT& v) {
  if (V_VT(&v) == VT_BSTR) return FromBstr(V_BSTR(&v));
  VariantValue text;
  if (FAILED(VariantChangeType(text.get(), const_cast<VARIANT*>(&v), 0, VT_BSTR))) RaiseTypeMismatch();
  return FromBstr(V_BSTR(text.get()));
}

// A member that takes a text and gives one back: through the interface when offered, by name otherwise.
template <class Typed>
std::string TextFor(HostObject<Typed>& object, HRESULT (STDMETHODCALLTYPE Typed::*member)(BSTR, BSTR*),
                    const wchar_t* name, const std::string& argument) {
  Bstr b(argument);
  if (auto* typed = object.typed()) {
    Bstr text;
    object.Prepare();
    object.Check((typed->*member)(b.get(), text.out()));
    return FromBstr(text.get());
  }
  VariantValue text;
  object.Invoke(name, {BstrArg(b)}, text.get());
  return TextResult(*text.get());
}

class ComVariableServer : public VariableServer {
 public:
  ComVariableServer() : object_(kVariableServerProgId, IID_IOvreltVariableServer, false) {}

  Variant ReadVariable(const std::string& name) override {
    const Bstr& b = NameOf(name);
    VariantValue value;
    if (auto* typed = object_.typed()) {
      object_.Prepare();
      object_.Check(typed->ReadVariable(b.get(), value.get()));
    } else {
      object_.Invoke(L"ReadVariable", {BstrArg(b)}, value.get());
    }
    return FromVariant(*value.get());
  }

  void WriteVariable(const std::string& name, const Variant& value, Integer& result) override {
    const Bstr& b = NameOf(name);
    VariantValue v;
    ToVariant(value, *v.get());
    short scratch = result;
    if (auto* typed = object_.typed()) {
      object_.Prepare();
      object_.Check(typed->WriteVariable(b.get(), *v.get(), &scratch));
    } else {
      VARIANT out;
      VariantInit(&out);
      V_VT(&out) = VT_I2 | VT_BYREF;
      V_I2REF(&out) = &scratch;
      VariantValue ignored;
      object_.Invoke(L"WriteVariable", {BstrArg(b), *v.get(), out}, ignored.get());
    }
    result = scratch;
  }

 private:
  // The control reads the same few names every tick: each is made a BSTR once (an [in] BSTR stays the
  // caller's and unchanged). They come in the same order each tick, so the name after the last one found
  // is tried first: one comparison a read, where a search compared a long common prefix several times.
  // Bounded, in case a host's designations keep changing.
  const Bstr& NameOf(const std::string& name) {
    if (next_ < names_.size() && SameText(names_[next_].name, name)) return *names_[next_++].bstr;
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (SameText(names_[i].name, name)) {
        next_ = i + 1;
        return *names_[i].bstr;
      }
    }
    if (names_.size() >= kKeptNames) names_.clear();
    auto bstr = std::make_unique<Bstr>(name);
    names_.push_back(KeptName{name, std::move(bstr)});
    next_ = names_.size();
    return *names_.back().bstr;
  }

  struct KeptName {
    std::string name;
    std::unique_ptr<Bstr> bstr;
  };
  static constexpr std::size_t kKeptNames = 256;
  HostObject<IOvreltVariableServer> object_;
  std::vector<KeptName> names_;
  std::size_t next_ = 0;  // where the next name is looked for first
};

class ComPathResolver : public PathResolver {
 public:
  ComPathResolver() : object_(kPathResolverProgId, IID_IOvreltPathResolver, false) {}

  std::string ResolvePath(const std::string& relativeName) override {
    return TextFor(object_, &IOvreltPathResolver::ResolvePath, L"ResolvePath", relativeName);
  }

  void ChangePicture(const std::string& pictureName) override {
    Bstr b(pictureName);
    if (auto* typed = object_.typed()) {
      object_.Prepare();
      object_.Check(typed->ChangePicture(b.get()));
      return;
    }
    VariantValue ignored;
    object_.Invoke(L"ChangePicture", {BstrArg(b)}, ignored.get());
  }

 private:
  HostObject<IOvreltPathResolver> object_;
};

// Called by name only, as the report object of a panel application always was.
class ComErrorReport : public ErrorReportObject {
 public:
  ComErrorReport() : object_(kErrorReportProgId, IID_IDispatch, true) {}

  void ErrMessage(double& number, std::string& description, std::string& source, const std::string& text,
                  Boolean firstReport) override {
    Bstr textArg(text);
    // The by-reference strings belong to us before and after the call; the callee may replace them.
    struct Owned {
      BSTR b = nullptr;
      ~Owned() { SysFreeString(b); }
    } desc, src;
    desc.b = NewBstr(description);
    src.b = NewBstr(source);
    double num = number;

    VARIANT args[5];
    for (auto& a : args) VariantInit(&a);
    V_VT(&args[0]) = VT_R8 | VT_BYREF;
    V_R8REF(&args[0]) = &num;
    V_VT(&args[1]) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&args[1]) = &desc.b;
    V_VT(&args[2]) = VT_BSTR | VT_BYREF;
    V_BSTRREF(&args[2]) = &src.b;
    args[3] = BstrArg(textArg);
    V_VT(&args[4]) = VT_BOOL;
    V_BOOL(&args[4]) = static_cast<VARIANT_BOOL>(firstReport);

    VariantValue ignored;
    auto copyBack = [&] {
      number = num;
      description = FromBstr(desc.b);
      source = FromBstr(src.b);
    };
    try {
      object_.Invoke(L"ErrMessage", {args[0], args[1], args[2], args[3], args[4]}, ignored.get());
    } catch (const RuntimeError&) {
      copyBack();
      throw;
    }
    copyBack();
  }

  void CloseMe() override {
    VariantValue ignored;
    object_.Invoke(L"CloseMe", {}, ignored.get());
  }

 private:
  HostObject<IDispatch> object_;
};

}  // namespace

std::unique_ptr<VariableServer> ComHostObjects::CreateVariableServer() { return std::make_unique<ComVariableServer>(); }

std::unique_ptr<PathResolver> ComHostObjects::CreatePathResolver() { return std::make_unique<ComPathResolver>(); }

std::unique_ptr<ErrorReportObject> ComHostObjects::CreateErrorReportObject() {
  return std::make_unique<ComErrorReport>();
}

struct ComLanguageTexts::Impl {
  std::unique_ptr<HostObject<IOvreltLanguageTexts>> object;
};

ComLanguageTexts::ComLanguageTexts() : impl_(std::make_unique<Impl>()) {}
ComLanguageTexts::~ComLanguageTexts() = default;

std::string ComLanguageTexts::LookupText(const std::string& key) {
  // A failed creation is tried again at the next look-up.
  if (!impl_->object)
    impl_->object =
        std::make_unique<HostObject<IOvreltLanguageTexts>>(kLanguageTextsProgId, IID_IOvreltLanguageTexts, false);
  return TextFor(*impl_->object, &IOvreltLanguageTexts::LookupText, L"LookupText", key);
}

}  // namespace ovrelt::win
