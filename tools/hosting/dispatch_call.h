#pragma once
// Late-bound calls of the control's members, as a host's script engine makes them.
#include <windows.h>
#include <oaidl.h>

namespace ovrelt::wintest {

// A property put of one argument passed as given (by value or by reference).
inline HRESULT Put(IDispatch* d, DISPID id, VARIANT value, EXCEPINFO* info = nullptr) {
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS p{&value, &named, 1, 1};
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &p, nullptr, info, nullptr);
}

inline HRESULT Method(IDispatch* d, DISPID id, VARIANT* args, UINT count, EXCEPINFO* info = nullptr) {
  DISPPARAMS p{args, nullptr, count, 0};
  return d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, nullptr, info, nullptr);
}

inline VARIANT Bool(bool b) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_BOOL;
  V_BOOL(&v) = b ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

inline VARIANT Int(long i) {
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_I4;
  V_I4(&v) = i;
  return v;
}

inline constexpr DISPID kStart = 0x68030003, kAktuelleMaschine = 0x68030002, kBackColor = 0x68030001,
                        kHandOkErlaubt = 0x68030000, kWerteLesen = 0x60030007, kSchrittTextAnzeigen = 0x6003000B,
                        kKopfzeileGedrueckt = 0x6803000C;

}  // namespace ovrelt::wintest
