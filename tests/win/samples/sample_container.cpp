// The container half of the samples' test: the control created by ProgID in the system's ActiveX host
// window, as a panel application's screen places it, with whatever host objects are registered. The
// sample folder's variables put machine 2 at step 3 with a hand action and the OK key offered.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tools/hosting/dispatch_call.h"
#include "tools/hosting/screen_capture.h"
#include "tools/hosting/container.h"

extern "C" BOOL WINAPI AtlAxWinInit();
extern "C" HRESULT WINAPI AtlAxGetControl(HWND window, IUnknown** control);

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;  // the designed panel at 15 twips per pixel
constexpr DWORD kRunMs = 1500;               // the refresh at start and two timer ticks

bool IsGreen(std::uint32_t p) { return Green(p) > 100 && Red(p) < 90 && Blue(p) < 90; }

TEST(SampleHosts, StepDrawnInTheSystemsActiveXHostWindow) {
  ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr));
  ASSERT_TRUE(AtlAxWinInit());
  TestContainer frame(kWidth, kHeight);  // only its window: the ActiveX host window sites the control
  HWND host = CreateWindowExW(0, L"AtlAxWin", kProgId, WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, frame.window(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_HRESULT_SUCCEEDED(AtlAxGetControl(host, &unknown));
  IDispatch* control = nullptr;
  ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&control)));
  unknown->Release();

  ASSERT_HRESULT_SUCCEEDED(Put(control, kHandOkErlaubt, Bool(true)));
  ASSERT_HRESULT_SUCCEEDED(Put(control, kStart, Bool(true)));
  PumpFor(kRunMs);
  const Capture c = CaptureWindow(host);
  if (const char* bmp = std::getenv("SAMPLE_SNAPSHOT")) c.SaveBmp(bmp);
  ASSERT_EQ(c.width, kWidth);
  ASSERT_EQ(c.height, kHeight);
  const int all = c.width * c.height;
  EXPECT_GT(c.Count(0, 0, c.width, c.height, IsYellow), all * 6 / 10) << "the panel is shown, in yellow";
  EXPECT_GT(c.Count(0, 0, 135, c.height, IsDark), 200) << "machine symbol";
  EXPECT_GT(c.Count(437, 0, 1150, c.height, IsDark), 400) << "step text";
  EXPECT_GT(c.Count(1150, 0, c.width, c.height, IsGreen), 100) << "OK key";

  // The screen is left: the control ends and closes its error report.
  EXPECT_HRESULT_SUCCEEDED(Put(control, kStart, Bool(false)));
  control->Release();
  DestroyWindow(host);
  PumpFor(100);
  OleUninitialize();
}

}  // namespace
