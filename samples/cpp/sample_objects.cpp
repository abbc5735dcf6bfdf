// The four host objects. The variable server, the path resolver and the language texts offer the
// control's dual interfaces (their IDispatch built on the embedded type library) and raise errors as
// error objects (IErrorInfo). The error-report object, which the control calls by name only, has an
// IDispatch of its own and raises errors in the caller's EXCEPINFO.
#include "sample_objects.h"

#include <cerrno>
#include <cwchar>
#include <map>
#include <new>
#include <string>

#include "host_objects.h"
#include "sample_folder.h"

namespace sample {

std::atomic<long> g_liveObjects{0};
HMODULE g_module = nullptr;

namespace {

// Our error numbers, vbObjectError + n as a script component raises them: the control reports
// vbObjectError + 1001 as -2147220503.
constexpr WORD kNoSuchVariable = 1001;
constexpr WORD kOutsideTheArea = 1002;
constexpr WORD kCannotWrite = 1003;

constexpr wchar_t kVariablesFile[] = L"variables.txt";
constexpr wchar_t kTextsFile[] = L"texts.txt";
constexpr wchar_t kReportsFile[] = L"reports.txt";
constexpr wchar_t kPicturesFile[] = L"pictures.txt";
constexpr wchar_t kAreaFolder[] = L"area";

HRESULT ObjectError(WORD number) { return MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, number); }

// Sets the thread's error object and returns the failure. A vtable caller reads the error object;
// called through IDispatch, DispInvoke moves it into the caller's EXCEPINFO.
HRESULT Raise(WORD number, REFIID iid, const wchar_t* source, const std::wstring& description) {
  ICreateErrorInfo* create = nullptr;
  if (SUCCEEDED(CreateErrorInfo(&create))) {
    create->SetGUID(iid);
    create->SetSource(const_cast<LPOLESTR>(source));
    create->SetDescription(const_cast<LPOLESTR>(description.c_str()));
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
      SetErrorInfo(0, info);
      info->Release();
    }
    create->Release();
  }
  return ObjectError(number);
}

