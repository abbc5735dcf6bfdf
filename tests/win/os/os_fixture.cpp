#include "os_fixture.h"

#include "backends/win32/com_support.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

constexpr wchar_t kClassName[] = L"OvreltOsTestWindow";

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  // Null for messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, hence the checks
  // of self below.
  auto* self = reinterpret_cast<TestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_NCDESTROY && self) {
    // Keeps the destructor from destroying a window that is already gone.
    self->hwnd = nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
  }
  // The range ends at 0xBFFF because registered window messages start at 0xC000.
  if (message >= WM_APP && message <= 0xBFFF && self) {
    self->received.push_back({message, wParam, lParam});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterTestClass() {
  // The static runs the registration once per process; registering the same class name again would
  // fail.
  static bool registered = [] {
    WNDCLASSW wc{};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    return RegisterClassW(&wc) != 0;
  }();
  (void)registered;
}

}  // namespace

std::unique_ptr<VariableServer> NoHostObjects::CreateVariableServer() {
  throw RuntimeError(err::kCannotCreate, "No host objects in this test");
}
std::unique_ptr<PathResolver> NoHostObjects::CreatePathResolver() {
  throw RuntimeError(err::kCannotCreate, "No host objects in this test");
}
std::unique_ptr<ErrorReportObject> NoHostObjects::CreateErrorReportObject() {
  throw RuntimeError(err::kCannotCreate, "No host objects in this test");
}
PicturePtr NoPictures::LoadPicture(const std::string&) {
  throw RuntimeError(err::kInvalidPicture, "No pictures in this test");
}

TestWindow::TestWindow(const std::wstring& title, int x, int y, int width, int height) {
  RegisterTestClass();
  hwnd = CreateWindowExW(0, kClassName, title.c_str(), WS_OVERLAPPEDWINDOW | WS_VISIBLE, x, y, width, height, nullptr,
                         nullptr, GetModuleHandleW(nullptr), this);
}

TestWindow::~TestWindow() {
  if (hwnd) DestroyWindow(hwnd);
}

bool PumpUntil(MessagePump& pump, const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    pump.DoEvents();
    if (done()) return true;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms.
    if (GetTickCount() - start > timeoutMs) return false;
    // Sleeps until a message arrives, but at most 10 ms, because the condition may come true
    // without any message to this thread.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

std::string ProgramFolder() {
  wchar_t path[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  // The + 1 keeps the backslash itself.
  folder.erase(folder.find_last_of(L'\\') + 1);
  return Narrow(folder);
}

}  // namespace ovrelt::win::test
