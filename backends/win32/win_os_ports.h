#pragma once
// Implements WindowSystem, ProcessLauncher, KeyboardInput, ProfileReader, MessageBoxes, MessagePump,
// ScreenMetrics and ModuleInfo on the Win32 functions; WinPlatform assembles them.
#include <windows.h>

#include <string>

#include "src/platform/ports/os.h"

namespace ovrelt::win {

// Handles cross the ports as 32-bit Long: sign-extended on the way in, truncated on the way out, as
// 64-bit Windows keeps window and kernel handles within 32 significant bits.
inline HWND ToHwnd(Long h) { return reinterpret_cast<HWND>(static_cast<LONG_PTR>(h)); }
inline Long FromHwnd(HWND h) { return static_cast<Long>(reinterpret_cast<LONG_PTR>(h)); }
inline HANDLE ToHandle(Long h) { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(h)); }
inline Long FromHandle(HANDLE h) { return static_cast<Long>(reinterpret_cast<LONG_PTR>(h)); }

class WinWindows : public WindowSystem {
 public:
  Long GetActiveWindow() override;
  Long GetWindow(Long window, Long command) override;
  // The real call with a buffer of maxCount + 1 and the maximum count maxCount (the terminator counted);
  // the title comes back as UTF-8.
  std::string GetWindowTextA(Long window, Long maxCount) override;
  bool GetWindowRect(Long window, WindowRect& rect) override;
  bool SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) override;
  Long SetActiveWindow(Long window) override;
  bool SetForegroundWindow(Long window) override;
  Long GetForegroundWindow() override;
  bool OpenIcon(Long window) override;
  bool IsWindow(Long window) override;
  bool PostMessageA(Long window, Long message, Long wParam, Long lParam) override;
};

class WinProcesses : public ProcessLauncher {
 public:
  // `codePage`: the command line's, for CreateProcessA.
  explicit WinProcesses(UINT codePage = CP_ACP) : codePage_(codePage) {}
  // The real STARTUPINFOA is filled here with its own size; `startup.cb` is not used.
  bool CreateProcessA(const std::string& commandLine, bool inheritHandles, Long creationFlags,
                      const StartupInfo& startup, ProcessInformation& info) override;
  Long WaitForSingleObject(Long handle, Long milliseconds) override;
  bool CloseHandle(Long handle) override;

 private:
  UINT codePage_;
};

class WinKeyboard : public KeyboardInput {
 public:
  void keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long extraInfo) override;
  Integer VkKeyScanA(char ansiChar) override;
  Long OemKeyScan(Integer oemChar) override;
  Integer GetKeyState(Long virtualKey) override;
};

class WinProfiles : public ProfileReader {
 public:
  // `codePage`: the one the A functions take names and give values in.
  explicit WinProfiles(UINT codePage = CP_ACP) : codePage_(codePage) {}
  Long GetPrivateProfileStringA(const std::string& section, const std::string& key, const std::string& defaultValue,
                                std::string& out, Long size, const std::string& fileName) override;
  std::uint32_t GetPrivateProfileIntA(const std::string& section, const std::string& key, Long defaultValue,
                                      const std::string& fileName) override;

 private:
  UINT codePage_;
};

// Whose window a message box is modal to. Asked only when a box is shown, so that a call of the control
// that shows none looks up no window (a look-up that goes to the window server under Wine).
class MessageOwnerSource {
 public:
  virtual HWND MessageOwner() const = 0;

 protected:
  ~MessageOwnerSource() = default;
};

class WinMessageBoxes : public MessageBoxes {
 public:
  // `title` is what the box shows as caption: the application's name, as boxes without a title of their
  // own show. `codePage`: the text's, for MessageBoxA.
  explicit WinMessageBoxes(std::string title, UINT codePage = CP_ACP)
      : title_(std::move(title)), codePage_(codePage) {}
  void MsgBox(const std::string& text) override;
  // Null: boxes have no owner. Returns the previous source.
  const MessageOwnerSource* SetOwner(const MessageOwnerSource* owner);

 private:
  std::string title_;
  UINT codePage_;
  const MessageOwnerSource* owner_ = nullptr;
};

class WinPump : public MessagePump {
 public:
  void DoEvents() override;
  void Sleep(Long milliseconds) override;
};

class WinScreen : public ScreenMetrics {
 public:
  Single TwipsPerPixelX() override;
  Single TwipsPerPixelY() override;
  Single WidthTwips() override;
  Single HeightTwips() override;
};

class WinModuleInfo : public ModuleInfo {
 public:
  explicit WinModuleInfo(HINSTANCE module) : module_(module) {}
  std::string EXEName() override;

 private:
  HINSTANCE module_;
};

}  // namespace ovrelt::win
