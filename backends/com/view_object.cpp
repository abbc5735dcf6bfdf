// Implements IViewObject2: the container draws the panel into its own device context.
#include "backends/com/control_object.h"

namespace ovrelt::com {

// Draws the panel into the device context the caller supplies and answers queries about extent,
// colours and advice. All methods work on the shared `self`: Draw needs its panel, while SetAdvise
// stores one sink with its aspects and flags there for GetAdvise to hand back. Freezing is
// refused.
HRESULT STDMETHODCALLTYPE ViewObjectPart::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC drawDc,
                                               LPCRECTL bounds, LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR),
                                               ULONG_PTR) {
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  if (!drawDc) return E_INVALIDARG;
  return Guarded([&]() -> HRESULT {
    if (!self.panel) return E_UNEXPECTED;
    RECT r{};
    // Without bounds the window's client area is used; with no window either, the rectangle stays
    // all zero.
    if (bounds)
      r = RECT{bounds->left, bounds->top, bounds->right, bounds->bottom};
    else if (self.panel->Window())
      GetClientRect(self.panel->Window(), &r);
    self.panel->Draw(drawDc, r);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE ViewObjectPart::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) {
  if (colours) *colours = nullptr;
  return S_FALSE;
}

HRESULT STDMETHODCALLTYPE ViewObjectPart::Freeze(DWORD, LONG, void*, DWORD* freeze) {
  if (freeze) *freeze = 0;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE ViewObjectPart::Unfreeze(DWORD) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE ViewObjectPart::SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) {
  // The new reference is taken before the old one is released, so setting the same sink again
  // cannot drop its last reference. Null ends the advice.
  if (sink) sink->AddRef();
  if (self.viewSink) self.viewSink->Release();
  self.viewSink = sink;
  self.viewAspects = aspects;
  self.viewAdvf = advf;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewObjectPart::GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) {
  if (aspects) *aspects = self.viewAspects;
  if (advf) *advf = self.viewAdvf;
  if (sink) {
    *sink = self.viewSink;
    // The caller gets a reference of its own to release.
    if (*sink) (*sink)->AddRef();
  }
  return S_OK;
}

HRESULT STDMETHODCALLTYPE ViewObjectPart::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = self.extent;
  return S_OK;
}

}  // namespace ovrelt::com
