#pragma once
// Conversions between the core's types and COM's (UTF-8 text and BSTR, Variant and VARIANT), owners for
// BSTR and VARIANT, and the run-time error a failed COM call raises.
#include <windows.h>
#include <oleauto.h>

#include <string>
#include <utility>

#include "src/platform/runtime_error.h"
#include "src/platform/vb_types.h"

namespace ovrelt::win {

std::wstring Widen(const std::string& utf8);
std::string Narrow(const wchar_t* wide, int length = -1);
std::string Narrow(const std::wstring& wide);
std::string FromBstr(BSTR b);

class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::string& utf8);
  explicit Bstr(const wchar_t* wide);
  ~Bstr() { SysFreeString(b_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return b_; }
  BSTR* out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }

 private:
  BSTR b_ = nullptr;
};

class VariantValue {
 public:
  // As VariantInit, which sets the type alone, without the call into the system on every read.
  VariantValue() { V_VT(&v_) = VT_EMPTY; }
  // A number holds nothing to free: the call into the system is spared six times a tick.
  ~VariantValue() {
    if (V_VT(&v_) != VT_I2 && V_VT(&v_) != VT_I4 && V_VT(&v_) != VT_BOOL && V_VT(&v_) != VT_EMPTY) VariantClear(&v_);
  }
  VariantValue(const VariantValue&) = delete;
  VariantValue& operator=(const VariantValue&) = delete;
  VARIANT* get() { return &v_; }
  const VARIANT* get() const { return &v_; }

 private:
  VARIANT v_;
};

// VARIANT into the core's Variant; a type the core has no form for is a type mismatch.
Variant FromVariant(const VARIANT& v);
// Fills `out` (which must be empty) with the core's value.
void ToVariant(const Variant& value, VARIANT& out);

// The classic number of a failed call: the code of a 0x800A.... status, else the status itself.
Long ErrorNumber(HRESULT hr);
// Raises RuntimeError for a failed status, with the description the object left (EXCEPINFO or IErrorInfo).
[[noreturn]] void RaiseComError(HRESULT hr, const std::string& source, const EXCEPINFO* info = nullptr);
// For a RuntimeError leaving a COM method: the status that carries its number.
HRESULT ToHresult(const RuntimeError& e);

// Owner of one interface pointer.
template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  ComPtr& operator=(ComPtr&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T** out() {
    reset();
    return &p_;
  }
  void** out_void() { return reinterpret_cast<void**>(out()); }
  void reset() {
    if (p_) std::exchange(p_, nullptr)->Release();
  }

 private:
  T* p_ = nullptr;
};

}  // namespace ovrelt::win
