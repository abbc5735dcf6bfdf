// The control's internal view for the project's own tools (control_view.h).
#include "backends/com/control_object.h"

namespace ovrelt::com {

HRESULT STDMETHODCALLTYPE ViewPart::PanelState(BSTR *json) {
  if (!json) return E_POINTER;
  *json = nullptr;
  return Guarded([&]() -> HRESULT {
    if (!self.panel) return E_UNEXPECTED;
    const std::wstring text = win::Widen(self.panel->StateJson());
    *json = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *json ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT STDMETHODCALLTYPE ViewPart::Watch(IOvreltControlWatcher *watcher) {
  return Guarded([&]() -> HRESULT {
    Server::SetWatcher(watcher);
    return S_OK;
  });
}

}  // namespace ovrelt::com
