#pragma once
// The thread's hooks that watch the control: each tick of its timer traced as it is taken from the queue,
// and each message box it shows traced with its text and answered, as the operator would.
#include <windows.h>

namespace ovrelt::winhost {

class MessageHooks {
 public:
  MessageHooks();
  ~MessageHooks();
  MessageHooks(const MessageHooks&) = delete;
  MessageHooks& operator=(const MessageHooks&) = delete;

 private:
  HHOOK cbt_ = nullptr;
  HHOOK messages_ = nullptr;
};

}  // namespace ovrelt::winhost
