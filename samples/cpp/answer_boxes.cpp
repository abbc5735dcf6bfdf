// OvreltAnswerBoxes.exe: presses OK on the control's message boxes for an unattended smoke test, as an
// operator would, and writes each box's message to a log. Started by the test script, it ends with it.
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kBoxClass[] = L"#32770";
// The control's message boxes carry its module name as their caption.
constexpr wchar_t kBoxCaption[] = L"OvreltSchrittleiste";
constexpr DWORD kPollMs = 100;
constexpr DWORD kDefaultSeconds = 600;
constexpr DWORD kMsPerSecond = 1000;
constexpr int kMaxText = 2048;

constexpr char kUsage[] =
    "usage: OvreltAnswerBoxes LOG [SECONDS]\n"
    "Presses OK on every message box of the OvreltSchrittleiste control, in any process, until the program\n"
    "that started it ends or SECONDS (default 600) have passed, and appends each box's message to LOG.\n"
    "Exit 0, or 2 for wrong arguments or a LOG that cannot be written.\n";

// The process that started us: we answer boxes for as long as it runs.
HANDLE OpenParent() {
  DWORD self = GetCurrentProcessId(), parent = 0;
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    if (entry.th32ProcessID == self) parent = entry.th32ParentProcessID;
  CloseHandle(snapshot);
  return parent ? OpenProcess(SYNCHRONIZE, FALSE, parent) : nullptr;
}

BOOL CALLBACK CollectBox(HWND window, LPARAM param) {
  wchar_t cls[16] = {}, caption[64] = {};
  if (IsWindowVisible(window) && GetClassNameW(window, cls, 16) && wcscmp(cls, kBoxClass) == 0 &&
      GetWindowTextW(window, caption, 64) && wcscmp(caption, kBoxCaption) == 0)
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

// The message is the box's static text; the icon is a static without text.
BOOL CALLBACK CollectText(HWND child, LPARAM param) {
  auto* text = reinterpret_cast<std::wstring*>(param);
  wchar_t cls[16] = {}, buffer[kMaxText] = {};
  if (text->empty() && GetClassNameW(child, cls, 16) && _wcsicmp(cls, L"Static") == 0 &&
      GetWindowTextW(child, buffer, kMaxText) > 0)
    *text = buffer;
  return TRUE;
}

bool Append(HANDLE log, const std::wstring& line) {
  std::wstring whole = line + L"\r\n";
  int n = WideCharToMultiByte(CP_ACP, 0, whole.data(), static_cast<int>(whole.size()), nullptr, 0, nullptr, nullptr);
  std::vector<char> bytes(static_cast<size_t>(n));
  WideCharToMultiByte(CP_ACP, 0, whole.data(), static_cast<int>(whole.size()), bytes.data(), n, nullptr, nullptr);
  DWORD written = 0;
  return WriteFile(log, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && (wcscmp(argv[1], L"--help") == 0 || wcscmp(argv[1], L"/?") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  DWORD seconds = kDefaultSeconds;
  wchar_t* end = nullptr;
  if (argc < 2 || argc > 3 || (argc == 3 && ((seconds = std::wcstoul(argv[2], &end, 10)) == 0 || *end))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  HANDLE log = CreateFileW(argv[1], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (log == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "OvreltAnswerBoxes: cannot write %ls\n", argv[1]);
    return 2;
  }

  HANDLE parent = OpenParent();
  std::vector<HWND> answered;  // a box stays on the screen for a moment after OK
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * kMsPerSecond;
  while (GetTickCount64() < until) {
    if (parent && WaitForSingleObject(parent, 0) == WAIT_OBJECT_0) break;
    std::vector<HWND> boxes;
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&boxes));
    std::erase_if(answered, [](HWND h) { return !IsWindow(h); });
    for (HWND box : boxes) {
      if (std::find(answered.begin(), answered.end(), box) != answered.end()) continue;
      std::wstring text;
      EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
      Append(log, text);
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
      answered.push_back(box);
    }
    Sleep(kPollMs);
  }
  if (parent) CloseHandle(parent);
  CloseHandle(log);
  return 0;
}
