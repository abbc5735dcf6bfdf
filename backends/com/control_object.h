#pragma once
// The control's COM object: one struct with one member per interface family, each member a `Part` that
// forwards IUnknown to the object. All behaviour is the core's; this object converts COM types and runs
// every call and every window message of the control through one boundary (`Enter`) that lets nothing
// escape and defers freeing the core while one of its calls is on the stack.
#include <windows.h>
#include <ocidl.h>
#include <olectl.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/com/control_view.h"
#include "backends/com/server.h"
#include "backends/win32/com_support.h"
#include "backends/win32/win_panel.h"
#include "src/control/schrittleiste.h"
#include "src/platform/runtime_error.h"
#include "schrittleiste.h"

namespace ovrelt::com {

namespace boundary_probe {
// Called inside the boundary before each call of the core; only tests set it (boundary_probe.h), so that
// every kind of exception can be made to escape the core. Null in the server.
extern void (*g_inside)();
// Called as a member of the dual interface begins, before it reads its arguments: what fails there, outside
// the core's call. Null in the server.
extern void (*g_entering)();
}  // namespace boundary_probe

struct ControlObject;

template <class I>
struct Part : I {
  explicit Part(ControlObject& o) : self(o) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  ControlObject& self;
};

// _Schrittleiste and IDispatch (from the type library).
struct DispatchPart : Part<_Schrittleiste> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                   EXCEPINFO* exception, UINT* argErr) override;
  HRESULT STDMETHODCALLTYPE put_start(VARIANT_BOOL* rhs) override;
  HRESULT STDMETHODCALLTYPE put_AktuelleMaschine(short* rhs) override;
  HRESULT STDMETHODCALLTYPE put_BackColor(LONG* rhs) override;
  HRESULT STDMETHODCALLTYPE put_HandOkErlaubt(VARIANT_BOOL* rhs) override;
  HRESULT STDMETHODCALLTYPE WerteLesen() override;
  HRESULT STDMETHODCALLTYPE SchrittTextAnzeigen(BSTR* TextStr) override;
  HRESULT STDMETHODCALLTYPE put_KopfzeileGedrueckt(VARIANT_BOOL* rhs) override;
};

// Hosts that call through the dual interface read IErrorInfo only after this answers for the interface.
struct ErrorInfoPart : Part<ISupportErrorInfo> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override;
};

struct ClassInfoPart : Part<IProvideClassInfo2> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetClassInfo(ITypeInfo** info) override;
  HRESULT STDMETHODCALLTYPE GetGUID(DWORD kind, GUID* guid) override;
};

struct OleObjectPart : Part<IOleObject> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override;
  HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite** site) override;
  HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR app, LPCOLESTR obj) override;
  HRESULT STDMETHODCALLTYPE Close(DWORD saveOption) override;
  HRESULT STDMETHODCALLTYPE SetMoniker(DWORD which, IMoniker* mk) override;
  HRESULT STDMETHODCALLTYPE GetMoniker(DWORD assign, DWORD which, IMoniker** mk) override;
  HRESULT STDMETHODCALLTYPE InitFromData(IDataObject* data, BOOL creation, DWORD reserved) override;
  HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD reserved, IDataObject** data) override;
  HRESULT STDMETHODCALLTYPE DoVerb(LONG verb, LPMSG msg, IOleClientSite* site, LONG index, HWND parent,
                                   LPCRECT pos) override;
  HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB** verbs) override;
  HRESULT STDMETHODCALLTYPE Update() override;
  HRESULT STDMETHODCALLTYPE IsUpToDate() override;
  HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE GetUserType(DWORD form, LPOLESTR* type) override;
  HRESULT STDMETHODCALLTYPE SetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, SIZEL* size) override;
  HRESULT STDMETHODCALLTYPE Advise(IAdviseSink* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA** advise) override;
  HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD aspect, DWORD* status) override;
  HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE* pal) override;
};

struct InPlaceObjectPart : Part<IOleInPlaceObject> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE InPlaceDeactivate() override;
  HRESULT STDMETHODCALLTYPE UIDeactivate() override;
  HRESULT STDMETHODCALLTYPE SetObjectRects(LPCRECT pos, LPCRECT clip) override;
  HRESULT STDMETHODCALLTYPE ReactivateAndUndo() override;
};

