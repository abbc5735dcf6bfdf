// Picture files loaded as the control loads them: sizes from the file, errors as the simulated world has them.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <fstream>

#include "backends/win32/win_picture.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr))); }
  void TearDown() override { OleUninitialize(); }
  WinPictureLoader loader;
};

// The logical screen size in the file's header, in pixels.
std::pair<int, int> GifSize(const char* path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char h[10] = {};
  in.read(reinterpret_cast<char*>(h), sizeof h);
  return {h[6] | h[7] << 8, h[8] | h[9] << 8};
}

TEST_F(PictureTest, GifTakesItsSizeFromTheFile) {
  for (const char* path : {"examples/line/Standard/OK_1280.gif", "examples/line/Standard/MachineSymbol_M2_1280.gif"}) {
    SCOPED_TRACE(path);
    PicturePtr picture = loader.LoadPicture(path);
    ASSERT_NE(picture, nullptr);
    auto [w, h] = GifSize(path);
    EXPECT_EQ(picture->WidthPixels(), w);
    EXPECT_EQ(picture->HeightPixels(), h);
  }
}

TEST_F(PictureTest, MissingFileAndNonPictureFailLikeTheSimulatedLoader) {
  for (const char* path : {"examples/line/Standard/NoSuchPicture_1280.gif", "examples/line/MaterialChange/MaterialChange.dat",
                           "examples/line/Standard"}) {
    SCOPED_TRACE(path);
    try {
      loader.LoadPicture(path);
      FAIL() << "loaded";
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, err::kInvalidPicture);
      EXPECT_EQ(e.description, "Invalid picture");
      EXPECT_EQ(e.source, "LoadPicture");
    }
  }
}

// Transparent pixels leave what was drawn before; the picture's own pixels cover it.
TEST_F(PictureTest, RenderKeepsTransparency) {
  auto picture = std::dynamic_pointer_cast<const WinPicture>(loader.LoadPicture("examples/line/Standard/OK_1280.gif"));
  ASSERT_NE(picture, nullptr);
  int w = picture->WidthPixels(), h = picture->HeightPixels();
  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  std::uint32_t* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  auto countOf = [&](std::uint32_t background) {
    HBRUSH brush = CreateSolidBrush(RGB((background >> 16) & 0xFF, (background >> 8) & 0xFF, background & 0xFF));
    RECT all{0, 0, w, h};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    picture->Render(dc, 0, 0);
    GdiFlush();
    int n = 0;
    for (int i = 0; i < w * h; ++i) n += (bits[i] & 0xFFFFFF) == background;
    return n;
  };
  int onMagenta = countOf(0xFF00FF), onCyan = countOf(0x00FFFF);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  // Some pixels show the background whatever it is, and some are the picture's own.
  EXPECT_GT(onMagenta, 0);
  EXPECT_EQ(onMagenta, onCyan);
  EXPECT_LT(onMagenta, w * h);
}

}  // namespace
}  // namespace ovrelt::win
