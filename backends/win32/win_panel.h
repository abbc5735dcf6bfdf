#pragma once
// Implements PanelFactory and every part of the panel (picture boxes, text lines, images, lines, key
// buttons, timer, the control's surface) as GDI-drawn parts of the control's own window.
#include <windows.h>

#include <memory>
#include <string>

#include "backends/win32/win_os_ports.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::win {

class WinPanel : public PanelFactory, public MessageOwnerSource {
 public:
  // The window exists from construction on, as a hidden pop-up, so that the timer has a window before any
  // container sites the control. A container may destroy it with its own window: the panel then forgets
  // it, and makes a new pop-up when it needs one again. `languages` answers CreateLanguageSelector.
  // `ansiCodePage`: the one the panel's A functions take their text in.
  WinPanel(HINSTANCE module, LanguageSelector& languages, UINT ansiCodePage = CP_ACP);
  ~WinPanel() override;

  // Null while the container has destroyed the window and nothing needed a new one yet.
  HWND Window() const;
  // The window a modal message of the control belongs to: in place, the top-level window it sits in;
  // before that (a hidden pop-up the operator cannot see), the thread's active window. Null for none.
  HWND MessageOwner() const override;
  // In-place activation: the window becomes a visible child of `parent` at
  // `pixels` (parent coordinates). A null parent makes it a hidden pop-up
  // again.
  void SetParentWindow(HWND parent, const RECT &pixels);
  void SetBounds(const RECT &pixels);
  // Renders the whole panel into `dc` inside `bounds` (the container's drawing
  // request, and WM_PAINT).
  void Draw(HDC dc, const RECT &bounds);
  // A snapshot's `panel` (backends/portable/panel_state.h) as JSON text, its
  // pictures named by their files.
  std::string StateJson() const;
  // Its `textRuns` (the same header), from the display list a paint of the window draws now.
  std::string TextRunsJson() const;

  UserControlSurface &Surface() override;
  PictureBox &CreatePictureBox(const std::string &name, Control *container) override;
  TextLine &CreateTextLine(const std::string &name, Integer index, Control *container) override;
  ImageControl &CreateImage(const std::string &name, Integer index, Control *container) override;
  KeyButton &CreateKeyButton(const std::string &name, const KeyPersisted &persisted) override;
  LineControl &CreateLine(const std::string &name) override;
  TimerControl &CreateTimer(const std::string &name) override;
  LanguageSelector &CreateLanguageSelector(const std::string &name) override;
  // WM_TIMER, and a key's MouseUp: a button that went down on a visible key
  // came up again, anywhere.
  void SetEventSink(PanelEvents *sink) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovrelt::win
