// The hook on winhost's thread that answers the control's message boxes and traces them.
// The scenario library's headers first (through the recorder's): one of them declares a name that
// windows.h makes a macro.
#include "tools/winhost/recorder.h"

#include "tools/winhost/message_hooks.h"

#include <cwchar>
#include <utility>

namespace ovrelt::winhost {
namespace {

constexpr wchar_t kAnswered[] = L"OvreltAnswered";
int g_openBoxes = 0;
std::function<void()> g_boxGone;

// A message box of the control: recorded with its text and answered, as the operator would.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  HWND w = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE) {
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::wcscmp(cls, L"#32770") == 0 && !GetPropW(w, kAnswered)) {
      SetPropW(w, kAnswered, reinterpret_cast<HANDLE>(1));
      ++g_openBoxes;
      wchar_t text[4096] = {};
      GetDlgItemTextW(w, 0xFFFF, text, 4096);
      g_trace.Add("message", {{"text", Utf8(text)}});
      PostMessageW(w, WM_COMMAND, IDOK, 0);
    }
  } else if (code == HCBT_DESTROYWND && GetPropW(w, kAnswered)) {
    RemovePropW(w, kAnswered);
    --g_openBoxes;
    if (g_boxGone) g_boxGone();
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

MessageHooks::MessageHooks(std::function<void()> boxGone)
    : cbt_(SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId())) {
  g_boxGone = std::move(boxGone);
}

MessageHooks::~MessageHooks() {
  if (cbt_) UnhookWindowsHookEx(cbt_);
  g_boxGone = nullptr;
}

bool MessageHooks::MessageBoxOpen() { return g_openBoxes > 0; }

}  // namespace ovrelt::winhost
