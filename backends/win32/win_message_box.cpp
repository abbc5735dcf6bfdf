// Implements MessageBoxes on MessageBoxA.
#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"

namespace ovrelt::win {

void WinMessageBoxes::MsgBox(const std::string& text) {
  // The operator must see the message even when a character has no ANSI form, so it is shown with '?'
  // in its place rather than not at all.
  const std::string ansiText = ToCodePageLossy(codePage_, text);
  const std::string ansiTitle = ToCodePageLossy(codePage_, title_);
  // Without an owner the box is still modal to the thread's windows, so the host cannot re-enter the
  // control while the operator has not answered.
  UINT style = MB_OK | (owner_ ? MB_APPLMODAL : MB_TASKMODAL);
  ::MessageBoxA(owner_, ansiText.c_str(), ansiTitle.c_str(), style);
}

HWND WinMessageBoxes::SetOwner(HWND owner) {
  HWND previous = owner_;
  owner_ = owner;
  return previous;
}

}  // namespace ovrelt::win
