// The message pump, the screen metrics and the module name on the real system.
#include <gtest/gtest.h>

#include "os_fixture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win::test {
namespace {

TEST(PumpTest, DoEventsRunsEveryQueuedMessageThroughTheWindowProcedure) {
  TestPlatform platform;
  TestWindow w(L"OsTest Pump");
  // Posted messages stay in the queue until DoEvents runs. The wParam values 0, 1 and 2 number
  // them, so a 2 in the third record shows that the order was kept.
  for (int i = 0; i < 3; ++i) PostMessageW(w.hwnd, WM_APP + 1, static_cast<WPARAM>(i), 0);
  platform.ports().pump.DoEvents();
  ASSERT_EQ(w.received.size(), 3u);
  EXPECT_EQ(w.received[2].wParam, 2u);
  MSG msg;
  // PM_NOREMOVE only looks: nothing of this range may be left in the queue.
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_APP, WM_APP + 1, PM_NOREMOVE));
}

TEST(PumpTest, AQuitMessageIsLeftForTheHostsOwnLoop) {
  TestPlatform platform;
  PostQuitMessage(7);
  platform.ports().pump.DoEvents();
  MSG msg;
  // Besides checking the exit code, this takes the quit message out, so it cannot end a message
  // loop of a later test on this thread.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

TEST(ScreenTest, TwipsPerPixelAndSizeFollowTheScreensDeviceCapsAndMetrics) {
  TestPlatform platform;
  ScreenMetrics& screen = platform.ports().screen;
  HDC dc = GetDC(nullptr);
  const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  ASSERT_GT(dpiX, 0);
  // An inch has 1440 twips, so a screen of 96 dots per inch gives 15 twips per pixel and one of
  // 120 gives 12.
  EXPECT_FLOAT_EQ(screen.TwipsPerPixelX(), 1440.0f / static_cast<float>(dpiX));
  EXPECT_FLOAT_EQ(screen.TwipsPerPixelY(), 1440.0f / static_cast<float>(dpiY));
  // What the control divides back out: the screen's size in pixels.
  EXPECT_FLOAT_EQ(screen.WidthTwips() / screen.TwipsPerPixelX(), static_cast<float>(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_FLOAT_EQ(screen.HeightTwips() / screen.TwipsPerPixelY(), static_cast<float>(GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
}

TEST(ModuleTest, NameIsTheFileNameOfTheGivenModuleWithoutFolderAndExtension) {
  // The name holds two dots, and only the part after the last one counts as the extension:
  // Ovrelt.ModProbe.ocx becomes Ovrelt.ModProbe.
  const std::string dll = ProgramFolder() + "Ovrelt.ModProbe.ocx";
  HMODULE probe = LoadLibraryA(dll.c_str());
  ASSERT_NE(probe, nullptr) << dll;
  {
    // The inner scope ends the platform before FreeLibrary, so it never holds the handle of an
    // unloaded module.
    TestPlatform onDll(probe);
    EXPECT_EQ(onDll.ports().module.EXEName(), "Ovrelt.ModProbe");
  }
  FreeLibrary(probe);
  TestPlatform onExe;
  EXPECT_EQ(onExe.ports().module.EXEName(), "win_os_test");
}

TEST(ModuleTest, AHandleThatIsNoModuleIsARunTimeError) {
  // Constructing with the handle must succeed, since this line stands outside the try block; the
  // error is expected from EXEName.
  WinModuleInfo bogus(reinterpret_cast<HINSTANCE>(static_cast<LONG_PTR>(0x7ee0000)));
  try {
    bogus.EXEName();
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 5);
  }
}

}  // namespace
}  // namespace ovrelt::win::test