struct InPlaceActivePart : Part<IOleInPlaceActiveObject> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override;
  HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL enter) override;
  HRESULT STDMETHODCALLTYPE TranslateAccelerator(LPMSG msg) override;
  HRESULT STDMETHODCALLTYPE OnFrameWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE OnDocWindowActivate(BOOL activate) override;
  HRESULT STDMETHODCALLTYPE ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frame) override;
  HRESULT STDMETHODCALLTYPE EnableModeless(BOOL enable) override;
};

struct OleControlPart : Part<IOleControl> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetControlInfo(CONTROLINFO* info) override;
  HRESULT STDMETHODCALLTYPE OnMnemonic(MSG* msg) override;
  HRESULT STDMETHODCALLTYPE OnAmbientPropertyChange(DISPID id) override;
  HRESULT STDMETHODCALLTYPE FreezeEvents(BOOL freeze) override;
};

struct ViewObjectPart : Part<IViewObject2> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device, HDC targetDc,
                                 HDC drawDc, LPCRECTL bounds, LPCRECTL wBounds, BOOL(STDMETHODCALLTYPE* cont)(ULONG_PTR),
                                 ULONG_PTR contArg) override;
  HRESULT STDMETHODCALLTYPE GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* device,
                                        HDC targetDc, LOGPALETTE** colours) override;
  HRESULT STDMETHODCALLTYPE Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) override;
  HRESULT STDMETHODCALLTYPE Unfreeze(DWORD freeze) override;
  HRESULT STDMETHODCALLTYPE SetAdvise(DWORD aspects, DWORD advf, IAdviseSink* sink) override;
  HRESULT STDMETHODCALLTYPE GetAdvise(DWORD* aspects, DWORD* advf, IAdviseSink** sink) override;
  HRESULT STDMETHODCALLTYPE GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* device, LPSIZEL size) override;
};

struct PersistStreamPart : Part<IPersistStreamInit> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE IsDirty() override;
  HRESULT STDMETHODCALLTYPE Load(LPSTREAM stream) override;
  HRESULT STDMETHODCALLTYPE Save(LPSTREAM stream, BOOL clearDirty) override;
  HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
};

struct PersistBagPart : Part<IPersistPropertyBag> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
  HRESULT STDMETHODCALLTYPE InitNew() override;
  HRESULT STDMETHODCALLTYPE Load(IPropertyBag* bag, IErrorLog* log) override;
  HRESULT STDMETHODCALLTYPE Save(IPropertyBag* bag, BOOL clearDirty, BOOL saveAll) override;
};

struct ConnectionPointsPart : Part<IConnectionPointContainer> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE EnumConnectionPoints(IEnumConnectionPoints** points) override;
  HRESULT STDMETHODCALLTYPE FindConnectionPoint(REFIID riid, IConnectionPoint** point) override;
};

// The one connection point, of the empty source interface: sinks are kept, never called.
struct SourcePointPart : Part<IConnectionPoint> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE GetConnectionInterface(IID* iid) override;
  HRESULT STDMETHODCALLTYPE GetConnectionPointContainer(IConnectionPointContainer** container) override;
  HRESULT STDMETHODCALLTYPE Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override;
  HRESULT STDMETHODCALLTYPE EnumConnections(IEnumConnections** connections) override;
};

// The project's own tools' view of the control (control_view.h): not for hosts.
struct ViewPart : Part<IOvreltControlView> {
  using Part::Part;
  HRESULT STDMETHODCALLTYPE PanelState(BSTR* json) override;
  HRESULT STDMETHODCALLTYPE TextRuns(BSTR* json) override;
  HRESULT STDMETHODCALLTYPE Watch(IOvreltControlWatcher* watcher) override;
  HRESULT STDMETHODCALLTYPE GuiObjects(BSTR* json) override;
};

// Ticks and key releases from the panel's window.
struct EventsPart : PanelEvents {
  explicit EventsPart(ControlObject& o) : self(o) {}
  void Timer_Timer() override;
  void SchrittOkKey_MouseUp() override;
  void SchrittFunkKey_MouseUp() override;
  ControlObject& self;
};

