#pragma once
// Implements ScreenMetrics, ModuleInfo, MessageBoxes, PictureLoader and ProfileReader for the simulated world.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "backends/portable/profile_reader.h"
#include "backends/sim/sim_clock.h"
#include "backends/sim/sim_host.h"
#include "backends/sim/sim_panel.h"
#include "backends/sim/trace.h"
#include "src/platform/ports/os.h"

namespace ovrelt::sim {

class SimScreen : public ScreenMetrics {
 public:
  Single TwipsPerPixelX() override { return twipsPerPixel; }
  Single TwipsPerPixelY() override { return twipsPerPixel; }
  Single WidthTwips() override { return static_cast<Single>(widthPixels) * twipsPerPixel; }
  Single HeightTwips() override { return static_cast<Single>(heightPixels) * twipsPerPixel; }
  Long widthPixels = 1280;
  Long heightPixels = 1024;
  Single twipsPerPixel = 15;
};

class SimModuleInfo : public ModuleInfo {
 public:
  std::string EXEName() override {
    if (fails) throw RuntimeError(err::kIllegalCall, "Module name not available", "App");
    return name;
  }
  std::string name = "OvreltSchrittleiste";
  bool fails = false;
};

// Modal boxes are recorded and answered by the operator after `answerAfterMs` of virtual time,
// during which messages are pumped as a real modal loop does.
class SimMessageBoxes : public MessageBoxes {
 public:
  SimMessageBoxes(SimClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}
  void MsgBox(const std::string& text) override;
  const std::vector<std::string>& shown() const { return shown_; }  // the newest, see KeepOnlyNewest
  std::size_t shownCount() const { return shownCount_; }              // every message so far
  // A long run keeps at least the newest `n` messages, at most twice as many.
  void KeepOnlyNewest(std::size_t n) { keep_ = n; }
  std::int64_t answerAfterMs = 0;

 private:
  SimClock& clock_;
  Trace& trace_;
  std::vector<std::string> shown_;
  std::size_t shownCount_ = 0, keep_ = 0;
};

// What a decoder makes of a file: its pixel size and, optionally, its pixels. nullopt = not a picture.
using PictureDecoder = std::function<std::optional<SimPicture>(const std::string& fullName)>;
// Reads only the logical screen size from a GIF header; enough where no pixels are needed.
std::optional<SimPicture> GifHeaderDecoder(const std::string& fullName);

class SimPictureLoader : public PictureLoader {
 public:
  SimPictureLoader(Trace& trace, Failures& failures, SimHost& host, PictureDecoder decoder)
      : trace_(trace), failures_(failures), host_(host), decoder_(std::move(decoder)) {}
  PicturePtr LoadPicture(const std::string& fullName) override;
  void SetDecoder(PictureDecoder decoder) { decoder_ = std::move(decoder); }
  int loads() const { return loads_; }

 private:
  Trace& trace_;
  Failures& failures_;
  SimHost& host_;
  PictureDecoder decoder_;
  int loads_ = 0;
};

// The Windows profile functions, answered by the portable reader.
class SimProfileReader : public ProfileReader {
 public:
  Long GetPrivateProfileStringA(const std::string& section, const std::string& key, const std::string& defaultValue,
                                std::string& out, Long size, const std::string& fileName) override;
  std::uint32_t GetPrivateProfileIntA(const std::string& section, const std::string& key, Long defaultValue,
                                      const std::string& fileName) override;

 private:
  // A step change reads the definitions file again; a long run would spend much of its time on that.
  portable::ProfileFileCache cache_;
};

}  // namespace ovrelt::sim
