// Implements PictureLoader: picture files through OleLoadPicture on a stream of the file's bytes.
#include "backends/win32/win_picture.h"

#include <olectl.h>

#include <cstring>
#include <memory>

#include "backends/win32/com_support.h"
#include "backends/win32/gui_census.h"
#include "src/platform/picture_limits.h"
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

unsigned Word(const unsigned char* at) { return at[0] | static_cast<unsigned>(at[1]) << 8; }

// Skips data blocks up to and including the empty one that ends them; returns the position after it, or 0
// when the file ends first.
std::size_t AfterBlocks(const unsigned char* bytes, std::size_t size, std::size_t pos) {
  while (pos < size && bytes[pos] != 0) pos += std::size_t{1} + bytes[pos];
  return pos < size ? pos + 1 : 0;
}

// The simulated world's rule for a picture file: a GIF whose logical screen is 1 to kMaxPictureSide pixels a
// side and whose first frame lies inside it; only that frame is shown. OleLoadPicture alone would take other
// formats (Wine's takes PNG), size a GIF by its first frame whatever screen it claims, and decode every
// frame. Returns the length of the file up to the end of its first frame's data, 0 for no picture.
std::size_t FirstFrameLength(const unsigned char* bytes, std::size_t size) {
  if (size < 13 || (std::memcmp(bytes, "GIF87a", 6) != 0 && std::memcmp(bytes, "GIF89a", 6) != 0)) return 0;
  const unsigned width = Word(bytes + 6), height = Word(bytes + 8);
  if (width == 0 || height == 0 || width > kMaxPictureSide || height > kMaxPictureSide) return 0;
  std::size_t pos = 13;
  if (bytes[10] & 0x80) pos += std::size_t{3} << ((bytes[10] & 0x07) + 1);
  for (int records = 0; records < kMaxPictureRecordsBeforeImage && pos < size; ++records) {
    const unsigned char kind = bytes[pos++];
    if (kind == 0x2C) {
      if (size - pos < 10) return 0;
      const unsigned left = Word(bytes + pos), top = Word(bytes + pos + 2);
      const unsigned frameWidth = Word(bytes + pos + 4), frameHeight = Word(bytes + pos + 6);
      if (frameWidth == 0 || frameHeight == 0 || left + frameWidth > width || top + frameHeight > height) return 0;
      const unsigned char flags = bytes[pos + 8];
      pos += 9;
      if (flags & 0x80) pos += std::size_t{3} << ((flags & 0x07) + 1);
      // The code size byte, then the image data.
      return pos < size ? AfterBlocks(bytes, size, pos + 1) : 0;
    }
    // An extension: its label, then its data blocks.
    if (kind != 0x21 || pos >= size) return 0;
    pos = AfterBlocks(bytes, size, pos + 1);
    if (pos == 0) return 0;
  }
  return 0;
}

struct HandleCloser {
  void operator()(HANDLE h) const { CloseHandle(h); }
};

// The file up to the end of its first frame, closed with the trailer, in movable global memory, as a stream
// owning it.
IStream* StreamOfFile(const std::string& fullName, LONG& size) {
  std::unique_ptr<void, HandleCloser> file(CreateFileW(Widen(fullName).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) {
    file.release();
    RaiseInvalidPicture();
  }
  // The file is read whole: its size bounds what a picture may cost.
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(file.get(), &length) || length.QuadPart <= 0 ||
      static_cast<unsigned long long>(length.QuadPart) > kMaxPictureFileBytes)
    RaiseInvalidPicture();
  const auto fileSize = static_cast<DWORD>(length.QuadPart);
  // One byte more for the trailer after the first frame.
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(fileSize) + 1);
  if (!memory) RaiseInvalidPicture();
  auto* bytes = static_cast<unsigned char*>(GlobalLock(memory));
  DWORD read = 0;
  std::size_t used = 0;
  if (bytes && ReadFile(file.get(), bytes, fileSize, &read, nullptr) && read == fileSize) {
    used = FirstFrameLength(bytes, fileSize);
    if (used) bytes[used++] = 0x3B;
  }
  if (bytes) GlobalUnlock(memory);
  IStream* stream = nullptr;
  if (!used || FAILED(CreateStreamOnHGlobal(memory, TRUE, &stream))) {
    GlobalFree(memory);
    RaiseInvalidPicture();
  }
  ULARGE_INTEGER streamSize{};
  streamSize.QuadPart = used;
  if (FAILED(stream->SetSize(streamSize))) {
    stream->Release();
    RaiseInvalidPicture();
  }
  size = static_cast<LONG>(used);
  return stream;
}

}  // namespace

WinPicture::WinPicture(IPicture* picture, std::string fullName)
    : picture_(picture), fullName_(std::move(fullName)), widthPixels_(0), heightPixels_(0) {
  if (!picture_) return;
  GuiObjectMade(GuiKind::kPicture);
  picture_->get_Width(&widthHimetric_);
  picture_->get_Height(&heightHimetric_);
  ScreenDpi dpi = QueryScreenDpi();
  widthPixels_ = MulDiv(widthHimetric_, dpi.x, kHimetricPerInch);
  heightPixels_ = MulDiv(heightHimetric_, dpi.y, kHimetricPerInch);
}

WinPicture::~WinPicture() {
  if (!picture_) return;
  picture_->Release();
  GuiObjectFreed(GuiKind::kPicture);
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
  return std::make_shared<WinPicture>(picture, fullName);
}

}  // namespace ovrelt::win
