// The control object's life cycle, its QueryInterface ladder and its boundary to the host.
#include "backends/com/control_object.h"

#include "backends/com/server.h"
#include "src/platform/panel_design.h"

namespace ovrelt::com {

void (*boundary_probe::g_inside)() = nullptr;
void (*boundary_probe::g_entering)() = nullptr;

ControlObject::ControlObject() { Server::ObjectCreated(); }

// Teardown order matters: the sink goes first so that a window message can no longer reach the
// events part, then the core, which was built on a reference to the panel, and the panel only
// after both.
ControlObject::~ControlObject() {
  try {
    if (panel) panel->SetEventSink(nullptr);
    control.reset();
    InPlaceDeactivate();
  } catch (...) {
  }
  for (auto& [cookie, sink] : sinks) sink->Release();
  if (viewSink) viewSink->Release();
  if (adviseHolder) adviseHolder->Release();
  if (clientSite) clientSite->Release();
  panel.reset();
  Server::ObjectDestroyed();
}

HRESULT ControlObject::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Each Part forwards here, so IUnknown gives the same pointer whichever part is asked; COM
  // clients compare it to tell whether two interfaces belong to one object.
  if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID__Schrittleiste)
    *out = static_cast<_Schrittleiste*>(&dispatch);
  else if (riid == IID_ISupportErrorInfo)
    *out = static_cast<ISupportErrorInfo*>(&errorInfo);
  else if (riid == IID_IProvideClassInfo || riid == IID_IProvideClassInfo2)
    *out = static_cast<IProvideClassInfo2*>(&classInfo);
  else if (riid == IID_IOleObject)
    *out = static_cast<IOleObject*>(&oleObject);
  else if (riid == IID_IOleWindow || riid == IID_IOleInPlaceObject)
    *out = static_cast<IOleInPlaceObject*>(&inPlaceObject);
  else if (riid == IID_IOleInPlaceActiveObject)
    *out = static_cast<IOleInPlaceActiveObject*>(&inPlaceActiveObject);
  else if (riid == IID_IOleControl)
    *out = static_cast<IOleControl*>(&oleControl);
  else if (riid == IID_IViewObject || riid == IID_IViewObject2)
    *out = static_cast<IViewObject2*>(&viewObject);
  else if (riid == IID_IPersist || riid == IID_IPersistStreamInit)
    *out = static_cast<IPersistStreamInit*>(&persistStream);
  else if (riid == IID_IPersistPropertyBag)
    *out = static_cast<IPersistPropertyBag*>(&persistBag);
  else if (riid == IID_IConnectionPointContainer)
    *out = static_cast<IConnectionPointContainer*>(&connectionPoints);
  else if (riid == IID_IOvreltControlView)
    *out = static_cast<IOvreltControlView*>(&view);
  else
    return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

ULONG ControlObject::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs)); }

ULONG ControlObject::Release() {
  LONG n = InterlockedDecrement(&refs);
  if (n != 0) return static_cast<ULONG>(n);
  // The final release terminates first; the count is held up meanwhile so the boundary's own
  // references cannot free the object twice.
  refs = 1;
  // Enter takes the count from 1 to 2 and back to 1, so its Release returns at the check above and
  // starts no second delete.
  try {
    Terminate();
  } catch (...) {
  }
  delete this;
  return 0;
}

// On false the object may hold a panel without a core; the caller still releases it, and Terminate
// then only marks it closed. A failure inside UserControl_Initialize still gives true, as the
// result of Enter is dropped.
bool ControlObject::Initialize() {
  try {
    panel = std::make_unique<win::WinPanel>(Server::ModuleHandle(), Server::Languages());
  } catch (...) {
    return false;
  }
  try {
    control = std::make_unique<Schrittleiste>(Server::SharedModule(), *panel, Schrittleiste::InitializeLater{});
  } catch (...) {
    return false;
  }
  // The control registered itself with the panel; its messages come through the boundary instead.
  panel->SetEventSink(&events);
  Enter("UserControl_Initialize", [](Schrittleiste& s) { s.UserControl_Initialize(); });
  extent = DesignExtentHimetric();
  return true;
}

void ControlObject::Terminate() {
  if (terminated || !control) {
    terminated = true;
    return;
  }
  Enter("UserControl_Terminate", [](Schrittleiste& s) { s.UserControl_Terminate(); });
  // Set only after the call: Enter refuses a terminated object, so UserControl_Terminate would not
  // run.
  terminated = true;
  // When a core call leads here, depth is still 1 after the nested Enter went from 1 to 2 and
  // back. Freeing now would destroy the object whose method is running, so the outer Enter does it
  // at 0.
  if (depth == 0)
    FreeCore();
  else
    freePending = true;
}

void ControlObject::FreeCore() {
  freePending = false;
  if (panel) panel->SetEventSink(nullptr);
  control.reset();
}

void ControlObject::Contained(const char* during, const std::string& what) {
  // Nothing can be reported any more: leave a trace for the engineer's debugger.
  std::string line = "OvreltSchrittleiste: contained failure during ";
  line += during;
  line += ": ";
  line += what;
  line += "\n";
  OutputDebugStringA(line.c_str());
}

// Multiplies before dividing, since 2540 / 1440 alone is 1 in integers; the cast drops any
// fraction, so 100 twips give 176.
SIZEL ControlObject::DesignExtentHimetric() const {
  // Twips to HIMETRIC: 1440 twips and 2540 HIMETRIC units are one inch.
  return SIZEL{static_cast<LONG>(design::kPanelWidth * 2540 / 1440), static_cast<LONG>(design::kPanelHeight * 2540 / 1440)};
}

// A window message has no caller to take a status, so the result of Enter is dropped; after
// Terminate, a late tick does nothing.
void EventsPart::Timer_Timer() {
  self.Enter("Timer_Timer", [](Schrittleiste& s) { s.Timer_Timer(); });
}
void EventsPart::SchrittOkKey_MouseUp() {
  self.Enter("SchrittOkKey_MouseUp", [](Schrittleiste& s) { s.SchrittOkKey_MouseUp(); });
}
void EventsPart::SchrittFunkKey_MouseUp() {
  self.Enter("SchrittFunkKey_MouseUp", [](Schrittleiste& s) { s.SchrittFunkKey_MouseUp(); });
}

}  // namespace ovrelt::com
