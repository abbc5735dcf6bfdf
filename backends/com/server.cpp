// The process-wide state of the server (see server.h).
#include "backends/com/server.h"

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "backends/win32/com_host.h"
#include "backends/win32/com_support.h"
#include "backends/win32/win_picture.h"
#include "backends/win32/win_platform.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::com {
namespace {

HINSTANCE g_module = nullptr;
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
ITypeLib* g_typeLib = nullptr;
IOvreltControlWatcher* g_watcher = nullptr;

std::string Fields(const nlohmann::json& fields) {
  return fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The loader, with each load told to the watcher.
class WatchedPictures : public PictureLoader {
 public:
  PicturePtr LoadPicture(const std::string& fullName) override {
    try {
      PicturePtr picture = loader_.LoadPicture(fullName);
      if (g_watcher) Server::Tell("picture", Fields({{"path", fullName}, {"ok", true}}));
      return picture;
    } catch (const RuntimeError&) {
      if (g_watcher) Server::Tell("picture", Fields({{"path", fullName}, {"ok", false}}));
      throw;
    }
  }

 private:
  win::WinPictureLoader loader_;
};

class WatchedStatus : public StatusListener {
 public:
  void FunktionAusgefuehrt(Integer code) override {
    if (g_watcher) Server::Tell("status", Fields({{"code", code}}));
  }
};

// The desktop, with what the control asks of it to bring a window forward told to the watcher: the call,
// its window and what the system answered, as the simulated desktop traces them.
class WatchedWindows : public WindowSystem {
 public:
  explicit WatchedWindows(WindowSystem& inner) : inner_(inner) {}
  Long GetActiveWindow() override { return inner_.GetActiveWindow(); }
  Long GetWindow(Long window, Long command) override { return inner_.GetWindow(window, command); }
  std::string GetWindowTextA(Long window, Long maxCount) override { return inner_.GetWindowTextA(window, maxCount); }
  bool GetWindowRect(Long window, WindowRect& rect) override { return inner_.GetWindowRect(window, rect); }
  bool SetWindowPos(Long window, Long insertAfter, Long x, Long y, Long cx, Long cy, Long flags) override {
    return inner_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  Long SetActiveWindow(Long window) override {
    const Long previous = inner_.SetActiveWindow(window);
    if (g_watcher)
      Server::Tell("setActiveWindow", Fields({{"window", TitleOf(window)},
                                              {"previous", previous ? nlohmann::json(TitleOf(previous)) : nullptr}}));
    return previous;
  }
  bool SetForegroundWindow(Long window) override {
    const bool ok = inner_.SetForegroundWindow(window);
    if (g_watcher) Server::Tell("setForegroundWindow", Fields({{"window", TitleOf(window)}, {"ok", ok}}));
    return ok;
  }
  Long GetForegroundWindow() override { return inner_.GetForegroundWindow(); }
  bool OpenIcon(Long window) override {
    const bool ok = inner_.OpenIcon(window);
    if (g_watcher) Server::Tell("openIcon", Fields({{"window", TitleOf(window)}, {"ok", ok}}));
    return ok;
  }
  bool IsWindow(Long window) override { return inner_.IsWindow(window); }
  // Told as the control posts it: the program takes it from its queue later, maybe after the control has
  // already tested the window, so the program's own view of it cannot give the order.
  bool PostMessageA(Long window, Long message, Long wParam, Long lParam) override {
    if (g_watcher) Server::Tell("postMessage", Fields({{"window", TitleOf(window)}, {"msg", message}}));
    return inner_.PostMessageA(window, message, wParam, lParam);
  }

 private:
  // The whole title in UTF-8, whatever the ANSI code page can hold; a handle that is no window by its number.
  static std::string TitleOf(Long window) {
    HWND w = reinterpret_cast<HWND>(static_cast<INT_PTR>(window));
    if (!::IsWindow(w)) return std::to_string(window);
    wchar_t text[kLongestTitle] = {};
    const int n = ::GetWindowTextW(w, text, kLongestTitle);
    return win::Narrow(text, n > 0 ? n : 0);
  }
  static constexpr int kLongestTitle = 512;
  WindowSystem& inner_;
};

// The process start, with each start told to the watcher (ev "launch") as the simulated desktop traces it;
// the watcher may refuse one first (ev "mayLaunch" answered S_FALSE), and the start then fails as for a
// program that is not there.
class WatchedProcesses : public ProcessLauncher {
 public:
  explicit WatchedProcesses(ProcessLauncher& inner) : inner_(inner) {}
  bool CreateProcessA(const std::string& commandLine, bool inheritHandles, Long creationFlags,
                      const StartupInfo& startup, ProcessInformation& info) override {
    if (!g_watcher) return inner_.CreateProcessA(commandLine, inheritHandles, creationFlags, startup, info);
    nlohmann::json fields = {{"cmdline", commandLine},
                             {"posMode", (startup.dwFlags & STARTF_USESIZE)       ? 2
                                         : (startup.dwFlags & STARTF_USEPOSITION) ? 1
                                                                                  : 0},
                             {"x", startup.dwX},
                             {"y", startup.dwY},
                             {"width", startup.dwXSize},
                             {"height", startup.dwYSize}};
    const bool allowed = Server::Ask("mayLaunch", Fields(fields));
    const bool ok = allowed && inner_.CreateProcessA(commandLine, inheritHandles, creationFlags, startup, info);
    fields["ok"] = ok;
    Server::Tell("launch", Fields(fields));
    return ok;
  }
  Long WaitForSingleObject(Long handle, Long milliseconds) override {
    return inner_.WaitForSingleObject(handle, milliseconds);
  }
  bool CloseHandle(Long handle) override { return inner_.CloseHandle(handle); }

 private:
  ProcessLauncher& inner_;
};

// The keyboard, with each key event told to the watcher (ev "keys", {"count": 1}) as the control sends it:
// the program that gets it takes it from its queue later, after what the control did next.
class WatchedKeyboard : public KeyboardInput {
 public:
  explicit WatchedKeyboard(KeyboardInput& inner) : inner_(inner) {}
  void keybd_event(std::uint8_t virtualKey, std::uint8_t scanCode, Long flags, Long extraInfo) override {
    if (g_watcher) Server::Tell("keys", Fields({{"count", 1}}));
    inner_.keybd_event(virtualKey, scanCode, flags, extraInfo);
  }
  Integer VkKeyScanA(char ansiChar) override { return inner_.VkKeyScanA(ansiChar); }
  Long OemKeyScan(Integer oemChar) override { return inner_.OemKeyScan(oemChar); }
  Integer GetKeyState(Long virtualKey) override { return inner_.GetKeyState(virtualKey); }

 private:
  KeyboardInput& inner_;
};

// The OS ports with the desktop, the process start and the keyboard watched.
Platform WithWatchedDesktop(const Platform& p, WindowSystem& windows, ProcessLauncher& processes,
                            KeyboardInput& keyboard) {
  return Platform{p.host,   windows,  processes,  keyboard, p.profiles, p.messageBoxes, p.pump,
                  p.screen, p.module, p.pictures, p.text,   p.statusListener};
}

struct Shared {
  explicit Shared(HINSTANCE module)
      : platform(module, host, pictures, &statuses),
        windows(platform.platform().windows),
        processes(platform.platform().processes),
        keyboard(platform.platform().keyboard),
        watched(WithWatchedDesktop(platform.platform(), windows, processes, keyboard)),
        module(watched) {}
  win::ComHostObjects host;
  WatchedPictures pictures;
  WatchedStatus statuses;
  win::ComLanguageTexts languages;
  win::WinPlatform platform;
  WatchedWindows windows;
  WatchedProcesses processes;
  WatchedKeyboard keyboard;
  Platform watched;
  Module module;
};

// Never destroyed: the host objects may live in other processes or DLLs that are gone at unload time.
Shared* g_shared = nullptr;

Shared& TheShared() {
  if (!g_shared) g_shared = new Shared(g_module);
  return *g_shared;
}

}  // namespace

void Server::SetModuleHandle(HINSTANCE module) { g_module = module; }
HINSTANCE Server::ModuleHandle() { return g_module; }

void Server::ObjectCreated() { ++g_objects; }
void Server::ObjectDestroyed() { --g_objects; }
void Server::Lock(bool lock) { lock ? ++g_locks : --g_locks; }
// The shared state holds host objects that may keep our code alive: once built, the DLL stays.
bool Server::CanUnload() { return g_objects == 0 && g_locks == 0 && g_shared == nullptr; }

ITypeLib* Server::TypeLib() {
  if (!g_typeLib) {
    wchar_t path[MAX_PATH * 2];
    DWORD n = GetModuleFileNameW(g_module, path, static_cast<DWORD>(std::size(path)));
    if (n == 0 || n >= std::size(path)) return nullptr;
    if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &g_typeLib))) g_typeLib = nullptr;
  }
  return g_typeLib;
}

