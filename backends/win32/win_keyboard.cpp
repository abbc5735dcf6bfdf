// Implements KeyboardInput on keybd_event, VkKeyScanA, OemKeyScan and GetKeyState.
#include "backends/win32/win_os_ports.h"

namespace ovrelt::win {

// Hands each call to the user32 function of the same name, keeping no state and changing only
// integer widths.
void WinKeyboard::keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long extraInfo) {
  ::keybd_event(virtualKey, scanCode, static_cast<DWORD>(flags), static_cast<ULONG_PTR>(static_cast<DWORD>(extraInfo)));
}

Integer WinKeyboard::VkKeyScanA(char ansiChar) { return static_cast<Integer>(::VkKeyScanA(ansiChar)); }

Long WinKeyboard::OemKeyScan(Integer oemChar) {
  // Through uint16_t, a negative Integer keeps its bits: -1 becomes 0xFFFF.
  return static_cast<Long>(::OemKeyScan(static_cast<WORD>(static_cast<std::uint16_t>(oemChar))));
}

// Negative while the key is down, as the high bit says so.
Integer WinKeyboard::GetKeyState(Long virtualKey) { return static_cast<Integer>(::GetKeyState(virtualKey)); }

}  // namespace ovrelt::win
