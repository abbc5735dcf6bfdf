// Implements WindowSystem, ProcessLauncher, KeyboardInput and MessageBoxes: the desktop the control works
// on, through the user32 and kernel32 functions of the same names.
#include <algorithm>
#include <cstring>

#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"

namespace ovrelt::win {

Long WinWindows::GetActiveWindow() { return FromHwnd(::GetActiveWindow()); }

Long WinWindows::GetWindow(Long window, Long command) {
  return FromHwnd(::GetWindow(ToHwnd(window), static_cast<UINT>(command)));
}

std::string WinWindows::GetWindowTextA(Long window, Long maxCount) {
  // Wine fills the buffer with junk for a null window instead of failing.
  if (maxCount <= 0 || !::IsWindow(ToHwnd(window))) return {};
  // The buffer one larger than the count (255 for 254), as the window search has always passed them.
  std::string buffer(static_cast<size_t>(maxCount) + 1, '\0');
  int n = ::GetWindowTextA(ToHwnd(window), buffer.data(), maxCount);
  if (n <= 0) return {};
  const auto filled = static_cast<size_t>(std::min(n, maxCount - 1));
  return FromAnsi(buffer.data(), static_cast<int>(strnlen(buffer.data(), filled)));
}

bool WinWindows::GetWindowRect(Long window, WindowRect& rect) {
  RECT r{};
  if (!::GetWindowRect(ToHwnd(window), &r)) return false;
  rect = WindowRect{r.left, r.top, r.right, r.bottom};
  return true;
}

bool WinWindows::SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) {
  return ::SetWindowPos(ToHwnd(window), ToHwnd(insertAfter), x, y, cx, cy, static_cast<UINT>(flags)) != FALSE;
}

Long WinWindows::SetActiveWindow(Long window) { return FromHwnd(::SetActiveWindow(ToHwnd(window))); }

bool WinWindows::SetForegroundWindow(Long window) { return ::SetForegroundWindow(ToHwnd(window)) != FALSE; }

Long WinWindows::GetForegroundWindow() { return FromHwnd(::GetForegroundWindow()); }

bool WinWindows::OpenIcon(Long window) { return ::OpenIcon(ToHwnd(window)) != FALSE; }

bool WinWindows::IsWindow(Long window) { return ::IsWindow(ToHwnd(window)) != FALSE; }

bool WinWindows::PostMessageA(Long window, Long message, Long wParam, Long lParam) {
  // A 32-bit caller's wParam is unsigned and its lParam signed; widen each as such.
  return ::PostMessageA(ToHwnd(window), static_cast<UINT>(message), static_cast<WPARAM>(static_cast<DWORD>(wParam)),
                        static_cast<LPARAM>(lParam)) != FALSE;
}

bool WinProcesses::CreateProcessA(const std::string& commandLine, bool inheritHandles, Long creationFlags,
                                  const StartupInfo& startup, ProcessInformation& info) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwX = static_cast<DWORD>(startup.dwX);
  si.dwY = static_cast<DWORD>(startup.dwY);
  si.dwXSize = static_cast<DWORD>(startup.dwXSize);
  si.dwYSize = static_cast<DWORD>(startup.dwYSize);
  si.dwFlags = static_cast<DWORD>(startup.dwFlags);
  // CreateProcessA may write into the command line, so it gets a buffer of its own.
  std::string line = ToCodePage(codePage_, commandLine);
  line.push_back('\0');
  PROCESS_INFORMATION pi{};
  if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE,
                        static_cast<DWORD>(creationFlags), nullptr, nullptr, &si, &pi))
    return false;
  info.hProcess = FromHandle(pi.hProcess);
  info.hThread = FromHandle(pi.hThread);
  info.dwProcessId = static_cast<Long>(pi.dwProcessId);
  info.dwThreadId = static_cast<Long>(pi.dwThreadId);
  return true;
}

Long WinProcesses::WaitForSingleObject(Long handle, Long milliseconds) {
  return static_cast<Long>(::WaitForSingleObject(ToHandle(handle), static_cast<DWORD>(milliseconds)));
}

bool WinProcesses::CloseHandle(Long handle) { return ::CloseHandle(ToHandle(handle)) != FALSE; }

void WinKeyboard::keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long extraInfo) {
  ::keybd_event(virtualKey, scanCode, static_cast<DWORD>(flags), static_cast<ULONG_PTR>(static_cast<DWORD>(extraInfo)));
}

Integer WinKeyboard::VkKeyScanA(char ansiChar) { return static_cast<Integer>(::VkKeyScanA(ansiChar)); }

Long WinKeyboard::OemKeyScan(Integer oemChar) {
  return static_cast<Long>(::OemKeyScan(static_cast<WORD>(static_cast<std::uint16_t>(oemChar))));
}

Integer WinKeyboard::GetKeyState(Long virtualKey) { return static_cast<Integer>(::GetKeyState(virtualKey)); }

void WinMessageBoxes::MsgBox(const std::string& text) {
  // The operator must see the message even when a character has no ANSI form, so it is shown with '?'
  // in its place rather than not at all.
  const std::string ansiText = ToCodePageLossy(codePage_, text);
  const std::string ansiTitle = ToCodePageLossy(codePage_, title_);
  // Without an owner the box is still modal to the thread's windows, so the host cannot re-enter the
  // control while the operator has not answered.
  HWND owner = owner_ ? owner_->MessageOwner() : nullptr;
  UINT style = MB_OK | (owner ? MB_APPLMODAL : MB_TASKMODAL);
  ::MessageBoxA(owner, ansiText.c_str(), ansiTitle.c_str(), style);
}

const MessageOwnerSource* WinMessageBoxes::SetOwner(const MessageOwnerSource* owner) {
  const MessageOwnerSource* previous = owner_;
  owner_ = owner;
  return previous;
}

}  // namespace ovrelt::win