HRESULT ReturnText(const std::wstring& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring TextOf(BSTR b) { return b ? std::wstring(b, SysStringLen(b)) : std::wstring(); }

// Reference counting, error-object support and IDispatch from the type library for one dual interface.
template <class Interface, const IID* kIid>
class Dual : public Interface, public ISupportErrorInfo {
 public:
  Dual() { ++g_liveObjects; }
  virtual ~Dual() {
    if (typeInfo_) typeInfo_->Release();
    --g_liveObjects;
  }
  Dual(const Dual&) = delete;
  Dual& operator=(const Dual&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == *kIid)
      *out = static_cast<Interface*>(this);
    else if (riid == IID_ISupportErrorInfo)
      *out = static_cast<ISupportErrorInfo*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    HRESULT hr = LoadTypeInfo();
    if (FAILED(hr)) return hr;
    typeInfo_->AddRef();
    *info = typeInfo_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    HRESULT hr = LoadTypeInfo();
    return FAILED(hr) ? hr : DispGetIDsOfNames(typeInfo_, names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    HRESULT hr = LoadTypeInfo();
    return FAILED(hr) ? hr
                      : DispInvoke(static_cast<Interface*>(this), typeInfo_, id, flags, params, result, excep, argErr);
  }

  // Callers that read error objects ask first whether the interface leaves them.
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override { return riid == *kIid ? S_OK : S_FALSE; }

 private:
  HRESULT LoadTypeInfo() {
    if (typeInfo_) return S_OK;
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return E_UNEXPECTED;
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLibEx(path, REGKIND_NONE, &lib);
    if (FAILED(hr)) return hr;
    hr = lib->GetTypeInfoOfGuid(*kIid, &typeInfo_);
    lib->Release();
    return hr;
  }

  std::atomic<long> refs_{1};
  ITypeInfo* typeInfo_ = nullptr;
};

// A VARIANT that clears itself.
struct OwnedVariant {
  VARIANT v;
  OwnedVariant() { VariantInit(&v); }
  ~OwnedVariant() { VariantClear(&v); }
  OwnedVariant(const OwnedVariant&) = delete;
  OwnedVariant& operator=(const OwnedVariant&) = delete;
};

// A whole number within Long is a number, True and False are Booleans, anything else is text.
void ParseValue(const std::wstring& text, VARIANT& value) {
  VariantClear(&value);
  size_t digitsAt = !text.empty() && (text[0] == L'-' || text[0] == L'+') ? 1 : 0;
  bool whole = text.size() > digitsAt && text.find_first_not_of(L"0123456789", digitsAt) == std::wstring::npos;
  if (whole) {
    errno = 0;
    long long n = std::wcstoll(text.c_str(), nullptr, 10);
    if (errno == 0 && n >= LONG_MIN && n <= LONG_MAX) {
      V_VT(&value) = VT_I4;
      V_I4(&value) = static_cast<LONG>(n);
      return;
    }
  }
  if (_wcsicmp(text.c_str(), L"True") == 0 || _wcsicmp(text.c_str(), L"False") == 0) {
    V_VT(&value) = VT_BOOL;
    V_BOOL(&value) = _wcsicmp(text.c_str(), L"True") == 0 ? VARIANT_TRUE : VARIANT_FALSE;
    return;
  }
  V_VT(&value) = VT_BSTR;
  V_BSTR(&value) = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
}

// The line's variables from variables.txt, names without regard to case as the controller's server has
// them. A value the control writes lasts until the file changes.
class VariableServer final : public Dual<IOvreltVariableServer, &IID_IOvreltVariableServer> {
 public:
  HRESULT STDMETHODCALLTYPE ReadVariable(BSTR name, VARIANT* value) override {
    if (!value) return E_POINTER;
    VariantInit(value);
    if (!Refresh()) return NoFile();
    auto it = values_.find(TextOf(name));
    if (it == values_.end()) return Raise(kNoSuchVariable, L"No variable " + TextOf(name));
    return VariantCopy(value, &it->second.v);
  }

  HRESULT STDMETHODCALLTYPE WriteVariable(BSTR name, VARIANT value, short* result) override {
    if (!Refresh()) return NoFile();
    OwnedVariant& stored = values_[TextOf(name)];
    VariantClear(&stored.v);
    HRESULT hr = VariantCopyInd(&stored.v, &value);
    if (SUCCEEDED(hr) && result) *result = 0;  // the control passes a result it never reads
    return hr;
  }

 private:
  // False when the file is missing.
  bool Refresh() {
    if (file_.Refresh()) {
      values_.clear();
      for (const auto& [name, text] : file_.pairs()) ParseValue(text, values_[name].v);
    }
    return file_.exists();
  }
  HRESULT NoFile() { return Raise(kNoSuchVariable, L"No file " + file_.path()); }
  static HRESULT Raise(WORD number, const std::wstring& description) {
    return sample::Raise(number, IID_IOvreltVariableServer, L"VariableServer", description);
  }

  PairsFile file_{kVariablesFile, true};
  std::map<std::wstring, OwnedVariant, NameOrder> values_{NameOrder{true}};
};

// Windows opens these names as devices in every folder, whatever extension follows and with trailing
// blanks and dots: "NUL", "nul.", "NUL .gif", "COM1.txt", "CONIN$".
bool IsDeviceName(const std::wstring& part) {
  std::wstring stem = part.substr(0, part.find(L'.'));
  while (!stem.empty() && stem.back() == L' ') stem.pop_back();
  for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (_wcsicmp(stem.c_str(), device) == 0) return true;
  // COM0 to COM9 and LPT0 to LPT9, also with the superscript digits 1 to 3.
  return stem.size() == 4 && (_wcsnicmp(stem.c_str(), L"COM", 3) == 0 || _wcsnicmp(stem.c_str(), L"LPT", 3) == 0) &&
         std::wcschr(L"0123456789\u00B9\u00B2\u00B3", stem[3]) != nullptr && stem[3] != L'\0';
}

// The file area is the folder "area" in the sample folder. A name that would leave it, names no file or
// names a device is refused: the control then shows no picture and reads nothing. Picture changes are
// written to pictures.txt.
class PathResolver final : public Dual<IOvreltPathResolver, &IID_IOvreltPathResolver> {
 public:
  HRESULT STDMETHODCALLTYPE ResolvePath(BSTR relativeName, BSTR* fullName) override {
    if (fullName) *fullName = nullptr;
    std::wstring name = TextOf(relativeName);
    if (name.empty()) return Raise(kOutsideTheArea, L"No file name");
    if (name.find(L"..") != std::wstring::npos || name.find(L':') != std::wstring::npos || name[0] == L'\\' ||
        name[0] == L'/')
      return Raise(kOutsideTheArea, L"Outside the file area: " + name);
    for (size_t start = 0; start <= name.size();) {
      size_t end = name.find_first_of(L"\\/", start);
      if (end == std::wstring::npos) end = name.size();
      if (IsDeviceName(name.substr(start, end - start)))
        return Raise(kOutsideTheArea, L"A device, not a file of the file area: " + name);
      start = end + 1;
    }
    return ReturnText(SampleFolder() + L"\\" + kAreaFolder + L"\\" + name, fullName);
  }

  HRESULT STDMETHODCALLTYPE ChangePicture(BSTR pictureName) override {
    if (!AppendLine(kPicturesFile, TextOf(pictureName)))
      return Raise(kCannotWrite, L"Cannot write " + InSampleFolder(kPicturesFile));
    return S_OK;
  }

 private:
  static HRESULT Raise(WORD number, const std::wstring& description) {
    return sample::Raise(number, IID_IOvreltPathResolver, L"PathResolver", description);
  }
};

// The step texts from texts.txt; a key without a text comes back as the key itself.
class LanguageTexts final : public Dual<IOvreltLanguageTexts, &IID_IOvreltLanguageTexts> {
 public:
  HRESULT STDMETHODCALLTYPE LookupText(BSTR key, BSTR* text) override {
    file_.Refresh();
    auto it = file_.pairs().find(TextOf(key));
    return ReturnText(it == file_.pairs().end() ? TextOf(key) : it->second, text);
  }

 private:
  PairsFile file_{kTextsFile, false};
};

// Each report is a line of reports.txt, tab-separated: number, description, source, text, first. The
// control calls it by name, so it needs no interface of ours, only IDispatch.
class ErrorReport final : public IDispatch {
 public:
  ErrorReport() { ++g_liveObjects; }
  ~ErrorReport() { --g_liveObjects; }
  ErrorReport(const ErrorReport&) = delete;
  ErrorReport& operator=(const ErrorReport&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *out = static_cast<IDispatch*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
  ULONG STDMETHODCALLTYPE Release() override {
    long n = --refs_;
    if (n == 0) delete this;
    return static_cast<ULONG>(n);
  }

  // No type information: callers find the members by name.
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
    // Only the member's own name is known; names of its parameters are not.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (_wcsicmp(names[0], L"ErrMessage") == 0)
      ids[0] = kErrMessage;
    else if (_wcsicmp(names[0], L"CloseMe") == 0)
      ids[0] = kCloseMe;
    return ids[0] != DISPID_UNKNOWN && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
  }

  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* excep, UINT* argErr) override {
    if (result) VariantInit(result);
    if (id != kErrMessage && id != kCloseMe) return DISP_E_MEMBERNOTFOUND;
    if (!(flags & DISPATCH_METHOD) || !params) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs != 0) return DISP_E_NONAMEDARGS;
    if (id == kCloseMe) return params->cArgs == 0 ? Append(L"CloseMe", excep) : DISP_E_BADPARAMCOUNT;

    if (params->cArgs != kErrMessageArgs) return DISP_E_BADPARAMCOUNT;
    std::wstring line;
    // The arguments come last first.
    for (UINT i = 0; i < kErrMessageArgs; ++i) {
      UINT at = kErrMessageArgs - 1 - i;
      std::wstring field;
      if (!Field(params->rgvarg[at], field)) {
        if (argErr) *argErr = at;
        return DISP_E_TYPEMISMATCH;
      }
      line += (i ? L"\t" : L"") + field;
    }
    return Append(line, excep);
  }

 private:
  static constexpr DISPID kErrMessage = 1, kCloseMe = 2;
  static constexpr UINT kErrMessageArgs = 5;
  static constexpr WORD kReportsNotWritten = kCannotWrite;

  // An argument (by value or by reference) as text: numbers as the system writes them, Booleans as
  // True and False. Tabs and line ends would break the line's fields: they become blanks.
  static bool Field(const VARIANT& arg, std::wstring& field) {
    OwnedVariant value, text;
    if (FAILED(VariantCopyInd(&value.v, const_cast<VARIANT*>(&arg))) ||
        FAILED(VariantChangeType(&text.v, &value.v, VARIANT_ALPHABOOL, VT_BSTR)))
      return false;
    field = TextOf(V_BSTR(&text.v));
    for (wchar_t& c : field)
      if (c == L'\t' || c == L'\r' || c == L'\n') c = L' ';
    return true;
  }

  static HRESULT Append(const std::wstring& line, EXCEPINFO* excep) {
    if (AppendLine(kReportsFile, line)) return S_OK;
    if (excep) {
      ZeroMemory(excep, sizeof *excep);
      excep->scode = ObjectError(kReportsNotWritten);
      excep->bstrSource = SysAllocString(L"ErrorReport");
      excep->bstrDescription = SysAllocString((L"Cannot write " + InSampleFolder(kReportsFile)).c_str());
    }
    return DISP_E_EXCEPTION;
  }

  std::atomic<long> refs_{1};
};

template <class Object>
HRESULT Create(REFIID riid, void** out) {
  auto* object = new (std::nothrow) Object();
  if (!object) return E_OUTOFMEMORY;
  HRESULT hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}

}  // namespace

HRESULT CreateSampleObject(Kind kind, REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  switch (kind) {
    case Kind::VariableServer:
      return Create<VariableServer>(riid, out);
    case Kind::PathResolver:
      return Create<PathResolver>(riid, out);
    case Kind::LanguageTexts:
      return Create<LanguageTexts>(riid, out);
    case Kind::ErrorReport:
      return Create<ErrorReport>(riid, out);
  }
  return E_UNEXPECTED;
}

}  // namespace sample
