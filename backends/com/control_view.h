#pragma once
// An internal interface of the control, for the project's own tools
// (schrittleiste-winhost), never for a host: it is neither registered nor in
// the type library, has no proxy, and may change with any release.
// QueryInterface answers IID_IOvreltControlView; callers live in the control's
// apartment and process.
//   PanelState  the snapshot's `panel` of this instance as JSON text, pictures
//   named by their full file
//               names (the format is backends/portable/panel_state.h's, as the
//               simulator writes it)
//   Watch       a watcher for the whole server (null ends it): told of each
//   picture the control loads
//               (ev "picture", fields {"path", "ok"}), of each status code
//               the function key gets (ev "status", fields {"code"}) and of
//               each window it brings forward (ev "setActiveWindow" with
//               {"window", "previous"}, "setForegroundWindow" and "openIcon"
//               with {"window", "ok"}: titles, and what the system answered),
//               of each key event it sends (ev "keys", {"count": 1}), of each message it posts
//               (ev "postMessage", {"window", "msg"}), and of each program it starts (ev "launch" with {"cmdline", "posMode", "x", "y",
//               "width", "height", "ok"}), with the fields as JSON text, as they happen; before a
//               start it asks (ev "mayLaunch", the same fields without "ok"): an answer of
//               S_FALSE refuses it, and the start fails as for a program that is not there
//   TextRuns    the snapshot's `textRuns` of this instance as JSON text (panel_state.h's format)
//   GuiObjects  the GDI and USER objects every instance of the server holds, counted by kind as the
//               control makes and frees them (backends/win32/gui_census.h), as JSON text
#include <unknwn.h>
#include <windows.h>

namespace ovrelt::com {

// {5b5787d3-f93f-44ed-88f5-3bee30fd2b07}
inline constexpr IID IID_IOvreltControlWatcher = {
    0x5b5787d3, 0xf93f, 0x44ed, {0x88, 0xf5, 0x3b, 0xee, 0x30, 0xfd, 0x2b, 0x07}};
// {e5eb809a-28e6-4fc0-bfd1-99dddd227224}
inline constexpr IID IID_IOvreltControlView = {
    0xe5eb809a, 0x28e6, 0x4fc0, {0xbf, 0xd1, 0x99, 0xdd, 0xdd, 0x22, 0x72, 0x24}};

struct IOvreltControlWatcher : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Event(BSTR ev, BSTR fieldsJson) = 0;
};

struct IOvreltControlView : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE PanelState(BSTR *json) = 0;
  virtual HRESULT STDMETHODCALLTYPE Watch(IOvreltControlWatcher *watcher) = 0;
  virtual HRESULT STDMETHODCALLTYPE TextRuns(BSTR *json) = 0;
  virtual HRESULT STDMETHODCALLTYPE GuiObjects(BSTR *json) = 0;
};

}  // namespace ovrelt::com
