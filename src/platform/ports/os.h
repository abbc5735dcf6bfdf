#pragma once
// The operating system as the control uses it. Window handles are 32-bit values; 0 is no window.
// Members that return bool report the OS call's success; any member may also throw RuntimeError.
// The constants carry the Windows names and values; where windows.h is included its macros stand in.
#include <cstdint>
#include <string>

#include "src/platform/ports/port.h"
#include "src/platform/ports/host.h"
#include "src/platform/ports/ui.h"
#include "src/platform/vb_types.h"

namespace ovrelt {

struct WindowRect {
  Long left = 0, top = 0, right = 0, bottom = 0;
};

#ifndef GW_HWNDNEXT
inline constexpr Long GW_HWNDNEXT = 2;
#endif
#ifndef GW_HWNDPREV
inline constexpr Long GW_HWNDPREV = 3;
#endif
#ifndef HWND_TOPMOST
inline constexpr Long HWND_TOPMOST = -1;
#endif
#ifndef SWP_NOACTIVATE
inline constexpr Long SWP_NOACTIVATE = 16;
#endif
#ifndef SWP_SHOWWINDOW
inline constexpr Long SWP_SHOWWINDOW = 64;
#endif

class WindowSystem : public Port {
 public:
  virtual Long GetActiveWindow() = 0;
  virtual Long GetWindow(Long window, Long command) = 0;
  // The title as GetWindowTextA with a buffer of maxCount + 1 and the maximum count maxCount gives it: at
  // most maxCount - 1 characters, as the count includes the terminator; "" for no title or no window.
  virtual std::string GetWindowTextA(Long window, Long maxCount) = 0;
  virtual bool GetWindowRect(Long window, WindowRect& rect) = 0;
  virtual bool SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) = 0;
  virtual Long SetActiveWindow(Long window) = 0;
  virtual bool SetForegroundWindow(Long window) = 0;
  // The window that receives the keyboard's input now; 0 when none has it.
  virtual Long GetForegroundWindow() = 0;
  virtual bool OpenIcon(Long window) = 0;
  virtual bool IsWindow(Long window) = 0;
  virtual bool PostMessageA(Long window, Long message, Long wParam, Long lParam) = 0;
};

#ifndef STARTF_USESIZE
inline constexpr Long STARTF_USESIZE = 2;
#endif
#ifndef STARTF_USEPOSITION
inline constexpr Long STARTF_USEPOSITION = 4;
#endif
#ifndef NORMAL_PRIORITY_CLASS
inline constexpr Long NORMAL_PRIORITY_CLASS = 32;
#endif
#ifndef WAIT_TIMEOUT
inline constexpr Long WAIT_TIMEOUT = 258;
#endif

// The fields of the start-up information the control sets; all others are 0.
struct StartupInfo {
  Long cb = 0;
  Long dwX = 0, dwY = 0, dwXSize = 0, dwYSize = 0;
  Long dwFlags = 0;
};

struct ProcessInformation {
  Long hProcess = 0, hThread = 0, dwProcessId = 0, dwThreadId = 0;
};

class ProcessLauncher : public Port {
 public:
  virtual bool CreateProcessA(const std::string& commandLine, bool inheritHandles, Long creationFlags,
                              const StartupInfo& startup, ProcessInformation& info) = 0;
  virtual Long WaitForSingleObject(Long handle, Long milliseconds) = 0;
  virtual bool CloseHandle(Long handle) = 0;
};

#ifndef KEYEVENTF_KEYUP
inline constexpr Long KEYEVENTF_KEYUP = 2;
#endif

// Synthesized keystrokes go to whatever window has the keyboard focus.
class KeyboardInput : public Port {
 public:
  virtual void keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long extraInfo) = 0;
  virtual Integer VkKeyScanA(char ansiChar) = 0;
  virtual Long OemKeyScan(Integer oemChar) = 0;
  virtual Integer GetKeyState(Long virtualKey) = 0;
};

// The Windows profile functions, ANSI forms; text is UTF-8 on this side.
class ProfileReader : public Port {
 public:
  // `out` receives the value cut to size - 1 characters; the result counts the characters copied.
  virtual Long GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                        const std::string& defaultValue, std::string& out, Long size,
                                        const std::string& fileName) = 0;
  virtual std::uint32_t GetPrivateProfileIntA(const std::string& section, const std::string& key, Long defaultValue,
                                              const std::string& fileName) = 0;
};

class MessageBoxes : public Port {
 public:
  // Modal, OK button only, no title of its own; returns after the operator's answer and may pump messages.
  virtual void MsgBox(const std::string& text) = 0;
};

// Waiting without a clock: messages due by now are run by DoEvents, which may re-enter the control.
class MessagePump : public Port {
 public:
  virtual void DoEvents() = 0;
  // Blocks without processing messages.
  virtual void Sleep(Long milliseconds) = 0;
};

class ScreenMetrics : public Port {
 public:
  virtual Single TwipsPerPixelX() = 0;
  virtual Single TwipsPerPixelY() = 0;
  virtual Single WidthTwips() = 0;
  virtual Single HeightTwips() = 0;
};

class ModuleInfo : public Port {
 public:
  // The running component's file name without folder and extension.
  virtual std::string EXEName() = 0;
};

class PictureLoader : public Port {
 public:
  // Fails with a RuntimeError when the file is missing or is not a picture.
  virtual PicturePtr LoadPicture(const std::string& fullName) = 0;
};

// Text as the platform handles it.
class TextConversion : public Port {
 public:
  // Upper case of UTF-8 text, with the platform's case mapping.
  virtual std::string UpperCase(const std::string& utf8) = 0;
  // UTF-8 text to bytes of the ANSI code page; throws RuntimeError for a character the code page cannot
  // represent (the description never contains the character).
  virtual std::string ToAnsi(const std::string& utf8) = 0;
  // The same for the OEM code page, the one OemKeyScan reads.
  virtual std::string ToOem(const std::string& utf8) = 0;
};

// The set of process-wide ports an entry point hands in.
struct Platform {
  HostObjects& host;
  WindowSystem& windows;
  ProcessLauncher& processes;
  KeyboardInput& keyboard;
  ProfileReader& profiles;
  MessageBoxes& messageBoxes;
  MessagePump& pump;
  ScreenMetrics& screen;
  ModuleInfo& module;
  PictureLoader& pictures;
  TextConversion& text;
  StatusListener* statusListener = nullptr;
};

}  // namespace ovrelt
