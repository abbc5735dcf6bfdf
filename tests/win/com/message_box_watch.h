#pragma once
// Answers the message boxes a thread shows, from a second thread, as an operator would: reads each
// box's text and owner (and whether the owner took input meanwhile), then presses OK.
#include <windows.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovrelt::wintest {

struct SeenBox {
  std::string text;  // the message, without the caption
  HWND owner = nullptr;
  bool ownerEnabled = true;  // while the box was up: false when it held its owner
};

class MessageBoxWatch {
 public:
  // Watches the boxes of `thread` (the thread that creates the control).
  explicit MessageBoxWatch(DWORD thread = GetCurrentThreadId());
  ~MessageBoxWatch();
  MessageBoxWatch(const MessageBoxWatch&) = delete;
  MessageBoxWatch& operator=(const MessageBoxWatch&) = delete;

  std::vector<SeenBox> seen() const;

 private:
  void Run();
  DWORD thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<SeenBox> seen_;
  std::vector<HWND> answered_;
  std::thread worker_;
};

}  // namespace ovrelt::wintest
