// Implements PictureLoader: picture files through OleLoadPicture on a stream of the file's bytes.
#include "backends/win32/win_picture.h"

#include <olectl.h>

#include <limits>
#include <memory>

#include "backends/win32/com_support.h"
#include "src/platform/runtime_error.h"

namespace ovrelt::win {
namespace {

constexpr long kHimetricPerInch = 2540;

// The simulated loader gives this one error for a missing file and for one that is no picture alike, and
// the two worlds must report the same.
[[noreturn]] void RaiseInvalidPicture() { throw RuntimeError(err::kInvalidPicture, "Invalid picture", "LoadPicture"); }

struct ScreenDpi {
  int x = 96, y = 96;
};

ScreenDpi QueryScreenDpi() {
  ScreenDpi dpi;
  if (HDC screen = GetDC(nullptr)) {
    dpi.x = GetDeviceCaps(screen, LOGPIXELSX);
    dpi.y = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
  }
  if (dpi.x <= 0) dpi.x = 96;
  if (dpi.y <= 0) dpi.y = 96;
  return dpi;
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};

// The whole file in movable global memory, as a stream owning it.
IStream* StreamOfFile(const std::string& fullName, LONG& size) {
  std::unique_ptr<void, HandleCloser> file(CreateFileW(Widen(fullName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    RaiseInvalidPicture();
  }
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0 ||
      length.QuadPart > std::numeric_limits<LONG>::max())
    RaiseInvalidPicture();
  size = static_cast<LONG>(length.QuadPart);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(size));
  if (!memory) RaiseInvalidPicture();
  void* bytes = GlobalLock(memory);
  DWORD read = 0;
  bool ok = bytes && ReadFile(file.get(), bytes, static_cast<DWORD>(size), &read, nullptr) &&
            read == static_cast<DWORD>(size);
  if (bytes) GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (!ok || FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    RaiseInvalidPicture();
  }
  return stream;
}

}  // namespace

WinPicture::WinPicture(IPicture* picture) : picture_(picture), widthPixels_(0), heightPixels_(0) {
  if (!picture_) return;
  picture_->get_Width(&widthHimetric_);
  picture_->get_Height(&heightHimetric_);
  ScreenDpi dpi = QueryScreenDpi();
  widthPixels_ = MulDiv(widthHimetric_, dpi.x, kHimetricPerInch);
  heightPixels_ = MulDiv(heightHimetric_, dpi.y, kHimetricPerInch);
}

WinPicture::~WinPicture() {
  if (picture_) picture_->Release();
}

Long WinPicture::WidthPixels() const { return widthPixels_; }
Long WinPicture::HeightPixels() const { return heightPixels_; }

void WinPicture::Render(HDC dc, int x, int y) const {
  if (!picture_ || widthPixels_ <= 0 || heightPixels_ <= 0) return;
  // The source rectangle runs bottom-up in HIMETRIC; the picture's own mask keeps its transparency.
  picture_->Render(dc, x, y, widthPixels_, heightPixels_, 0, heightHimetric_, widthHimetric_, -heightHimetric_, nullptr);
}

PicturePtr WinPictureLoader::LoadPicture(const std::string& fullName) {
  LONG size = 0;
  ComPtr<IStream> stream;
  *stream.out() = StreamOfFile(fullName, size);
  IPicture* picture = nullptr;
  HRESULT hr = OleLoadPicture(stream.get(), size, FALSE, IID_IPicture, reinterpret_cast<void**>(&picture));
  if (FAILED(hr) || !picture) RaiseInvalidPicture();
  return std::make_shared<WinPicture>(picture);
}

}  // namespace ovrelt::win
