// The operator's `desktop` events on real windows and processes (see operator_desktop.h).
#include "tools/winhost/operator_desktop.h"

#include <tlhelp32.h>

#include <set>
#include <vector>

#include "backends/portable/command_line.h"

namespace ovrelt::winhost {
namespace {

// Long enough for a stand-in under Wine to act, short enough that a program that ignores us is noticed.
constexpr DWORD kAnswerMs = 2000;

std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::wstring Folded(std::wstring s) {
  for (auto& c : s)
    if (c == L'/') c = L'\\';
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

struct Search {
  std::wstring title;
  HWND keep;
  HWND found = nullptr;
};

BOOL CALLBACK Topmost(HWND w, LPARAM p) {
  auto* s = reinterpret_cast<Search*>(p);
  if (w == s->keep || !IsWindowVisible(w)) return TRUE;
  const int length = GetWindowTextLengthW(w);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(w, text.data(), length + 1)));
  if (text != s->title) return TRUE;
  s->found = w;
  return FALSE;
}

// This process's descendants, the stand-ins the control started among them.
std::set<DWORD> Descendants() {
  std::set<DWORD> out{GetCurrentProcessId()};
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snap == INVALID_HANDLE_VALUE) return {};
  std::vector<PROCESSENTRY32W> all;
  PROCESSENTRY32W e{};
  e.dwSize = sizeof e;
  for (BOOL more = Process32FirstW(snap, &e); more; more = Process32NextW(snap, &e)) all.push_back(e);
  CloseHandle(snap);
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& p : all)
      if (out.count(p.th32ParentProcessID) && out.insert(p.th32ProcessID).second) grew = true;
  }
  out.erase(GetCurrentProcessId());
  return out;
}

bool IsProgram(HANDLE process, const std::wstring& token) {
  wchar_t path[MAX_PATH * 2] = {};
  DWORD size = MAX_PATH * 2;
  if (!QueryFullProcessImageNameW(process, 0, path, &size)) return false;
  const std::wstring image = Folded(path);
  if (token.find(L'\\') != std::wstring::npos) return image == token;
  return image.substr(image.find_last_of(L'\\') + 1) == token;
}

void TellThreads(DWORD pid, UINT message) {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    if (t.th32OwnerProcessID == pid) PostThreadMessageW(t.th32ThreadID, message, 0, 0);
  CloseHandle(snap);
}

}  // namespace

bool CloseWindowByOperator(const std::string& title, HWND keep) {
  Search s{Widen(title), keep};
  EnumWindows(Topmost, reinterpret_cast<LPARAM>(&s));
  if (!s.found) return false;
  DWORD pid = 0;
  GetWindowThreadProcessId(s.found, &pid);
  if (pid == GetCurrentProcessId()) {
    DestroyWindow(s.found);
  } else {
    // Sent, not posted: the window is gone when the stand-in answers, as the simulated one goes at once.
    DWORD_PTR answer = 0;
    SendMessageTimeoutW(s.found, RegisterWindowMessageW(kOperatorCloseMessage), 0, 0, SMTO_NORMAL, kAnswerMs, &answer);
  }
  return true;
}

int EndProgramByOperator(const std::string& token) {
  const std::wstring wanted = Folded(Widen(portable::ProgramFile(token)));
  const UINT end = RegisterWindowMessageW(kOperatorEndMessage);
  int ended = 0;
  for (DWORD pid : Descendants()) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE | PROCESS_TERMINATE, FALSE, pid);
    if (!process) continue;
    if (IsProgram(process, wanted) && WaitForSingleObject(process, 0) == WAIT_TIMEOUT) {
      TellThreads(pid, end);
      // A program that is not a stand-in does not know the word: it is ended as a task manager ends it.
      if (WaitForSingleObject(process, kAnswerMs) == WAIT_TIMEOUT) TerminateProcess(process, 1);
      if (WaitForSingleObject(process, kAnswerMs) == WAIT_OBJECT_0) ++ended;
    }
    CloseHandle(process);
  }
  return ended;
}

}  // namespace ovrelt::winhost
