// The typical event drawn by the real control in two containers: ours, and the system's ActiveX host
// window. Machine 2 is at step 3 with bits 0 and 8 of the hand-input word; a real click on the OK key
// writes bit 3 of machine 2's acknowledgement word.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tools/hosting/dispatch_call.h"
#include "tests/win/com/host_world.h"
#include "tools/hosting/screen_capture.h"
#include "tools/hosting/container.h"

extern "C" BOOL WINAPI AtlAxWinInit();
extern "C" HRESULT WINAPI AtlAxGetControl(HWND window, IUnknown** control);

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;  // the designed panel at 15 twips per pixel
constexpr char kAckWord[] = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>";
constexpr int kStep3OfMachine2 = 2003, kHandAndOk = 0x101;

#ifdef _WIN64
constexpr char kBits[] = "64";
#else
constexpr char kBits[] = "32";
#endif

bool IsGreen(std::uint32_t p) { return Green(p) > 100 && Red(p) < 90 && Blue(p) < 90; }
bool IsSkin(std::uint32_t p) { return Red(p) > 180 && Green(p) > 120 && Green(p) < 220 && Blue(p) > 80 && Blue(p) < 200; }

// Where the OK key's picture is: the middle of its green pixels.
POINT GreenCentre(const Capture& c) {
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x)
      if (IsGreen(c.At(x, y))) sx += x, sy += y, ++n;
  return n ? POINT{static_cast<LONG>(sx / n), static_cast<LONG>(sy / n)} : POINT{-1, -1};
}

void Click(HWND window, POINT client) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  SetForegroundWindow(GetAncestor(window, GA_ROOT));
  SetCursorPos(screen.x, screen.y);
  PumpFor(50);
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  PumpFor(50);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
}

// The control's part of the test, the same in every container.
void TypicalEvent(HWND shown, IDispatch* control, HostWorld& world, const std::string& host) {
  // The controller's word as it was before any acknowledgement of this step.
  ASSERT_TRUE(world.SetInteger(kAckWord, 17));
  const size_t before = world.Records().size();
  ASSERT_HRESULT_SUCCEEDED(Put(control, kHandOkErlaubt, Bool(true)));
  ASSERT_HRESULT_SUCCEEDED(Put(control, kStart, Bool(true)));
  PumpFor(1200);

  const Capture c = CaptureWindow(shown);
  ASSERT_EQ(c.width, kWidth);
  ASSERT_EQ(c.height, kHeight);
  c.SaveBmp(std::string(OVRELT_BINARY_DIR) + "/typical-event-" + host + "-" + kBits + ".bmp");
  const int all = c.width * c.height;
  EXPECT_GT(c.Count(0, 0, c.width, c.height, IsYellow), all * 6 / 10) << "the panel is yellow";
  // Left box: the machine symbol; middle box: one hand; text area: the step text; right: the OK key.
  EXPECT_GT(c.Count(0, 0, 135, c.height, IsDark), 200) << "machine symbol";
  EXPECT_GT(c.Count(136, 0, 436, c.height, IsSkin), 60) << "hand symbol";
  EXPECT_GT(c.Count(437, 0, 1150, c.height, IsDark), 400) << "step text";
  EXPECT_GT(c.Count(1150, 0, c.width, c.height, IsGreen), 100) << "OK key";
  EXPECT_EQ(c.Count(0, 0, 1150, c.height, IsGreen), 0) << "nothing green left of the key";

  auto since = [&](const std::string& op, const std::string& name) {
    std::vector<std::vector<std::string>> out;
    const auto all = world.Records();
    for (size_t i = before; i < all.size(); ++i)
      if (all[i].size() > 2 && all[i][0] == op && all[i][2] == name) out.push_back(all[i]);
    return out;
  };
  EXPECT_FALSE(since("lookup", "@MaterialChange.M2.3").empty());
  EXPECT_FALSE(since("resolve", "Standard\\OK_1280.gif").empty()) << "the OK key's picture";
  EXPECT_TRUE(since("write", kAckWord).empty()) << "nothing acknowledged before the click";
  if (::testing::Test::HasFailure()) {
    for (const auto& r : world.Records()) {
      std::string line;
      for (const auto& f : r) line += f + " | ";
      std::printf("%s\n", line.c_str());
    }
  }

  Click(shown, GreenCentre(c));
  // The click travels through the display server: on a loaded machine that takes a while.
  for (int waited = 0; waited < 10000 && since("write", kAckWord).empty(); waited += 100) PumpFor(100);
  PumpFor(600);  // a second acknowledgement, if there were one, would come with the next tick
  const auto writes = since("write", kAckWord);
  ASSERT_EQ(writes.size(), 1u) << "one acknowledgement";
  EXPECT_EQ(writes[0][1], "ok");
  EXPECT_EQ(writes[0][3], "Integer");
  EXPECT_EQ(writes[0][4], "25") << "bit 3 set on top of the word's 17";
}

// The host objects live as long as the process, as in a panel application: one world for all tests.
class TypicalEventTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    world_ = new HostWorld("typical-event");
    world_->TypicalLine(kStep3OfMachine2, kHandAndOk);
  }
  static void TearDownTestSuite() { delete world_; }
  void SetUp() override { ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr)); }
  void TearDown() override { OleUninitialize(); }
  static HostWorld* world_;
};
HostWorld* TypicalEventTest::world_ = nullptr;

TEST_F(TypicalEventTest, DrawnAndAcknowledgedInOurContainer) {
  HostWorld& world = *world_;
  TestContainer container(kWidth, kHeight);
  ASSERT_HRESULT_SUCCEEDED(container.Create(kProgId, RECT{0, 0, kWidth, kHeight}));
  HWND child = nullptr;
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_HRESULT_SUCCEEDED(container.object()->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)));
  inPlace->GetWindow(&child);
  inPlace->Release();
  IDispatch* d = container.dispatch();
  ASSERT_NE(d, nullptr);
  TypicalEvent(child, d, world, "container");
  d->Release();
  container.Destroy();
}

TEST_F(TypicalEventTest, DrawnAndAcknowledgedInTheSystemsActiveXHostWindow) {
  HostWorld& world = *world_;
  ASSERT_TRUE(AtlAxWinInit());
  TestContainer frame(kWidth, kHeight);  // only its window: the ActiveX host window sites the control
  HWND host = CreateWindowExW(0, L"AtlAxWin", kProgId, WS_CHILD | WS_VISIBLE, 0, 0, kWidth, kHeight, frame.window(),
                              nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(host, nullptr);
  IUnknown* unknown = nullptr;
  ASSERT_HRESULT_SUCCEEDED(AtlAxGetControl(host, &unknown));
  IDispatch* d = nullptr;
  ASSERT_HRESULT_SUCCEEDED(unknown->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)));
  unknown->Release();
  TypicalEvent(host, d, world, "atlaxwin");
  d->Release();
  DestroyWindow(host);
  PumpFor(100);
}

}  // namespace
