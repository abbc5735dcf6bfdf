// Implements the COM conversions of com_support.h.
#include "backends/win32/com_support.h"

#include <cmath>

namespace ovrelt::win {

// Carries text, values and errors across the COM boundary in both directions. Text conversions ask
// the system for the size first and convert in a second call; the BSTR and VARIANT functions build
// on them. A failed status becomes a thrown RuntimeError on the way in, and a RuntimeError becomes
// a status on the way out.
std::wstring Widen(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* wide, int length) {
  if (!wide) return {};
  // Measured here because the API, given -1, would count the terminator and leave a '\0' at the
  // end of the string.
  if (length < 0) length = static_cast<int>(wcslen(wide));
  if (length == 0) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, s.data(), n, nullptr, nullptr);
  return s;
}

std::string Narrow(const std::wstring& wide) { return Narrow(wide.c_str(), static_cast<int>(wide.size())); }

// A null BSTR counts as empty text. The length comes from the BSTR itself, so embedded nulls
// survive.
std::string FromBstr(BSTR b) { return b ? Narrow(b, static_cast<int>(SysStringLen(b))) : std::string(); }

Bstr::Bstr(const std::string& utf8) {
  std::wstring w = Widen(utf8);
  // Empty text still yields an allocated, zero-length BSTR, so null can only mean that memory ran
  // out.
  b_ = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  if (!b_) throw OutOfMemory();
}

Bstr::Bstr(const wchar_t* wide) {
  // SysAllocString returns null for null input, which the check below would take for a failed
  // allocation.
  b_ = SysAllocString(wide ? wide : L"");
  if (!b_) throw OutOfMemory();
}

Variant FromVariant(const VARIANT& in) {
  // The values a variable server gives on every tick are read as they are, without a copy to clear.
  switch (V_VT(&in)) {
    case VT_I2:
      return static_cast<Integer>(V_I2(&in));
    case VT_I4:
      return static_cast<Long>(V_I4(&in));
    case VT_BOOL:
      return V_BOOL(&in) != VARIANT_FALSE;
    default:
      break;
  }
  VARIANT v;
  VariantInit(&v);
  // By-reference values are read through their reference.
  if (FAILED(VariantCopyInd(&v, const_cast<VARIANT*>(&in)))) RaiseTypeMismatch();
  Variant out;
  switch (V_VT(&v)) {
    case VT_EMPTY:
      out = Empty{};
      break;
    case VT_I2:
      out = static_cast<Integer>(V_I2(&v));
      break;
    case VT_UI1:
      // A byte, 0 to 255, fits the signed 16-bit Integer.
      out = static_cast<Integer>(V_UI1(&v));
      break;
    case VT_I4:
      out = static_cast<Long>(V_I4(&v));
      break;
    case VT_R4:
      out = static_cast<Single>(V_R4(&v));
      break;
    case VT_R8:
      out = V_R8(&v);
      break;
    case VT_BOOL:
      out = V_BOOL(&v) != VARIANT_FALSE;
      break;
    case VT_BSTR:
      out = FromBstr(V_BSTR(&v));
      break;
    default: {
      // Other numbers (unsigned, 64-bit, currency, decimal) become a Double; anything else does not convert.
      VARIANT d;
      VariantInit(&d);
      HRESULT hr = VariantChangeType(&d, &v, 0, VT_R8);
      // Cleared before the check, since RaiseTypeMismatch leaves by exception; `d` then holds a
      // plain double with nothing to free.
      VariantClear(&v);
      if (FAILED(hr)) RaiseTypeMismatch();
      return V_R8(&d);
    }
  }
  VariantClear(&v);
  return out;
}

namespace {
// The tag and the value of one alternative together.
template <class Field, class Value>
void Set(VARIANT& o, VARTYPE vt, Field& field, Value v) {
  V_VT(&o) = vt;
  field = v;
}
}  // namespace

