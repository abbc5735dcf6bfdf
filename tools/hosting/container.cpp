// The container of our own (see container.h).
#include "tools/hosting/container.h"

#include <algorithm>

namespace ovrelt::wintest {

// Hosts one OLE control in a plain top-level window and logs many of the control's callbacks by
// name in calls_. Create drives the control from CLSID to in-place activation, and during that
// drive the control calls back into the site methods, which answer from window_ and pos_. Destroy
// undoes this in order and also runs from the destructor. Tests read the log through Called and
// IndexOf, and call PumpFor to let timers and painting happen. COM must be initialised on the
// thread before Create.
TestContainer::TestContainer(int width, int height) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"OvreltTestContainer";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  // The result is ignored because a second container in the process finds the class already
  // registered and can still use it.
  RegisterClassW(&wc);
  RECT r{0, 0, width, height};
  // Grows the client rectangle by borders and caption; left and top turn negative, so the outer
  // size below is taken as differences.
  AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
  window_ = CreateWindowExW(0, L"OvreltTestContainer", L"Test container", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, wc.hInstance, nullptr);
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
}

TestContainer::~TestContainer() {
  // The control goes first, while the window that it was activated in still exists.
  Destroy();
  DestroyWindow(window_);
}

// After a failure past CoCreateInstance, object_ stays set, so Destroy still closes and releases
// the control. Call Destroy before a second Create, since object_ is overwritten here.
HRESULT TestContainer::Create(const wchar_t* progId, const RECT& pos) {
  CLSID clsid;
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject, reinterpret_cast<void**>(&object_));
  if (FAILED(hr)) return hr;
  IPersistStreamInit* persist = nullptr;
  // A control without IPersistStreamInit is accepted and simply gets no InitNew.
  if (SUCCEEDED(object_->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)))) {
    hr = persist->InitNew();
    persist->Release();
    if (FAILED(hr)) return hr;
  }
  if (FAILED(hr = object_->SetClientSite(this))) return hr;
  object_->SetHostNames(L"Test container", nullptr);
  object_->Advise(static_cast<IAdviseSink*>(this), &adviseCookie_);
  // OLE extents are in 0.01 mm, 2540 to the inch, here at 96 pixels per inch: 1276 pixels become
  // 33761.
  SIZEL himetric{MulDiv(pos.right - pos.left, 2540, 96), MulDiv(pos.bottom - pos.top, 2540, 96)};
  object_->SetExtent(DVASPECT_CONTENT, &himetric);
  // Must be set before DoVerb, because the control asks GetWindowContext for its rectangle while
  // activating.
  pos_ = pos;
  return object_->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, this, 0, window_, &pos_);
}

// Needs a created control, as object_ is used unchecked. The same rectangle serves as position and
// clip, so nothing is cut off.
HRESULT TestContainer::Resize(const RECT& pos) {
  pos_ = pos;
  IOleInPlaceObject* inPlace = nullptr;
  HRESULT hr = object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace));
  if (FAILED(hr)) return hr;
  hr = inPlace->SetObjectRects(&pos_, &pos_);
  inPlace->Release();
  return hr;
}

void TestContainer::Destroy() {
  // Makes a repeated call harmless, such as the destructor's after an explicit Destroy.
  if (!object_) return;
  object_->Close(OLECLOSE_NOSAVE);
  IOleInPlaceObject* inPlace = nullptr;
  if (SUCCEEDED(object_->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)))) {
    inPlace->InPlaceDeactivate();
    inPlace->Release();
  }
  // Unadvise comes after Close so that the sink can still log OnClose.
  if (adviseCookie_) object_->Unadvise(adviseCookie_);
  // Takes the site away before the last release, so that a control kept alive by someone else no
  // longer points to this container.
  object_->SetClientSite(nullptr);
  object_->Release();
  object_ = nullptr;
}

// The caller owns the returned reference and must release it; without a control the result is
// null.
IDispatch* TestContainer::dispatch() const {
  IDispatch* d = nullptr;
  if (object_) object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
  return d;
}

bool TestContainer::Called(const std::string& name) const { return IndexOf(name) >= 0; }

int TestContainer::IndexOf(const std::string& name) const {
  auto it = std::find(calls_.begin(), calls_.end(), name);
  return it == calls_.end() ? -1 : static_cast<int>(it - calls_.begin());
}

HRESULT STDMETHODCALLTYPE TestContainer::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // The five bases each bring their own IUnknown. COM identity needs one fixed answer, so it is
  // always the IOleClientSite one.
  if (riid == IID_IUnknown || riid == IID_IOleClientSite)
    *out = static_cast<IOleClientSite*>(this);
  else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceSite)
    *out = static_cast<IOleInPlaceSite*>(this);
  else if (riid == IID_IOleControlSite)
    *out = static_cast<IOleControlSite*>(this);
  else if (riid == IID_IAdviseSink)
    *out = static_cast<IAdviseSink*>(this);
  else if (riid == IID_IDispatch)
    *out = static_cast<IDispatch*>(this);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

