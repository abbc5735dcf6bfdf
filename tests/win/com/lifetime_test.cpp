// The control's reference count reaches zero when its last client lets go, and
// the control then terminates: the error-report object is closed and the
// control's window is gone. A script client only creates and releases; a
// container sites, activates, closes and releases.
#include <gtest/gtest.h>
#include <ocidl.h>
#include <windows.h>

#include <string>

#include "tools/hosting/dispatch_call.h"
#include "tests/win/com/host_world.h"
#include "tools/hosting/container.h"

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kStep3OfMachine2 = 2003, kHandAndOk = 0x101;

class Lifetime : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new HostWorld("lifetime");
    world_->TypicalLine(kStep3OfMachine2, kHandAndOk);
    // Every refresh reports, so every instance has an error-report object to
    // close.
    world_->Config({"fail", "ReadVariable", "Ch1.T_zyk_linie<.mw_handein2>", "1234", "Lesefehler", "*"});
  }
  static void TearDownTestSuite() { delete world_; }
  void SetUp() override { ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr)); }
  void TearDown() override { OleUninitialize(); }

  static size_t Count(const std::string &op) {
    size_t n = 0;
    for (const auto &r : world_->Records()) n += !r.empty() && r[0] == op;
    return n;
  }
  // A refresh that reports: the instance now holds an error-report object.
  static void RefreshWithAReport(IDispatch *d) {
    const size_t reports = Count("report");
    ASSERT_HRESULT_SUCCEEDED(Method(d, kWerteLesen, nullptr, 0));
    ASSERT_GT(Count("report"), reports);
  }
  static HWND WindowOf(IUnknown *control) {
    IOleWindow *w = nullptr;
    HWND window = nullptr;
    if (SUCCEEDED(control->QueryInterface(IID_IOleWindow, reinterpret_cast<void **>(&w)))) {
      w->GetWindow(&window);
      w->Release();
    }
    return window;
  }

  static HostWorld *world_;
};
HostWorld *Lifetime::world_ = nullptr;

TEST_F(Lifetime, AScriptClientsReleaseEndsTheControl) {
  CLSID clsid;
  ASSERT_HRESULT_SUCCEEDED(CLSIDFromProgID(kProgId, &clsid));
  IDispatch *d = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void **>(&d)));
  RefreshWithAReport(d);
  const HWND window = WindowOf(d);
  ASSERT_TRUE(IsWindow(window)) << "the unsited control has its hidden window";
  const size_t closes = Count("closeMe");

  EXPECT_EQ(d->Release(), 0u) << "the client held the only reference";
  EXPECT_EQ(Count("closeMe"), closes + 1) << "terminated: the error-report object closed";
  EXPECT_FALSE(IsWindow(window)) << "the control's window is gone";
}

TEST_F(Lifetime, AContainersCloseAndReleaseEndTheControl) {
  TestContainer container(1300, 200);
  ASSERT_HRESULT_SUCCEEDED(container.Create(kProgId, RECT{0, 0, 1276, 104}));
  IUnknown *control = nullptr;
  ASSERT_HRESULT_SUCCEEDED(container.object()->QueryInterface(IID_IUnknown, reinterpret_cast<void **>(&control)));
  IDispatch *d = container.dispatch();
  ASSERT_NE(d, nullptr);
  RefreshWithAReport(d);
  d->Release();
  const HWND window = WindowOf(control);
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(GetParent(window), container.window()) << "activated in the container";
  const size_t closes = Count("closeMe");
  PumpFor(100);

  container.Destroy();
  // The container has let go (its window still stands, so it cannot take the
  // control's with it); the test's reference is the last.
  EXPECT_EQ(control->Release(), 0u);
  EXPECT_EQ(Count("closeMe"), closes + 1) << "terminated once: the error-report object closed";
  EXPECT_FALSE(IsWindow(window)) << "the control's window is gone";
}

}  // namespace
