// The control's internal view for the project's own tools (control_view.h).
#include "backends/com/control_object.h"
#include "backends/win32/gui_census.h"

namespace ovrelt::com {

namespace {

// Runs `text` on the panel and hands its result over as a BSTR that the caller frees. An empty
// text still gives a non-null BSTR, so null there means that memory ran out.
template <class Text>
HRESULT JsonOut(ControlObject &self, BSTR *json, Text &&text) {
  if (!json) return E_POINTER;
  *json = nullptr;
  return Guarded([&]() -> HRESULT {
    // Terminate frees the core but keeps the panel, so a closed control can still be read.
    if (!self.panel) return E_UNEXPECTED;
    const std::wstring wide = win::Widen(text(*self.panel));
    *json = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *json ? S_OK : E_OUTOFMEMORY;
  });
}

}  // namespace

HRESULT STDMETHODCALLTYPE ViewPart::PanelState(BSTR *json) {
  return JsonOut(self, json, [](const win::WinPanel &panel) { return panel.StateJson(); });
}

HRESULT STDMETHODCALLTYPE ViewPart::TextRuns(BSTR *json) {
  return JsonOut(self, json, [](const win::WinPanel &panel) { return panel.TextRunsJson(); });
}

// The census ignores the panel, yet JsonOut still answers E_UNEXPECTED when there is none.
HRESULT STDMETHODCALLTYPE ViewPart::GuiObjects(BSTR *json) {
  return JsonOut(self, json, [](const win::WinPanel &) { return win::GuiCensusJson(); });
}

HRESULT STDMETHODCALLTYPE ViewPart::Watch(IOvreltControlWatcher *watcher) {
  return Guarded([&]() -> HRESULT {
    Server::SetWatcher(watcher);
    return S_OK;
  });
}

}  // namespace ovrelt::com