// Callbacks without a Record call, like this one, leave no entry in calls_, so Called answers
// false for them even after they ran.
HRESULT STDMETHODCALLTYPE TestContainer::SaveObject() { return S_OK; }
HRESULT STDMETHODCALLTYPE TestContainer::GetMoniker(DWORD, DWORD, IMoniker** mk) {
  if (mk) *mk = nullptr;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE TestContainer::GetContainer(IOleContainer** container) {
  if (container) *container = nullptr;
  return E_NOINTERFACE;
}
HRESULT STDMETHODCALLTYPE TestContainer::ShowObject() {
  Record("ShowObject");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::OnShowWindow(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE TestContainer::RequestNewObjectLayout() { return E_NOTIMPL; }

HRESULT STDMETHODCALLTYPE TestContainer::GetWindow(HWND* window) {
  Record("GetWindow");
  if (!window) return E_POINTER;
  *window = window_;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::ContextSensitiveHelp(BOOL) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE TestContainer::CanInPlaceActivate() {
  Record("CanInPlaceActivate");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::OnInPlaceActivate() {
  Record("OnInPlaceActivate");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::OnUIActivate() {
  Record("OnUIActivate");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc,
                                                          LPRECT pos, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
  Record("GetWindowContext");
  if (frame) *frame = nullptr;
  if (doc) *doc = nullptr;
  if (pos) *pos = pos_;
  if (clip) *clip = pos_;
  if (info) {
    info->fMDIApp = FALSE;
    info->hwndFrame = window_;
    info->haccel = nullptr;
    info->cAccelEntries = 0;
  }
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::Scroll(SIZE) { return E_NOTIMPL; }
HRESULT STDMETHODCALLTYPE TestContainer::OnUIDeactivate(BOOL) {
  Record("OnUIDeactivate");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::OnInPlaceDeactivate() {
  Record("OnInPlaceDeactivate");
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::DiscardUndoState() { return S_OK; }
HRESULT STDMETHODCALLTYPE TestContainer::DeactivateAndUndo() { return S_OK; }
// Accepts the request without moving anything; the rectangle changes through Create and Resize.
HRESULT STDMETHODCALLTYPE TestContainer::OnPosRectChange(LPCRECT) { return S_OK; }

HRESULT STDMETHODCALLTYPE TestContainer::OnControlInfoChanged() { return S_OK; }
HRESULT STDMETHODCALLTYPE TestContainer::LockInPlaceActive(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE TestContainer::GetExtendedControl(IDispatch** disp) {
  if (disp) *disp = nullptr;
  return E_NOTIMPL;
}
HRESULT STDMETHODCALLTYPE TestContainer::TransformCoords(POINTL*, POINTF*, DWORD) { return E_NOTIMPL; }
// S_FALSE tells the control that the container did not use the key.
HRESULT STDMETHODCALLTYPE TestContainer::TranslateAccelerator(MSG*, DWORD) { return S_FALSE; }
HRESULT STDMETHODCALLTYPE TestContainer::OnFocus(BOOL) { return S_OK; }
HRESULT STDMETHODCALLTYPE TestContainer::ShowPropertyFrame() { return E_NOTIMPL; }

void STDMETHODCALLTYPE TestContainer::OnDataChange(FORMATETC*, STGMEDIUM*) {}
void STDMETHODCALLTYPE TestContainer::OnViewChange(DWORD, LONG) { Record("OnViewChange"); }
void STDMETHODCALLTYPE TestContainer::OnRename(IMoniker*) {}
void STDMETHODCALLTYPE TestContainer::OnSave() {}
void STDMETHODCALLTYPE TestContainer::OnClose() { Record("OnClose"); }

HRESULT STDMETHODCALLTYPE TestContainer::GetTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return S_OK;
}
HRESULT STDMETHODCALLTYPE TestContainer::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
// Ambient properties have fixed DISPIDs, so no name needs resolving.
HRESULT STDMETHODCALLTYPE TestContainer::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
  return DISP_E_UNKNOWNNAME;
}
HRESULT STDMETHODCALLTYPE TestContainer::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result,
                                                EXCEPINFO*, UINT*) {
  // Logged before the id is judged, so unsupported properties show up too. A user mode query reads
  // "Ambient -709".
  Record("Ambient " + std::to_string(id));
  if (!result) return S_OK;
  VariantInit(result);
  switch (id) {
    case DISPID_AMBIENT_USERMODE:
      V_VT(result) = VT_BOOL;
      // Reports run mode; with false the control would take itself to be in a designer.
      V_BOOL(result) = VARIANT_TRUE;
      return S_OK;
    case DISPID_AMBIENT_BACKCOLOR:
      V_VT(result) = VT_I4;
      V_I4(result) = 0x00C0C0C0;
      return S_OK;
    case DISPID_AMBIENT_LOCALEID:
      V_VT(result) = VT_I4;
      V_I4(result) = 0x0409;
      return S_OK;
    default:
      return DISP_E_MEMBERNOTFOUND;
  }
}

void PumpFor(DWORD ms) {
  // The sum may wrap past 32 bits, and the signed difference below still works: end 0x10 and now
  // 0xFFFFFFF0 leave 0x20, or 32 ms. Waiting messages are handled at least once, even for 0 ms.
  const DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    const DWORD now = GetTickCount();
    if (static_cast<LONG>(end - now) <= 0) return;
    // Sleeps until a message arrives or the remaining time is over, instead of spinning.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, end - now, QS_ALLINPUT);
  }
}

}  // namespace ovrelt::wintest
