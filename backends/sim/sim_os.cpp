// Implements ScreenMetrics, ModuleInfo, MessageBoxes, PictureLoader and ProfileReader for the simulated world.
#include "backends/sim/sim_os.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "backends/portable/profile_reader.h"

namespace ovrelt::sim {

// Stands in for the operating system in the simulated world: message boxes wait on the virtual
// clock, pictures are read from real files, and profile lookups go to the portable reader.
// LoadPicture checks for a scripted failure first, then runs the installed decoder, which may be
// GifHeaderDecoder, and traces the outcome either way. Both profile functions share one file
// cache.
void SimMessageBoxes::MsgBox(const std::string& text) {
  KeepNewest(shown_, keep_);
  shown_.push_back(text);
  ++shownCount_;
  trace_.Add("message", {{"text", text}});
  // A modal loop: time passes and messages keep flowing until the operator answers.
  std::int64_t until = clock_.Now() + answerAfterMs;
  while (clock_.Now() < until) {
    // Steps of at most 100 ms let due work run along the way: with answerAfterMs 250 the sleeps
    // are 100, 100 and 50, if no handler takes time itself. With 0 the loop is skipped and nothing
    // is pumped.
    clock_.Sleep(static_cast<Long>(std::min<std::int64_t>(100, until - clock_.Now())));
    clock_.DoEvents();
  }
}

std::optional<SimPicture> GifHeaderDecoder(const std::string& fullName) {
  // Only a regular file: a FIFO would block the world, a device never end.
  const int fd = ::open(fullName.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  unsigned char h[10] = {};
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::read(fd, h, sizeof h) == sizeof h;
  ::close(fd);
  if (!read) return std::nullopt;
  if (h[0] != 'G' || h[1] != 'I' || h[2] != 'F') return std::nullopt;
  // Both sizes are 16-bit little-endian: the bytes 0x40 0x01 give 64 + 256 = 320.
  Long w = h[6] | (h[7] << 8);
  Long ht = h[8] | (h[9] << 8);
  if (w == 0 || ht == 0) return std::nullopt;
  return SimPicture(fullName, w, ht);
}

PicturePtr SimPictureLoader::LoadPicture(const std::string& fullName) {
  ++loads_;
  std::string relative = host_.RelativeNameOf(fullName);
  try {
    // A scripted failure matches the relative name; the full name is used only when the relative
    // one is empty.
    failures_.Check("LoadPicture", relative.empty() ? fullName : relative);
    std::optional<SimPicture> decoded = decoder_ ? decoder_(fullName) : std::nullopt;
    if (!decoded) throw RuntimeError(err::kInvalidPicture, "Invalid picture", "LoadPicture");
    auto picture = std::make_shared<SimPicture>(std::move(*decoded));
    picture->fullName = fullName;
    picture->relativeName = relative;
    trace_.Add("picture", {{"file", relative}, {"path", fullName}, {"ok", true}});
    return picture;
  } catch (const RuntimeError&) {
    trace_.Add("picture", {{"file", relative}, {"path", fullName}, {"ok", false}});
    throw;
  }
}

Long SimProfileReader::GetPrivateProfileStringA(const std::string& section, const std::string& key,
                                                const std::string& defaultValue, std::string& out, Long size,
                                                const std::string& fileName) {
  // A negative size becomes 0; cast directly, -1 would turn into 4294967295.
  return static_cast<Long>(portable::GetPrivateProfileStringA(section, key, defaultValue, out,
                                                              static_cast<std::uint32_t>(size < 0 ? 0 : size), fileName, &cache_));
}

std::uint32_t SimProfileReader::GetPrivateProfileIntA(const std::string& section, const std::string& key,
                                                      Long defaultValue, const std::string& fileName) {
  return portable::GetPrivateProfileIntA(section, key, defaultValue, fileName, &cache_);
}

}  // namespace ovrelt::sim
