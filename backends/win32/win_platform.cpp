// Implements WinPlatform: builds the Win32 OS ports once and hands them out as the core's Platform.
#include "backends/win32/win_platform.h"

#include "backends/win32/win_os_ports.h"
#include "backends/win32/win_text.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

// What a box without a title of its own shows as caption: the application's name.
std::string ApplicationTitle(WinModuleInfo& module) {
  try {
    return module.EXEName();
  } catch (const RuntimeError&) {
    return {};
  }
}

}  // namespace

struct WinPlatform::Impl {
  Impl(HINSTANCE module, HostObjects &host, PictureLoader &pictures, StatusListener *statuses)
      : moduleInfo(module),
        messageBoxes(ApplicationTitle(moduleInfo)),
        platform{
            .host = host,
            .windows = windows,
            .processes = processes,
            .keyboard = keyboard,
            .profiles = profiles,
            .messageBoxes = messageBoxes,
            .pump = pump,
            .screen = screen,
            .module = moduleInfo,
            .pictures = pictures,
            .text = text,
            .statusListener = statuses,
        } {}

  WinWindows windows;
  WinProcesses processes;
  WinKeyboard keyboard;
  WinProfiles profiles;
  WinModuleInfo moduleInfo;
  WinMessageBoxes messageBoxes;
  WinPump pump;
  WinScreen screen;
  WinTextConversion text;
  Platform platform;
};

WinPlatform::WinPlatform(HINSTANCE module, HostObjects &host, PictureLoader &pictures, StatusListener *statuses)
    : impl_(std::make_unique<Impl>(module, host, pictures, statuses)) {}

WinPlatform::~WinPlatform() = default;

const Platform& WinPlatform::platform() const { return impl_->platform; }

const MessageOwnerSource* WinPlatform::SetMessageBoxOwner(const MessageOwnerSource* owner) {
  return impl_->messageBoxes.SetOwner(owner);
}

}  // namespace ovrelt::win
