// The server's watched desktop: the watcher hears of a posted message before the window's program can
// take it from its queue, so a trace gives the close and what the program does in the order they happen.
#include <windows.h>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/com/control_view.h"
#include "backends/com/server.h"

namespace {

using ovrelt::Long;

// Looks, as each event is told, whether the message posted to `window` is already in its queue.
class QueueWatcher : public ovrelt::com::IOvreltControlWatcher {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    *out = riid == IID_IUnknown || riid == ovrelt::com::IID_IOvreltControlWatcher ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE Event(BSTR ev, BSTR fieldsJson) override {
    if (std::wstring(ev) != L"postMessage") return S_OK;
    const std::wstring wide(fieldsJson);
    fields.push_back(nlohmann::json::parse(std::string(wide.begin(), wide.end())));
    MSG m;
    queuedWhenTold.push_back(PeekMessageW(&m, window, message, message, PM_NOREMOVE | PM_NOYIELD) != FALSE);
    return S_OK;
  }
  HWND window = nullptr;
  UINT message = 0;
  std::vector<nlohmann::json> fields;
  std::vector<bool> queuedWhenTold;
};

TEST(WatchedDesktop, APostedMessageIsToldBeforeItReachesTheWindowsQueue) {
  // A window of this thread: what is posted to it waits here until the test takes it.
  HWND window = CreateWindowExW(0, L"STATIC", L"Editor", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  QueueWatcher watcher;
  watcher.window = window;
  ovrelt::com::Server::SetWatcher(&watcher);
  ovrelt::WindowSystem& windows = ovrelt::com::Server::SharedModule().platform().windows;
  const struct {
    const char* name;
    UINT message;
  } cases[] = {{"close", WM_CLOSE}, {"quit", WM_QUIT}, {"a message the program does not know", WM_USER + 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    watcher.message = c.message;
    watcher.fields.clear(), watcher.queuedWhenTold.clear();
    EXPECT_TRUE(windows.PostMessageA(static_cast<Long>(reinterpret_cast<INT_PTR>(window)), c.message, 0, 0));
    ASSERT_EQ(watcher.fields.size(), 1u);
    EXPECT_EQ(watcher.fields[0]["window"], "Editor");
    EXPECT_EQ(watcher.fields[0]["msg"], c.message);
    EXPECT_FALSE(watcher.queuedWhenTold[0]) << "told after the program could take it";
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, window, c.message, c.message, PM_REMOVE)) << "the message was posted";
  }
  ovrelt::com::Server::SetWatcher(nullptr);
  DestroyWindow(window);
}

}  // namespace
