#pragma once
// Implements every process-wide OS port (windows, processes, keyboard, profiles, message boxes, message
// pump, screen metrics, module name, pictures, text conversion) on the real Win32 functions.
#include <windows.h>

#include <memory>

#include "src/platform/ports/os.h"

namespace ovrelt::win {

class MessageOwnerSource;

class WinPlatform {
 public:
  // `module` is the handle of the DLL that holds the control: its file name is
  // the module name. `statuses` hears the function key's status codes (null: no
  // one).
  WinPlatform(HINSTANCE module, HostObjects &host, PictureLoader &pictures, StatusListener *statuses = nullptr);
  ~WinPlatform();
  WinPlatform(const WinPlatform&) = delete;
  WinPlatform& operator=(const WinPlatform&) = delete;

  const Platform& platform() const;

  // Message boxes are owned by the window `owner` names when a box is shown (the host's window while a
  // call of the control runs); null leaves them without owner. Returns the previous source so that nested
  // calls can restore it.
  const MessageOwnerSource* SetMessageBoxOwner(const MessageOwnerSource* owner);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovrelt::win