ITypeInfo* Server::TypeInfoOf(REFGUID guid) {
  ITypeLib* lib = TypeLib();
  ITypeInfo* info = nullptr;
  if (!lib || FAILED(lib->GetTypeInfoOfGuid(guid, &info))) return nullptr;
  return info;
}

Module& Server::SharedModule() { return TheShared().module; }
LanguageSelector& Server::Languages() { return TheShared().languages; }
const win::MessageOwnerSource* Server::SetMessageBoxOwner(const win::MessageOwnerSource* owner) {
  return TheShared().platform.SetMessageBoxOwner(owner);
}

void Server::SetWatcher(IOvreltControlWatcher* watcher) {
  if (watcher) watcher->AddRef();
  if (g_watcher) g_watcher->Release();
  g_watcher = watcher;
}

void Server::Tell(const char* ev, const std::string& fieldsJson) {
  if (!g_watcher) return;
  win::Bstr kind{std::string(ev)}, fields{fieldsJson};
  g_watcher->Event(kind.get(), fields.get());
}

bool Server::Ask(const char* ev, const std::string& fieldsJson) {
  if (!g_watcher) return true;
  win::Bstr kind{std::string(ev)}, fields{fieldsJson};
  return g_watcher->Event(kind.get(), fields.get()) != S_FALSE;
}

}  // namespace ovrelt::com
