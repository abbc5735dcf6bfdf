// Implements no port itself: GIF decoding on giflib's streaming calls, validating before every use.
#include "backends/render/gif_image.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace ovrelt::render {
namespace {

// Feeds giflib from memory or from a file, and refuses to go past the input cap so a huge or endless
// file costs bounded work.
class Source {
 public:
  explicit Source(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  explicit Source(std::FILE* file) : file_(file) {}

  int Read(GifByteType* out, int n) {
    if (n <= 0) return 0;
    const auto wanted = static_cast<std::size_t>(n);
    if (consumed_ + wanted > kMaxGifInputBytes) {
      over_cap_ = true;
      return 0;
    }
    std::size_t got = 0;
    if (file_ != nullptr) {
      got = std::fread(out, 1, wanted, file_);
    } else {
      got = std::min(wanted, bytes_.size() - pos_);
      if (got > 0) std::memcpy(out, bytes_.data() + pos_, got);
      pos_ += got;
    }
    consumed_ += got;
    if (got > 0) last_ = out[got - 1];
    return static_cast<int>(got);
  }

  bool over_cap() const { return over_cap_; }
  // The most recent byte handed to giflib. Right after DGifGetImageDesc that is the LZW minimum code
  // size, which giflib reads last while setting up decompression.
  std::uint8_t last() const { return last_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::FILE* file_ = nullptr;
  std::size_t consumed_ = 0;
  bool over_cap_ = false;
  std::uint8_t last_ = 0;
};

int ReadFromSource(GifFileType* gif, GifByteType* out, int n) {
  return static_cast<Source*>(gif->UserData)->Read(out, n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::optional<RgbaImage> Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return std::nullopt;
}

std::string Reason(const Source& src, const char* what, int gif_error) {
  if (src.over_cap()) return "file too large to decode";
  std::string reason = what;
  if (const char* detail = GifErrorString(gif_error); detail != nullptr) {
    reason += ": ";
    reason += detail;
  }
  return reason;
}

// Rows in the order an interlaced image stores them: every 8th from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) order.push_back(y);
  return order;
}

std::uint32_t Opaque(const GifColorType& c) {
  return 0xFF000000u | (std::uint32_t{c.Red} << 16) | (std::uint32_t{c.Green} << 8) | std::uint32_t{c.Blue};
}

std::optional<RgbaImage> ReadFrame(GifFileType* gif, const Source& src, int transparent, std::string* error) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return Fail(error, Reason(src, "bad image descriptor", gif->Error));
  const GifImageDesc& d = gif->Image;
  if (d.Width <= 0 || d.Height <= 0) return Fail(error, "image has zero width or height");
  if (d.Left < 0 || d.Top < 0 || d.Left + d.Width > gif->SWidth || d.Top + d.Height > gif->SHeight)
    return Fail(error, "image reaches beyond the logical screen");
  const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
  if (map == nullptr || map->Colors == nullptr || map->ColorCount <= 0) return Fail(error, "no colour map");
  const int code_size = src.last();
  if (code_size < 2 || code_size > 8) return Fail(error, "bad LZW code size");

  RgbaImage image;
  image.width = gif->SWidth;
  image.height = gif->SHeight;
  image.argb.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0u);

  std::vector<GifPixelType> line(static_cast<std::size_t>(d.Width));
  for (const int y : RowOrder(d.Height, d.Interlace)) {
    if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR)
      return Fail(error, Reason(src, "corrupt or truncated image data", gif->Error));
    std::uint32_t* out = image.argb.data() + static_cast<std::size_t>(d.Top + y) * image.width + d.Left;
    for (int x = 0; x < d.Width; ++x) {
      const int index = line[static_cast<std::size_t>(x)];
      if (index == transparent) {
        out[x] = 0u;
      } else if (index < map->ColorCount) {
        out[x] = Opaque(map->Colors[index]);
      } else {
        return Fail(error, "pixel index beyond the colour map");
      }
    }
  }
  return image;
}

std::optional<RgbaImage> Decode(Source& src, std::string* error) {
  int open_error = 0;
  GifHandle gif(DGifOpen(&src, ReadFromSource, &open_error));
  if (!gif) {
    if (open_error == D_GIF_ERR_NOT_GIF_FILE) return Fail(error, "not a GIF file");
    return Fail(error, Reason(src, "truncated or bad header", open_error));
  }
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return Fail(error, "logical screen has zero width or height");
  if (gif->SWidth > kMaxGifSide || gif->SHeight > kMaxGifSide) return Fail(error, "logical screen too large");
  if (gif->SColorMap != nullptr && gif->SBackGroundColor >= gif->SColorMap->ColorCount)
    return Fail(error, "background colour index beyond the colour map");

  // Only the graphic control extension right before the frame matters; a repeated one replaces the
  // earlier, everything else is skipped block by block without being kept.
  int transparent = -1;
  for (int records = 0; records < kMaxGifRecordsBeforeImage; ++records) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR)
      return Fail(error, Reason(src, "truncated or unknown record", gif->Error));
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        return ReadFrame(gif.get(), src, transparent, error);
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
          return Fail(error, Reason(src, "bad extension block", gif->Error));
        if (code == GRAPHICS_EXT_FUNC_CODE) {
          if (block == nullptr || block[0] != 4) return Fail(error, "malformed graphic control extension");
          transparent = (block[1] & 0x01) != 0 ? block[4] : -1;
        }
        while (block != nullptr) {
          if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
            return Fail(error, Reason(src, "bad extension block", gif->Error));
        }
        break;
      }
      case TERMINATE_RECORD_TYPE:
        return Fail(error, "no image in file");
      default:
        return Fail(error, "unexpected record");
    }
  }
  return Fail(error, "too many extension records before the first image");
}

}  // namespace

std::optional<RgbaImage> DecodeGifBytes(std::span<const std::uint8_t> bytes, std::string* error) {
  Source src(bytes);
  return Decode(src, error);
}

std::optional<RgbaImage> DecodeGifFile(const std::string& path, std::string* error) {
  // Only a regular file (links followed): a FIFO would block the run, a device never end. Opened
  // without blocking so that one swapped in after the check cannot hold the open either.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Fail(error, "cannot open file");
  if (!S_ISREG(st.st_mode)) return Fail(error, S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a regular file");
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Fail(error, "cannot open file");
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(error, "not a regular file");
  }
  // The Windows loader reads a picture file whole, so a longer one is no picture there either.
  if (static_cast<std::uintmax_t>(st.st_size) > kMaxGifInputBytes) {
    ::close(fd);
    return Fail(error, "file too large to decode");
  }
  std::unique_ptr<std::FILE, FileCloser> file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return Fail(error, "cannot open file");
  }
  Source src(file.get());
  return Decode(src, error);
}

}  // namespace ovrelt::render
