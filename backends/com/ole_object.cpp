// Implements IOleObject, IOleInPlaceObject, IOleInPlaceActiveObject and IOleControl: siting, in-place
// activation in the container's window, extent and closing.
#include "backends/com/control_object.h"
#include "backends/com/registration.h"
#include "backends/com/server.h"

namespace ovrelt::com {

// Works in stages, each skipped when already done: find the in-place site, activate in its window,
// then activate the UI. A UI activation after a plain show therefore only adds the last stage.
// With no site passed, the one from SetClientSite is used.
HRESULT ControlObject::InPlaceActivate(IOleClientSite* site, bool uiActivate) {
  if (!site) site = clientSite;
  if (!site) return E_UNEXPECTED;
  if (!inPlaceSite) {
    if (FAILED(site->QueryInterface(IID_IOleInPlaceSite, reinterpret_cast<void**>(&inPlaceSite))) || !inPlaceSite) {
      inPlaceSite = nullptr;
      return E_NOINTERFACE;
    }
  }
  if (!inPlaceActive) {
    if (inPlaceSite->CanInPlaceActivate() != S_OK) return E_FAIL;
    if (FAILED(inPlaceSite->OnInPlaceActivate())) return E_FAIL;
    // Set before the window is requested, because InPlaceDeactivate returns at once while this is
    // false. On failure below, the site then still gets OnInPlaceDeactivate to match its
    // OnInPlaceActivate.
    inPlaceActive = true;
    HWND parent = nullptr;
    if (FAILED(inPlaceSite->GetWindow(&parent)) || !parent) {
      InPlaceDeactivate();
      return E_FAIL;
    }
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT pos{}, clip{};
    OLEINPLACEFRAMEINFO frameInfo{};
    frameInfo.cb = sizeof(frameInfo);
    // The container's rectangle replaces the one held in posRect; if the call fails, the rectangle
    // last given through DoVerb or SetObjectRects stays in use.
    if (SUCCEEDED(inPlaceSite->GetWindowContext(&frame, &doc, &pos, &clip, &frameInfo))) posRect = pos;
    // The control uses neither the frame nor the document window, but the call hands over
    // references that must be released.
    if (frame) frame->Release();
    if (doc) doc->Release();
    panel->SetParentWindow(parent, posRect);
  }
  if (uiActivate && !uiActive) {
    uiActive = true;
    inPlaceSite->OnUIActivate();
  }
  return S_OK;
}

// Undoes activation in reverse: UI first, then the panel's parent window, and the site last. Calls
// while inactive do nothing, so Close, SetClientSite and the hide verb can call it without
// checking.
void ControlObject::InPlaceDeactivate() {
  if (!inPlaceActive) return;
  if (uiActive && inPlaceSite) inPlaceSite->OnUIDeactivate(FALSE);
  uiActive = false;
  // Both flags are cleared before the panel and the site are called, so a nested call from either
  // returns at the top instead of releasing the site twice.
  inPlaceActive = false;
  if (panel) panel->SetParentWindow(nullptr, RECT{});
  if (inPlaceSite) {
    inPlaceSite->OnInPlaceDeactivate();
    inPlaceSite->Release();
    inPlaceSite = nullptr;
  }
}

// IOleObject

HRESULT STDMETHODCALLTYPE OleObjectPart::SetClientSite(IOleClientSite* site) {
  return Guarded([&] {
    // The new site is referenced before the old one is released, so passing the same site again
    // cannot drop its last reference.
    if (site) site->AddRef();
    if (self.clientSite) {
      // Deactivation still has to notify the old container, so it comes before that container's
      // site is released.
      self.InPlaceDeactivate();
      self.clientSite->Release();
    }
    self.clientSite = site;
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE OleObjectPart::GetClientSite(IOleClientSite** site) {
  if (!site) return E_POINTER;
  *site = self.clientSite;
  // The caller owns the added reference. Without a site the result is null, still with S_OK.
  if (*site) (*site)->AddRef();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleObjectPart::SetHostNames(LPCOLESTR, LPCOLESTR) { return S_OK; }

// The save option is ignored, since the control has no state to save. Advise sinks hear of the
// closing only after deactivation.
HRESULT STDMETHODCALLTYPE OleObjectPart::Close(DWORD) {
  return Guarded([&] {
    self.Terminate();
    self.InPlaceDeactivate();
    if (self.adviseHolder) self.adviseHolder->SendOnClose();
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE OleObjectPart::SetMoniker(DWORD, IMoniker*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE OleObjectPart::GetMoniker(DWORD, DWORD, IMoniker** mk) {
  if (mk) *mk = nullptr;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE OleObjectPart::InitFromData(IDataObject*, BOOL, DWORD) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE OleObjectPart::GetClipboardData(DWORD, IDataObject** data) {
  if (data) *data = nullptr;
  return E_NOTIMPL;
}

HRESULT STDMETHODCALLTYPE OleObjectPart::DoVerb(LONG verb, LPMSG, IOleClientSite* site, LONG, HWND, LPCRECT pos) {
  return Guarded([&]() -> HRESULT {
    if (self.terminated) return E_UNEXPECTED;
    // Stored before the verb runs, so that an activation has a rectangle even if the container
    // reports none.
    if (pos) self.posRect = *pos;
    switch (verb) {
      case OLEIVERB_PRIMARY:
      case OLEIVERB_SHOW:
      case OLEIVERB_INPLACEACTIVATE:
        return self.InPlaceActivate(site, false);
      case OLEIVERB_UIACTIVATE:
        return self.InPlaceActivate(site, true);
      case OLEIVERB_HIDE:
        self.InPlaceDeactivate();
        return S_OK;
      case OLEIVERB_OPEN:
      case OLEIVERB_DISCARDUNDOSTATE:
        return E_NOTIMPL;
      default:
        // Negative numbers are reserved for verbs OLE defines, so an unhandled one such as -7 is
        // an error. An unknown positive one such as 7 gets OLEOBJ_S_INVALIDVERB, which is a
        // success code.
        return verb < 0 ? E_NOTIMPL : OLEOBJ_S_INVALIDVERB;
    }
  });
}

HRESULT STDMETHODCALLTYPE OleObjectPart::EnumVerbs(IEnumOLEVERB** verbs) {
  if (!verbs) return E_POINTER;
  return OleRegEnumVerbs(CLSID_Schrittleiste, verbs);
}

HRESULT STDMETHODCALLTYPE OleObjectPart::Update() { return S_OK; }
HRESULT STDMETHODCALLTYPE OleObjectPart::IsUpToDate() { return S_OK; }

HRESULT STDMETHODCALLTYPE OleObjectPart::GetUserClassID(CLSID* clsid) {
  if (!clsid) return E_POINTER;
  *clsid = CLSID_Schrittleiste;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleObjectPart::GetUserType(DWORD form, LPOLESTR* type) {
  if (!type) return E_POINTER;
  // The name comes from the registry, so the answer depends on the class being registered;
  // Register writes its name as the default value of the CLSID key.
  return OleRegGetUserType(CLSID_Schrittleiste, form, type);
}

HRESULT STDMETHODCALLTYPE OleObjectPart::SetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  // Kept for GetExtent only: the window follows SetObjectRects, whose units every container agrees on.
  self.extent = *size;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleObjectPart::GetExtent(DWORD aspect, SIZEL* size) {
  if (!size) return E_POINTER;
  if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
  *size = self.extent;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleObjectPart::Advise(IAdviseSink* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  // The holder is created on the first Advise; until then the other methods treat null as having
  // no connections.
  if (!self.adviseHolder && FAILED(CreateOleAdviseHolder(&self.adviseHolder))) return E_OUTOFMEMORY;
  return self.adviseHolder->Advise(sink, cookie);
}

HRESULT STDMETHODCALLTYPE OleObjectPart::Unadvise(DWORD cookie) {
  // Without a holder no cookie was ever given out, so none can be valid.
  if (!self.adviseHolder) return OLE_E_NOCONNECTION;
  return self.adviseHolder->Unadvise(cookie);
}

HRESULT STDMETHODCALLTYPE OleObjectPart::EnumAdvise(IEnumSTATDATA** advise) {
  if (!advise) return E_POINTER;
  *advise = nullptr;
  if (!self.adviseHolder) return S_OK;
  return self.adviseHolder->EnumAdvise(advise);
}

HRESULT STDMETHODCALLTYPE OleObjectPart::GetMiscStatus(DWORD aspect, DWORD* status) {
  if (!status) return E_POINTER;
  *status = 0;
  // Must agree with the MiscStatus values that registration writes, as containers may read those
  // before creating the object: 0 in general, and for aspect 1 (content) these same flags, 131473
  // in decimal.
  if (aspect != DVASPECT_CONTENT) return S_OK;
  *status = OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_SETCLIENTSITEFIRST | OLEMISC_INSIDEOUT | OLEMISC_CANTLINKINSIDE |
            OLEMISC_RECOMPOSEONRESIZE;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleObjectPart::SetColorScheme(LOGPALETTE*) { return E_NOTIMPL; }

// IOleInPlaceObject

HRESULT STDMETHODCALLTYPE InPlaceObjectPart::GetWindow(HWND* window) {
  if (!window) return E_POINTER;
  *window = self.panel ? self.panel->Window() : nullptr;
  return *window ? S_OK : E_FAIL;
}

HRESULT STDMETHODCALLTYPE InPlaceObjectPart::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE InPlaceObjectPart::InPlaceDeactivate() {
  return Guarded([&] {
    self.InPlaceDeactivate();
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE InPlaceObjectPart::UIDeactivate() {
  return Guarded([&] {
    // Only the UI state ends here. The window stays active and the site is kept, so a later UI
    // activation needs just its last stage.
    if (self.uiActive && self.inPlaceSite) self.inPlaceSite->OnUIDeactivate(FALSE);
    self.uiActive = false;
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE InPlaceObjectPart::SetObjectRects(LPCRECT pos, LPCRECT) {
  if (!pos) return E_POINTER;
  return Guarded([&] {
    self.posRect = *pos;
    // While inactive the rectangle is only remembered for a later activation. The clipping
    // rectangle is ignored.
    if (self.inPlaceActive && self.panel) self.panel->SetBounds(*pos);
    return S_OK;
  });
}

HRESULT STDMETHODCALLTYPE InPlaceObjectPart::ReactivateAndUndo() { return INPLACE_E_NOTUNDOABLE; }

// IOleInPlaceActiveObject

HRESULT STDMETHODCALLTYPE InPlaceActivePart::GetWindow(HWND* window) { return self.inPlaceObject.GetWindow(window); }
HRESULT STDMETHODCALLTYPE InPlaceActivePart::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
// S_FALSE tells the container that the message was not used, so it goes on handling the key
// itself.
HRESULT STDMETHODCALLTYPE InPlaceActivePart::TranslateAccelerator(LPMSG) { return S_FALSE; }
HRESULT STDMETHODCALLTYPE InPlaceActivePart::OnFrameWindowActivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE InPlaceActivePart::OnDocWindowActivate(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE InPlaceActivePart::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE InPlaceActivePart::EnableModeless(BOOL) { return S_OK; }

// IOleControl: no mnemonics, no ambient property the control follows.

HRESULT STDMETHODCALLTYPE OleControlPart::GetControlInfo(CONTROLINFO* info) {
  if (!info) return E_POINTER;
  // The caller states its structure's size in cb; a smaller one is refused because the writes
  // below could run past its end.
  if (info->cb < sizeof(CONTROLINFO)) return E_INVALIDARG;
  info->hAccel = nullptr;
  info->cAccel = 0;
  info->dwFlags = 0;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE OleControlPart::OnMnemonic(MSG*) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE OleControlPart::OnAmbientPropertyChange(DISPID) { return S_OK; }
HRESULT STDMETHODCALLTYPE OleControlPart::FreezeEvents(BOOL) { return S_OK; }

}  // namespace ovrelt::com