void ToVariant(const Variant& value, VARIANT& out) {
  // Overwrites the tag without freeing, so a string still held in `out` would leak.
  VariantInit(&out);
  struct Visitor {
    VARIANT& o;
    void operator()(const Empty&) const { V_VT(&o) = VT_EMPTY; }
    void operator()(Integer i) const { Set(o, VT_I2, V_I2(&o), i); }
    void operator()(Long l) const { Set(o, VT_I4, V_I4(&o), l); }
    void operator()(Single s) const { Set(o, VT_R4, V_R4(&o), s); }
    void operator()(double d) const { Set(o, VT_R8, V_R8(&o), d); }
    // Automation's true is -1, all bits set, not 1.
    void operator()(bool b) const { Set(o, VT_BOOL, V_BOOL(&o), b ? VARIANT_TRUE : VARIANT_FALSE); }
    void operator()(const std::string& s) const {
      std::wstring w = Widen(s);
      BSTR b = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
      // The tag is set only after this check, so on failure `o` is still VT_EMPTY. On success the
      // BSTR belongs to `out`.
      if (!b) throw OutOfMemory();
      Set(o, VT_BSTR, V_BSTR(&o), b);
    }
  };
  std::visit(Visitor{out}, value);
}

Long ErrorNumber(HRESULT hr) {
  // Errors raised by automation objects carry their number in the low word of FACILITY_CONTROL.
  if ((static_cast<unsigned long>(hr) & 0xFFFF0000UL) == 0x800A0000UL) return static_cast<Long>(hr & 0xFFFF);
  // Other statuses stay whole and, as failures, negative: 0x800A000D gives 13, but 0x80004005
  // gives -2147467259.
  return static_cast<Long>(hr);
}

[[noreturn]] void RaiseComError(HRESULT hr, const std::string& source, const EXCEPINFO* info) {
  std::string description;
  std::string errSource = source;
  Long number = ErrorNumber(hr);
  if (info) {
    if (info->bstrDescription) description = FromBstr(info->bstrDescription);
    if (info->bstrSource) errSource = FromBstr(info->bstrSource);
    // DISP_E_EXCEPTION only says that the object raised something; the real error is in scode or,
    // when that is zero, in wCode, already a plain number.
    if (hr == DISP_E_EXCEPTION && info->scode) number = ErrorNumber(info->scode);
    if (hr == DISP_E_EXCEPTION && !info->scode && info->wCode) number = info->wCode;
  } else {
    IErrorInfo* ei = nullptr;
    // GetErrorInfo also clears the thread's error object, so it can be read only once.
    if (GetErrorInfo(0, &ei) == S_OK && ei) {
      BSTR d = nullptr, s = nullptr;
      if (SUCCEEDED(ei->GetDescription(&d))) description = FromBstr(d);
      if (SUCCEEDED(ei->GetSource(&s)) && s && SysStringLen(s)) errSource = FromBstr(s);
      SysFreeString(d);
      SysFreeString(s);
      ei->Release();
    }
  }
  // The fallback text is looked up by `hr`, even when the number came from scode.
  if (description.empty()) {
    wchar_t* text = nullptr;
    if (FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, static_cast<DWORD>(hr), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr) &&
        text) {
      description = Narrow(text);
      LocalFree(text);
      // System messages end in a line break, which would show in the error text.
      while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
        description.pop_back();
    }
    if (description.empty()) description = "Automation error";
  }
  throw RuntimeError(number, description, errSource);
}

// Reverses ErrorNumber: 13 becomes 0x800A000D and a negative number passes unchanged. Zero and
// numbers above 65535 have no such form and become E_FAIL.
HRESULT ToHresult(const RuntimeError& e) {
  if (e.number < 0) return static_cast<HRESULT>(e.number);
  if (e.number > 0 && e.number <= 0xFFFF) return static_cast<HRESULT>(0x800A0000UL | static_cast<unsigned long>(e.number));
  return E_FAIL;
}

}  // namespace ovrelt::win
