// Encodes a captured window as PNG with WIC's PNG encoder into a memory stream.
#include "tools/winhost/wic_png.h"

#include <objbase.h>
#include <wincodec.h>

#include <cstdio>

namespace ovrelt::winhost {
namespace {

constexpr int kBytesPerPixel = 3;  // 24bppBGR: every PNG encoder offers it

// Releases a COM interface at the end of its scope.
template <class T>
class Held {
 public:
  // Holds one reference and cannot be copied, since two holders would release it twice. out() is
  // for filling an empty holder: it does not release a pointer already held.
  Held() = default;
  ~Held() {
    if (p_) p_->Release();
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  T** out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// True means stop. Callers chain calls with ||, so the first failure skips the rest and its step
// and HRESULT are what `error` reports; `error` may be null.
bool Failed(HRESULT hr, const char* what, std::string* error) {
  if (SUCCEEDED(hr)) return false;
  char text[128];
  std::snprintf(text, sizeof text, "PNG encoding: %s failed (0x%08lx)", what, static_cast<unsigned long>(hr));
  if (error) *error = text;
  return true;
}

}  // namespace

// `png` is assigned only after the last step that can fail, so a false return leaves it as it was.
bool EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels, std::string* png, std::string* error) {
  // The signs are checked before the casts to size_t, where a negative size would turn huge. The
  // exact count keeps the loop below within `rows`: 3 by 2 needs 6 pixels.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    if (error) *error = "PNG encoding: no picture to encode";
    return false;
  }
  // Rows are packed without padding: 5 pixels take 15 bytes, and WritePixels is told that stride.
  const UINT stride = static_cast<UINT>(width) * kBytesPerPixel;
  std::vector<BYTE> rows(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Blue goes first, as the BGR format wants: 0x00112233 becomes 33 22 11. The top byte is
    // dropped.
    rows[i * kBytesPerPixel + 0] = static_cast<BYTE>(pixels[i] & 0xFF);
    rows[i * kBytesPerPixel + 1] = static_cast<BYTE>((pixels[i] >> 8) & 0xFF);
    rows[i * kBytesPerPixel + 2] = static_cast<BYTE>((pixels[i] >> 16) & 0xFF);
  }

  // The holders release in reverse order of declaration, so the frame goes before its encoder and
  // the encoder before the stream it writes to.
  Held<IWICImagingFactory> factory;
  if (Failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                              reinterpret_cast<void**>(factory.out())),
             "creating the imaging factory", error))
    return false;
  Held<IStream> stream;
  // TRUE makes the stream free its memory on its final release, so the handle fetched further down
  // must not be freed here.
  if (Failed(CreateStreamOnHGlobal(nullptr, TRUE, stream.out()), "creating a memory stream", error)) return false;
  Held<IWICBitmapEncoder> encoder;
  if (Failed(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out()), "creating the encoder", error) ||
      Failed(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache), "starting the encoder", error))
    return false;
  Held<IWICBitmapFrameEncode> frame;
  Held<IPropertyBag2> options;
  if (Failed(encoder->CreateNewFrame(frame.out(), options.out()), "creating the frame", error) ||
      Failed(frame->Initialize(options.get()), "starting the frame", error) ||
      Failed(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), "sizing the frame", error))
    return false;
  // SetPixelFormat writes back the format the encoder will really use, hence a variable and the
  // comparison after the call. Another format would read these bytes wrongly.
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (Failed(frame->SetPixelFormat(&format), "setting the pixel format", error)) return false;
  if (!IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    if (error) *error = "PNG encoding: the encoder does not take 24-bit BGR pixels";
    return false;
  }
  // The frame must be committed before the encoder; only after both is the PNG in the stream
  // complete.
  if (Failed(frame->WritePixels(static_cast<UINT>(height), stride, static_cast<UINT>(rows.size()), rows.data()),
             "writing the pixels", error) ||
      Failed(frame->Commit(), "finishing the frame", error) || Failed(encoder->Commit(), "finishing the file", error))
    return false;

  // The length comes from the stream because the memory block behind it may be larger than the
  // data. STATFLAG_NONAME leaves out the name, which would otherwise have to be freed.
  STATSTG stat{};
  if (Failed(stream->Stat(&stat, STATFLAG_NONAME), "measuring the stream", error)) return false;
  HGLOBAL memory = nullptr;
  if (Failed(GetHGlobalFromStream(stream.get(), &memory), "reaching the stream's memory", error)) return false;
  const void* bytes = GlobalLock(memory);
  if (!bytes) {
    if (error) *error = "PNG encoding: the stream's memory cannot be read";
    return false;
  }
  // Copied while the memory is locked and the stream still alive. The length is explicit because
  // PNG data contains zero bytes.
  png->assign(static_cast<const char*>(bytes), static_cast<std::size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return true;
}

}  // namespace ovrelt::winhost
