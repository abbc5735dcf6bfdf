#pragma once
// The class object of the control.
#include <windows.h>
#include <unknwn.h>

namespace ovrelt::com {

HRESULT GetControlClassObject(REFIID riid, void** out);

}  // namespace ovrelt::com
