// ovrelt-desktop-helper: stands in for one program of a scenario's desktop. Copies of it carry the
// programs' command names; each copy finds its behaviour by its own file name in the list that
// OVRELT_DESKTOP_PROGRAMS names (winhost writes it from the scenario), its fields in program_list.h's form:
//   <token> TAB <title> TAB <appearsAfterMs> TAB <closeAfterMs> TAB <ignoresClose 0|1> TAB <secondTitle>
//   TAB <secondAfterMs> (-1: never) TAB <minimized 0|1: the first window opens minimised>
//   TAB <closeMessages, comma-separated> TAB <endMessages, comma-separated> TAB <left> TAB <top> TAB <width>
//   TAB <height> (where a window stands when its starter names no place or size)
// The token is a file name ("notepad.exe"; ".exe" added to one without an extension) or a full path
// ("C:\Line\glue.exe"), matched without case.
// Its windows have an edit box that takes typed text. A posted close message closes a window after
// closeAfterMs, an end message ends the program (WM_QUIT by default, as it ends any message loop), and any
// other posted message is left to the default window procedure, as a plain program leaves it; with
// ignoresClose no message closes a window. The operator's close (winhost's kOperatorCloseMessage) closes a
// window at once, and the operator's end (kOperatorEndMessage to the thread) ends the program. The program
// runs while a window is open or still to open. When OVRELT_DESKTOP_LOG names a file, what was done to the program is appended
// to it, one line each, TAB-separated in the same form, starting with the microseconds of QueryPerformanceCounter (one
// clock for every process, so that winhost puts the lines in order with its own):
//   launch  <command line> <STARTF flags> <x> <y> <width> <height>
//   opened  <title>                     (a window shown, minimised or not, and given its title)
//   closed  <title>                     (a window destroyed)
//   moved   <title> <left> <top> <width> <height> <insert after> <SWP_NOACTIVATE|SWP_SHOWWINDOW of the flags>
//           (not its restoring from the icon: the control's OpenIcon is traced by the control)
//   key     <title>                     (what was typed is never written)
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "backends/portable/command_line.h"
#include "backends/win32/com_support.h"
#include "tools/hosting/text_lines.h"
#include "tools/winhost/operator_desktop.h"
#include "tools/winhost/program_list.h"

