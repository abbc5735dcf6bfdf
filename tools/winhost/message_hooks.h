#pragma once
// The thread's hook that watches the control's message boxes: each traced with its text and answered, as
// the operator would, and known to be open until it has gone.
#include <functional>

#include <windows.h>

namespace ovrelt::winhost {

class MessageHooks {
 public:
  // `boxGone` is called as each message box goes.
  explicit MessageHooks(std::function<void()> boxGone);
  ~MessageHooks();
  MessageHooks(const MessageHooks&) = delete;
  MessageHooks& operator=(const MessageHooks&) = delete;

  // The simulated message box returns at once with the operator's answer: nothing of the scenario runs in
  // the loop of a real one while it is open.
  static bool MessageBoxOpen();

 private:
  HHOOK cbt_ = nullptr;
};

}  // namespace ovrelt::winhost
