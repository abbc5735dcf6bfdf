// Implements IPersistStreamInit and IPersistPropertyBag. The control keeps no state of its own: loading
// reads nothing, saving writes nothing, and the host sets the public properties after every creation.
#include "backends/com/control_object.h"

namespace ovrelt::com {

HRESULT STDMETHODCALLTYPE PersistStreamPart::GetClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_Schrittleiste;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE PersistStreamPart::IsDirty() { return S_FALSE; }
HRESULT STDMETHODCALLTYPE PersistStreamPart::Load(LPSTREAM stream) { return stream ? S_OK : E_POINTER; }
HRESULT STDMETHODCALLTYPE PersistStreamPart::Save(LPSTREAM stream, BOOL) { return stream ? S_OK : E_POINTER; }
HRESULT STDMETHODCALLTYPE PersistStreamPart::GetSizeMax(ULARGE_INTEGER* size) {
  if (!size) return E_POINTER;
  size->QuadPart = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE PersistStreamPart::InitNew() { return S_OK; }

HRESULT STDMETHODCALLTYPE PersistBagPart::GetClassID(CLSID* clsid) { return self.persistStream.GetClassID(clsid); }
HRESULT STDMETHODCALLTYPE PersistBagPart::InitNew() { return S_OK; }
HRESULT STDMETHODCALLTYPE PersistBagPart::Load(IPropertyBag* bag, IErrorLog*) { return bag ? S_OK : E_POINTER; }
HRESULT STDMETHODCALLTYPE PersistBagPart::Save(IPropertyBag* bag, BOOL, BOOL) { return bag ? S_OK : E_POINTER; }

}  // namespace ovrelt::com
