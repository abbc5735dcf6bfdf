// Implements no port itself: single-frame GIF writing on giflib's EGif calls.
#include "backends/render/gif_writer.h"

#include <gif_lib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace ovrelt::render {
namespace {

// Checks the picture's size, indexes and palette before touching the disk, then streams one frame
// through giflib into a FILE that this code opens and closes itself. giflib hands its output to a
// callback, which finds the FILE in the handle's user data. The first failing step leaves its
// message in a string; later writing steps run only while that string is empty. Both closes run
// regardless, and after a failure the partial file is removed before false is returned.
int WriteToFile(GifFileType* gif, const GifByteType* data, int n) {
  return static_cast<int>(std::fwrite(data, 1, static_cast<std::size_t>(n), static_cast<std::FILE*>(gif->UserData)));
}

struct MapFreer {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

// A half-written picture is worse than none; only regular files are ours to delete.
void RemovePartial(const std::string& path) {
  // The error_code overloads keep a failed check or removal from throwing, so the caller still
  // reports its own reason.
  std::error_code ec;
  if (std::filesystem::is_regular_file(path, ec)) std::filesystem::remove(path, ec);
}

bool Fail(std::string* error, std::string reason) {
  if (error != nullptr) *error = std::move(reason);
  return false;
}

std::string LibReason(const char* what, int gif_error) {
  std::string reason = what;
  if (const char* detail = GifErrorString(gif_error); detail != nullptr) {
    reason += ": ";
    reason += detail;
  }
  return reason;
}

}  // namespace

bool WriteGif(const std::string& path, int w, int h, const std::vector<std::uint8_t>& indexes,
              const std::vector<std::array<std::uint8_t, 3>>& palette, int transparentIndex, std::string* error) {
  // GIF stores width and height as 16-bit fields, hence the upper bound.
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) return Fail(error, "bad picture size");
  if (indexes.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
    return Fail(error, "index count does not match the size");
  if (palette.empty() || palette.size() > 256) return Fail(error, "palette needs 1 to 256 colours");
  const int colours = static_cast<int>(palette.size());
  if (transparentIndex < -1 || transparentIndex >= colours) return Fail(error, "transparent index beyond the palette");
  // Checked against the caller's palette, not the padded map: with 5 colours index 6 is refused,
  // although the map has 8 entries.
  for (const std::uint8_t index : indexes)
    if (index >= colours) return Fail(error, "pixel index beyond the palette");

  // Smallest bit count whose power of two holds the palette, at least 1: 5 colours give 3 bits and
  // 8 entries, a single colour gives 2 entries.
  int bits = 1;
  while ((1 << bits) < colours) ++bits;
  std::vector<GifColorType> colors(std::size_t{1} << bits, GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < palette.size(); ++i) colors[i] = GifColorType{palette[i][0], palette[i][1], palette[i][2]};
  std::unique_ptr<ColorMapObject, MapFreer> map(GifMakeMapObject(1 << bits, colors.data()));
  if (!map) return Fail(error, "out of memory");

  // Our own FILE rather than EGifOpenFileName, which creates files readable by the owner only.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return Fail(error, "cannot create file");
  int gif_error = 0;
  GifFileType* gif = EGifOpen(file, WriteToFile, &gif_error);
  if (gif == nullptr) {
    std::fclose(file);
    RemovePartial(path);
    return Fail(error, LibReason("cannot start GIF", gif_error));
  }

  std::string reason;
  // Selects GIF89a, which graphic control extensions need; it must precede the screen descriptor,
  // because that call writes the version stamp.
  EGifSetGifVersion(gif, true);
  if (EGifPutScreenDesc(gif, w, h, bits, 0, map.get()) == GIF_ERROR) {
    reason = LibReason("cannot write screen descriptor", gif->Error);
  } else if (transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.UserInputFlag = false;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparentIndex;
    GifByteType ext[4];
    const auto len = EGifGCBToExtension(&gcb, ext);
    if (EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext) == GIF_ERROR)
      reason = LibReason("cannot write transparency", gif->Error);
  }
  // A null colour map makes the frame use the screen's global one.
  if (reason.empty() && EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_ERROR)
    reason = LibReason("cannot write image descriptor", gif->Error);
  // EGifPutLine masks the pixels in place, so it gets a copy of each row.
  std::vector<GifPixelType> row(static_cast<std::size_t>(w));
  for (int y = 0; reason.empty() && y < h; ++y) {
    const auto* src = indexes.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w);
    row.assign(src, src + w);
    if (EGifPutLine(gif, row.data(), w) == GIF_ERROR) reason = LibReason("cannot write pixels", gif->Error);
  }
  // Called after an error too, since it releases the giflib handle; an earlier reason is kept.
  if (EGifCloseFile(gif, &gif_error) == GIF_ERROR && reason.empty())
    reason = LibReason("cannot finish file", gif_error);
  // Buffered bytes may reach the disk only here, so a full disk can first show up as a failed
  // close.
  if (std::fclose(file) != 0 && reason.empty()) reason = "cannot finish file";
  if (!reason.empty()) {
    RemovePartial(path);
    return Fail(error, reason);
  }
  return true;
}

}  // namespace ovrelt::render