namespace {

// Where a window goes when its starter names no place or size (the simulated desktop's default too).
constexpr int kDefaultLeft = 100, kDefaultTop = 100, kDefaultWidth = 640, kDefaultHeight = 480;

struct Behaviour {
  std::wstring title = L"Desktop helper";
  int appearsAfterMs = 0;
  int closeAfterMs = 0;
  bool ignoresClose = false;
  std::wstring secondTitle;
  int secondAfterMs = -1;
  bool minimized = false;
  std::vector<UINT> closeMessages{WM_CLOSE};
  std::vector<UINT> endMessages{WM_QUIT};
  RECT place{kDefaultLeft, kDefaultTop, kDefaultLeft + kDefaultWidth, kDefaultTop + kDefaultHeight};
};

constexpr UINT_PTR kCloseTimer = 1;
constexpr int kEditId = 100;

Behaviour g_behaviour;
int g_openWindows = 0;
int g_windowsToOpen = 0;
UINT g_operatorClose = 0;
int g_show = SW_SHOWDEFAULT;
bool g_ownMove = false;  // our own creation and showing are not logged
std::wstring g_log;

std::wstring Lower(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

std::vector<std::wstring> Split(const std::wstring& line) {
  std::vector<std::wstring> out(1);
  for (wchar_t c : line) {
    if (c == L'\t')
      out.emplace_back();
    else
      out.back() += c;
  }
  for (auto& f : out) f = ovrelt::winhost::UnescapeField(f);
  return out;
}

std::vector<UINT> Messages(const std::wstring& list) {
  std::vector<UINT> out;
  std::wstring number;
  for (wchar_t c : list + L",") {
    if (c != L',') {
      number += c;
    } else if (!number.empty()) {
      out.push_back(static_cast<UINT>(_wtoi(number.c_str())));
      number.clear();
    }
  }
  return out;
}

bool Listed(const std::vector<UINT>& messages, UINT message) {
  for (UINT m : messages)
    if (m == message) return true;
  return false;
}

std::wstring TitleOf(HWND w) {
  wchar_t text[256] = {};
  GetWindowTextW(w, text, 256);
  return text;
}

long long Microseconds() {
  LARGE_INTEGER f{}, now{};
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  const long long frequency = f.QuadPart > 0 ? f.QuadPart : 1;
  return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

// One line per call; every copy appends to the same file, so each line is one write. `at`: when it
// happened, when that was before the call.
void Log(const std::vector<std::wstring>& fields, long long at = -1) {
  if (g_log.empty()) return;
  std::wstring line = std::to_wstring(at >= 0 ? at : Microseconds());
  for (const auto& f : fields) {
    line += L'\t';
    line += ovrelt::winhost::EscapeField(f);
  }
  const std::string bytes = ovrelt::win::Narrow(line) + "\n";
  HANDLE h = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
}

std::wstring Env(const wchar_t* name) {
  wchar_t value[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableW(name, value, MAX_PATH * 2);
  return n > 0 && n < MAX_PATH * 2 ? value : L"";
}

// The entry whose token names this copy: by full path when the token has a folder, else by file name.
bool LoadBehaviour() {
  const std::wstring list = Env(L"OVRELT_DESKTOP_PROGRAMS");
  if (list.empty()) return false;
  wchar_t self[MAX_PATH * 2] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH * 2);
  const std::wstring selfPath = Lower(self);
  const std::wstring selfName = selfPath.substr(selfPath.find_last_of(L"\\/") + 1);
  HANDLE h = CreateFileW(list.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  std::string text;
  char buf[4096];
  DWORD got = 0;
  while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got) text.append(buf, got);
  CloseHandle(h);
  for (const std::string& line : ovrelt::hosting::TextLines(text)) {
    auto f = Split(ovrelt::win::Widen(line));
    if (f.size() < 7) continue;
    const std::wstring token = Lower(ovrelt::win::Widen(ovrelt::portable::ProgramFile(ovrelt::win::Narrow(f[0]))));
    const bool match = token.find_first_of(L"\\/") != std::wstring::npos ? token == selfPath : token == selfName;
    if (!match) continue;
    g_behaviour.title = f[1];
    g_behaviour.appearsAfterMs = _wtoi(f[2].c_str());
    g_behaviour.closeAfterMs = _wtoi(f[3].c_str());
    g_behaviour.ignoresClose = f[4] == L"1";
    g_behaviour.secondTitle = f[5];
    g_behaviour.secondAfterMs = _wtoi(f[6].c_str());
    g_behaviour.minimized = f.size() > 7 && f[7] == L"1";
    if (f.size() >= 14) {
      g_behaviour.closeMessages = Messages(f[8]);
      g_behaviour.endMessages = Messages(f[9]);
      const int left = _wtoi(f[10].c_str()), top = _wtoi(f[11].c_str());
      g_behaviour.place = RECT{left, top, left + _wtoi(f[12].c_str()), top + _wtoi(f[13].c_str())};
    }
    if (g_behaviour.ignoresClose) g_behaviour.closeMessages.clear();
    return true;
  }
  return false;
}

std::wstring InsertAfterName(HWND after) {
  if (after == HWND_TOPMOST) return L"HWND_TOPMOST";
  if (after == HWND_NOTOPMOST) return L"HWND_NOTOPMOST";
  if (after == HWND_TOP) return L"HWND_TOP";
  if (after == HWND_BOTTOM) return L"HWND_BOTTOM";
  return TitleOf(after);
}

constexpr wchar_t kWasIconic[] = L"OvreltWasIconic";
constexpr wchar_t kClosing[] = L"OvreltClosing";  // counting down to its close since the first close message

void LogMove(HWND w, const WINDOWPOS& pos) {
  const bool restored = GetPropW(w, kWasIconic) && !IsIconic(w);
  if (g_ownMove || restored || (pos.flags & SWP_NOZORDER)) return;
  // Activation raises a window without moving it; that is no placement of the starter's.
  if (pos.hwndInsertAfter == HWND_TOP && (pos.flags & SWP_NOMOVE) && (pos.flags & SWP_NOSIZE)) return;
  RECT r{};
  GetWindowRect(w, &r);
  Log({L"moved", TitleOf(w), std::to_wstring(r.left), std::to_wstring(r.top), std::to_wstring(r.right - r.left),
       std::to_wstring(r.bottom - r.top), InsertAfterName(pos.hwndInsertAfter),
       std::to_wstring(pos.flags & (SWP_NOACTIVATE | SWP_SHOWWINDOW))});
}

void StartClosing(HWND w) {
  if (g_behaviour.closeAfterMs <= 0) {
    DestroyWindow(w);
  } else if (!GetPropW(w, kClosing)) {
    // A program already closing goes at its time, as the simulated one does: a second request waits no longer.
    SetPropW(w, kClosing, reinterpret_cast<HANDLE>(1));
    SetTimer(w, kCloseTimer, static_cast<UINT>(g_behaviour.closeAfterMs), nullptr);
  }
}

LRESULT CALLBACK WindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 10, 10, 300, 24, w,
                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kEditId)), GetModuleHandleW(nullptr), nullptr);
      ++g_openWindows;
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetDlgItem(w, kEditId));
      return 0;
    case WM_WINDOWPOSCHANGING:
      SetPropW(w, kWasIconic, reinterpret_cast<HANDLE>(static_cast<INT_PTR>(IsIconic(w) ? 1 : 0)));
      break;
    case WM_WINDOWPOSCHANGED:
      LogMove(w, *reinterpret_cast<const WINDOWPOS*>(lp));
      break;
    case WM_CLOSE:
      if (Listed(g_behaviour.closeMessages, WM_CLOSE)) StartClosing(w);
      return 0;
    case WM_TIMER:
      if (wp == kCloseTimer) {
        KillTimer(w, kCloseTimer);
        DestroyWindow(w);
      }
      return 0;
    case WM_DESTROY:
      Log({L"closed", TitleOf(w)});
      RemovePropW(w, kWasIconic);
      RemovePropW(w, kClosing);
      if (--g_openWindows == 0 && g_windowsToOpen == 0) PostQuitMessage(0);
      return 0;
  }
  if (msg == g_operatorClose && g_operatorClose) {
    DestroyWindow(w);
    return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

// The first window takes the starter's position and size where it gave them (CW_USEDEFAULT lets the
// system apply them), the default place otherwise; the second always the default place.
HWND Open(const std::wstring& title, int show, bool first) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  const bool position = first && (si.dwFlags & STARTF_USEPOSITION);
  const bool size = first && (si.dwFlags & STARTF_USESIZE);
  g_ownMove = true;
  // Untitled until it is shown as it opens (minimised or not): no window search can find it half made.
  const RECT& place = g_behaviour.place;
  HWND w = CreateWindowExW(0, L"OvreltDesktopHelper", L"", WS_OVERLAPPEDWINDOW, position ? CW_USEDEFAULT : place.left,
                           position ? CW_USEDEFAULT : place.top, size ? CW_USEDEFAULT : place.right - place.left,
                           size ? CW_USEDEFAULT : place.bottom - place.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  ShowWindow(w, show);
  UpdateWindow(w);
  const long long found = Microseconds();  // before anyone can find it by its title
  SetWindowTextW(w, title.c_str());
  g_ownMove = false;
  Log({L"opened", title}, found);
  return w;
}

void CALLBACK OpenMain(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  --g_windowsToOpen;
  Open(g_behaviour.title, g_behaviour.minimized ? SW_SHOWMINNOACTIVE : g_show, true);
}

void CALLBACK OpenSecond(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  --g_windowsToOpen;
  Open(g_behaviour.secondTitle, SW_SHOWNORMAL, g_behaviour.title.empty());
}

BOOL CALLBACK DestroyOne(HWND w, LPARAM) {
  DestroyWindow(w);
  return TRUE;
}

UINT Delay(int ms) { return static_cast<UINT>(ms > 0 ? ms : 1); }

bool IsKey(UINT msg) { return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP; }

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  g_show = show;
  g_log = Env(L"OVRELT_DESKTOP_LOG");
  {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    // The starter's values as it gave them: a width of -1 is -1, not 4294967295.
    auto given = [](DWORD v) { return std::to_wstring(static_cast<LONG>(v)); };
    Log({L"launch", GetCommandLineW(), std::to_wstring(si.dwFlags & (STARTF_USEPOSITION | STARTF_USESIZE)),
         given(si.dwX), given(si.dwY), given(si.dwXSize), given(si.dwYSize)});
  }
  LoadBehaviour();
  WNDCLASSW wc{};
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = L"OvreltDesktopHelper";
  RegisterClassW(&wc);

  // Each window appears after its delay from the start; a program without windows ends at once.
  const bool first = !g_behaviour.title.empty();
  const bool second = !g_behaviour.secondTitle.empty() && g_behaviour.secondAfterMs >= 0;
  if (!first && !second) return 0;
  g_operatorClose = RegisterWindowMessageW(ovrelt::winhost::kOperatorCloseMessage);
  const UINT operatorEnd = RegisterWindowMessageW(ovrelt::winhost::kOperatorEndMessage);
  g_windowsToOpen = (first ? 1 : 0) + (second ? 1 : 0);
  if (first) SetTimer(nullptr, 0, Delay(g_behaviour.appearsAfterMs), OpenMain);
  if (second) SetTimer(nullptr, 0, Delay(g_behaviour.secondAfterMs), OpenSecond);
  // Its windows go with it, each seen to go (logged) as the simulated desktop traces them.
  auto end = [] {
    g_windowsToOpen = 0;
    EnumThreadWindows(GetCurrentThreadId(), DestroyOne, 0);
    return 0;
  };
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got < 0) return 0;
    if (got == 0) {
      // WM_QUIT: our own once the last window has gone, or posted by another program.
      if (g_openWindows == 0 && g_windowsToOpen == 0) return 0;
      if (Listed(g_behaviour.endMessages, WM_QUIT)) return end();
      continue;
    }
    if (msg.message == operatorEnd && !msg.hwnd) return end();
    // What another program posts to one of our windows: only our close and end messages mean anything.
    const bool ours = msg.hwnd && GetAncestor(msg.hwnd, GA_ROOT) == msg.hwnd;
    if (ours && msg.message != WM_CLOSE && Listed(g_behaviour.closeMessages, msg.message)) {
      StartClosing(msg.hwnd);
      continue;
    }
    if (ours && Listed(g_behaviour.endMessages, msg.message)) return end();
    // Messages that only the system sends; posted, they would be taken for the window's making or end.
    if (msg.message == WM_CREATE || msg.message == WM_NCCREATE || msg.message == WM_DESTROY ||
        msg.message == WM_NCDESTROY)
      continue;
    if (IsKey(msg.message)) Log({L"key", TitleOf(GetAncestor(msg.hwnd, GA_ROOT))});
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}
