// Picture files loaded as the control loads them: sizes from the file, errors as the simulated world has them.
#include <windows.h>
#include <ole2.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "backends/win32/com_support.h"
#include "backends/win32/win_picture.h"
#include "src/platform/picture_limits.h"
#include "src/platform/runtime_error.h"
#include "tests/win/panel/dib_canvas.h"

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

// Files of our own beside the examples: each fails on another path of the loader.
class BadPictureFiles {
 public:
  BadPictureFiles() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp) + L"ovrelt-picture-test-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder_.c_str(), nullptr);
  }
  ~BadPictureFiles() {
    for (const auto& f : files_) DeleteFileW(f.c_str());
    RemoveDirectoryW(folder_.c_str());
  }
  // `length` beyond the bytes: the file is extended with zeros (sparse, so a large one costs nothing).
  std::string Write(const wchar_t* name, const std::string& bytes, long long length = 0) {
    const std::wstring file = folder_ + L"\\" + name;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    if (length > static_cast<long long>(bytes.size())) {
      LARGE_INTEGER at{};
      at.QuadPart = length;
      SetFilePointerEx(h, at, nullptr, FILE_BEGIN);
      SetEndOfFile(h);
    }
    CloseHandle(h);
    files_.push_back(file);
    return Narrow(file);
  }

 private:
  std::wstring folder_;
  std::vector<std::wstring> files_;
};

// A GIF of one 1 x 1 frame whose image data begins with `codeSize` as its LZW minimum code size.
std::string OnePixelGif(char codeSize) {
  return std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF", 19) +
         std::string("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10) + codeSize + std::string("\x02\x44\x01\x00;", 5);
}

TEST_F(PictureTest, MissingFileAndNonPictureFailLikeTheSimulatedLoader) {
  BadPictureFiles files;
  const std::string tooLarge =
      files.Write(L"Large.gif", OnePixelGif(2), static_cast<long long>(kMaxPictureFileBytes) + 1);
  ASSERT_NE(loader.LoadPicture(files.Write(L"Good.gif", OnePixelGif(2))), nullptr) << "the small GIF is good";
  const std::string paths[] = {"examples/line/Standard/NoSuchPicture_1280.gif",
                               "examples/line/MaterialChange/MaterialChange.dat",
                               "examples/line/Standard",
                               files.Write(L"Empty.gif", ""),
                               tooLarge,
                               files.Write(L"BadCodeSize.gif", OnePixelGif(12))};
  for (const std::string& path : paths) {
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
  Canvas canvas(w, h);
  auto countOf = [&](COLORREF background) {
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, w, h};
    FillRect(canvas.dc(), &all, brush);
    DeleteObject(brush);
    picture->Render(canvas.dc(), 0, 0);
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += canvas.At(x, y) == background;
    return n;
  };
  int onMagenta = countOf(RGB(0xFF, 0, 0xFF)), onCyan = countOf(RGB(0, 0xFF, 0xFF));
  // Some pixels show the background whatever it is, and some are the picture's own.
  EXPECT_GT(onMagenta, 0);
  EXPECT_EQ(onMagenta, onCyan);
  EXPECT_LT(onMagenta, w * h);
}

}  // namespace
}  // namespace ovrelt::win
