#pragma once
// A small world for the OS-port tests: the platform on the test program's module, windows of our own,
// and waiting for something real (another process, the input queue) to happen.
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_platform.h"

namespace ovrelt::win::test {

// The platform needs host objects and a picture loader; these tests use neither.
class NoHostObjects : public HostObjects {
 public:
  std::unique_ptr<VariableServer> CreateVariableServer() override;
  std::unique_ptr<PathResolver> CreatePathResolver() override;
  std::unique_ptr<ErrorReportObject> CreateErrorReportObject() override;
};

class NoPictures : public PictureLoader {
 public:
  PicturePtr LoadPicture(const std::string& fullName) override;
};

struct TestPlatform {
  explicit TestPlatform(HINSTANCE module = GetModuleHandleW(nullptr)) : win(module, host, pictures) {}
  const Platform& ports() const { return win.platform(); }
  NoHostObjects host;
  NoPictures pictures;
  WinPlatform win;
};

// A top-level window of our own class; it records the application messages it receives.
struct TestWindow {
  explicit TestWindow(const std::wstring& title, int x = 100, int y = 100, int width = 300, int height = 200);
  ~TestWindow();
  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;
  Long handle() const { return FromHwnd(hwnd); }
  HWND hwnd = nullptr;
  struct Received {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Received> received;  // WM_APP and above
};

// Runs the thread's messages through the port's pump until `done` holds or `timeoutMs` of real time
// have passed (another process or the input system works at its own pace); returns `done()`.
bool PumpUntil(MessagePump& pump, const std::function<bool()>& done, DWORD timeoutMs = 10000);

// The folder of the test program, where its helper programs lie, with a trailing backslash, UTF-8.
std::string ProgramFolder();

}  // namespace ovrelt::win::test