struct ControlObject {
  ControlObject();
  ~ControlObject();
  ControlObject(const ControlObject&) = delete;
  ControlObject& operator=(const ControlObject&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out);
  ULONG AddRef();
  ULONG Release();

  // Builds the panel and runs UserControl_Initialize; false when the panel cannot be built.
  bool Initialize();
  // UserControl_Terminate once; the core is freed when no call of it is on the stack any more.
  void Terminate();

  // Runs `f` on the core. Returns S_OK, the status of a failure the member returns to its caller
  // (recorded in `pendingError`), or a status for what had to be contained.
  template <class F>
  HRESULT Enter(const char* during, F&& f);

  // In-place activation in the site's window; used by DoVerb.
  HRESULT InPlaceActivate(IOleClientSite* site, bool uiActivate);
  void InPlaceDeactivate();
  SIZEL DesignExtentHimetric() const;

  LONG refs = 1;
  std::unique_ptr<win::WinPanel> panel;
  std::unique_ptr<Schrittleiste> control;
  int depth = 0;
  bool terminated = false;
  bool freePending = false;
  std::optional<RuntimeError> pendingError;

  IOleClientSite* clientSite = nullptr;
  IOleInPlaceSite* inPlaceSite = nullptr;
  IOleAdviseHolder* adviseHolder = nullptr;
  IAdviseSink* viewSink = nullptr;
  DWORD viewAspects = 0, viewAdvf = 0;
  bool inPlaceActive = false, uiActive = false;
  SIZEL extent{};
  RECT posRect{};
  std::vector<std::pair<DWORD, IUnknown*>> sinks;
  DWORD nextCookie = 1;

  DispatchPart dispatch{*this};
  ErrorInfoPart errorInfo{*this};
  ClassInfoPart classInfo{*this};
  OleObjectPart oleObject{*this};
  InPlaceObjectPart inPlaceObject{*this};
  InPlaceActivePart inPlaceActiveObject{*this};
  OleControlPart oleControl{*this};
  ViewObjectPart viewObject{*this};
  PersistStreamPart persistStream{*this};
  PersistBagPart persistBag{*this};
  ConnectionPointsPart connectionPoints{*this};
  SourcePointPart sourcePoint{*this};
  ViewPart view{*this};
  EventsPart events{*this};

 private:
  void FreeCore();
  void Contained(const char* during, const std::string& what);
};

template <class I>
HRESULT STDMETHODCALLTYPE Part<I>::QueryInterface(REFIID riid, void** out) {
  return self.QueryInterface(riid, out);
}
template <class I>
ULONG STDMETHODCALLTYPE Part<I>::AddRef() {
  return self.AddRef();
}
template <class I>
ULONG STDMETHODCALLTYPE Part<I>::Release() {
  return self.Release();
}

template <class F>
HRESULT ControlObject::Enter(const char* during, F&& f) {
  if (!control || terminated) return E_UNEXPECTED;
  AddRef();  // a release by the container inside the call must not free us under our feet
  ++depth;
  const win::MessageOwnerSource* previousOwner = nullptr;
  HRESULT hr = S_OK;
  try {
    // Modal to the host's window whether or not the control is in place yet.
    previousOwner = Server::SetMessageBoxOwner(panel.get());
    if (boundary_probe::g_inside) boundary_probe::g_inside();
    f(*control);
  } catch (const ReportFailure& e) {
    Contained(during, e.cause.description);
  } catch (const RuntimeError& e) {
    pendingError = e;
    hr = win::ToHresult(e);
  } catch (const std::bad_alloc&) {
    Contained(during, "out of memory");
    hr = E_OUTOFMEMORY;
  } catch (const std::exception& e) {
    Contained(during, e.what());
    hr = E_UNEXPECTED;
  } catch (...) {
    Contained(during, "unknown exception");
    hr = E_UNEXPECTED;
  }
  try {
    Server::SetMessageBoxOwner(previousOwner);
  } catch (...) {
  }
  --depth;
  if (depth == 0 && freePending) FreeCore();
  Release();
  return hr;
}

// Runs a COM method body: no exception leaves it.
template <class F>
HRESULT Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace ovrelt::com
