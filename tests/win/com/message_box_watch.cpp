// Message boxes answered from a second thread (see message_box_watch.h).
#include "tests/win/com/message_box_watch.h"

#include <algorithm>

namespace ovrelt::wintest {
namespace {

struct Search {
  DWORD thread;
  std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  char cls[16] = {};
  if (GetWindowThreadProcessId(window, nullptr) == s->thread && GetClassNameA(window, cls, sizeof cls) &&
      std::string(cls) == "#32770" && IsWindowVisible(window))
    s->boxes.push_back(window);
  return TRUE;
}

// The message is the box's static text; the icon is a static without text.
BOOL CALLBACK CollectText(HWND child, LPARAM param) {
  auto* text = reinterpret_cast<std::string*>(param);
  char cls[16] = {};
  if (GetClassNameA(child, cls, sizeof cls) && lstrcmpiA(cls, "Static") == 0) {
    // Read without a message to the box's thread, which may be waiting for this one.
    wchar_t wide[2048] = {};
    const int n = InternalGetWindowText(child, wide, 2048);
    char ansi[4096] = {};
    const int m = n > 0 ? WideCharToMultiByte(CP_ACP, 0, wide, n, ansi, sizeof ansi, nullptr, nullptr) : 0;
    if (m > 0 && text->empty()) text->assign(ansi, static_cast<size_t>(m));
  }
  return TRUE;
}

}  // namespace

MessageBoxWatch::MessageBoxWatch(DWORD thread) : thread_(thread), worker_([this] { Run(); }) {}

MessageBoxWatch::~MessageBoxWatch() {
  stop_ = true;
  worker_.join();
}

std::vector<SeenBox> MessageBoxWatch::seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

void MessageBoxWatch::Run() {
  while (!stop_) {
    {
      // A handle is used again once its box is gone.
      std::lock_guard<std::mutex> lock(mutex_);
      answered_.erase(std::remove_if(answered_.begin(), answered_.end(), [](HWND h) { return !IsWindow(h); }),
                      answered_.end());
    }
    Search s{thread_, {}};
    EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&s));
    for (HWND box : s.boxes) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(answered_.begin(), answered_.end(), box) != answered_.end()) continue;
      }
      std::string text;
      EnumChildWindows(box, CollectText, reinterpret_cast<LPARAM>(&text));
      // A box still being built has no text yet: look again on the next round.
      if (text.empty()) continue;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        const HWND owner = GetWindow(box, GW_OWNER);
        seen_.push_back(SeenBox{text, owner, owner && IsWindowEnabled(owner)});
        answered_.push_back(box);
      }
      PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    Sleep(50);
  }
}

}  // namespace ovrelt::wintest
