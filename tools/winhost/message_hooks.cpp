// The hooks on winhost's thread: the control's ticks and its message boxes into the trace.
// The scenario library's headers first (through the recorder's): one of them declares a name that
// windows.h makes a macro.
#include "tools/winhost/recorder.h"

#include "tools/winhost/message_hooks.h"

#include <cwchar>

namespace ovrelt::winhost {
namespace {

bool InControl(HWND w) {
  for (; w; w = GetParent(w))
    if (w == g_trace.control) return true;
  return false;
}

LRESULT CALLBACK MessageHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const MSG* m = reinterpret_cast<const MSG*>(lParam);
    if (m->message == WM_TIMER && g_trace.control && InControl(m->hwnd)) g_trace.Add("tick");
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// A message box of the control: recorded with its text and answered, as the operator would.
LRESULT CALLBACK CbtHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_ACTIVATE) {
    HWND w = reinterpret_cast<HWND>(wParam);
    wchar_t cls[32] = {};
    GetClassNameW(w, cls, 32);
    if (std::wcscmp(cls, L"#32770") == 0 && !GetPropW(w, L"OvreltAnswered")) {
      SetPropW(w, L"OvreltAnswered", reinterpret_cast<HANDLE>(1));
      wchar_t text[4096] = {};
      GetDlgItemTextW(w, 0xFFFF, text, 4096);
      g_trace.Add("message", {{"text", Utf8(text)}});
      PostMessageW(w, WM_COMMAND, IDOK, 0);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

MessageHooks::MessageHooks()
    : cbt_(SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId())),
      messages_(SetWindowsHookExW(WH_GETMESSAGE, MessageHook, nullptr, GetCurrentThreadId())) {}

MessageHooks::~MessageHooks() {
  if (cbt_) UnhookWindowsHookEx(cbt_);
  if (messages_) UnhookWindowsHookEx(messages_);
}

}  // namespace ovrelt::winhost
