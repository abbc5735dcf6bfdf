// Hostile files for the control's own readers: definitions files and pictures that are huge, junk, in
// another encoding or lying about themselves. Each is read as a missing or unreadable one would be, and
// the time and the growth of the peak resident size are printed per file.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>

#include "backends/render/gif_writer.h"
#include "backends/render/panel_renderer.h"
#include "backends/sim/sim_world.h"
#include "src/external/profile_readers.h"
#include "src/platform/picture_limits.h"
#include "src/stepdisplay/picture_loader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/hostile_bytes.h"

namespace ovrelt {
namespace {

using testsupport::Junk;
using testsupport::Utf16;

namespace fs = std::filesystem;

// The same file that the test writes with the host's own separators; the readers get the backslash
// form, relative to the module's folder.
constexpr const char* kDefinitions = "MaterialChange\\MaterialChange.dat";
const std::string kGood = "[M1_Function_1]\r\nProgram=notepad.exe\r\nPosLeft=100\r\n";

// Reads the process's peak resident size in kB from the status file. strtoull skips the padding
// after the six characters of the label and stops before the unit. Without that file or line the
// result is 0, so growth is then reported as 0.
std::uint64_t PeakKb() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtoull(line.c_str() + 6, nullptr, 10);
  return 0;
}

// Creates missing folders first. The stream is a temporary, so the bytes are flushed and the file
// closed before the caller resizes or reads it.
void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

struct Measured {
  double ms;
  std::uint64_t peakGrowthKb;
};

// The first peak is read before the clock starts and the second after it stops, so reading the
// status file is not timed. The peak is a high-water mark: a case that stays below what an earlier
// one reached shows +0 kB even though it used memory.
template <class F>
Measured Measure(F&& f) {
  const std::uint64_t before = PeakKb();
  const auto start = std::chrono::steady_clock::now();
  f();
  const auto end = std::chrono::steady_clock::now();
  return {std::chrono::duration<double, std::milli>(end - start).count(), PeakKb() - before};
}

void Row(const std::string& file, std::size_t bytes, const Measured& m, const std::string& result) {
  std::cout << "hostile file | " << file << " | " << bytes << " bytes | " << m.ms << " ms | +" << m.peakGrowthKb
            << " kB peak | " << result << "\n";
}

TEST(HostileFiles, DefinitionsFilesGiveEmptyValuesOrWhatWindowsReads) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* section;
    const char* key;
    std::string program;  // what LoadIniString returns; empty as for a missing file
  };
  // The wanted section comes first and the filler follows until the text reaches 10,485,760 bytes.
  // Using the current size in each filler name keeps the names distinct, as the size grows every
  // round.
  std::string tenMb = kGood;
  while (tenMb.size() < 10u << 20) tenMb += "[Filler_" + std::to_string(tenMb.size()) + "]\r\nKey=" + std::string(200, 'x') + "\r\n";
  std::string manySections;
  for (int i = 0; i < 10000; ++i) manySections += "[S" + std::to_string(i) + "]\r\nProgram=p" + std::to_string(i) + "\r\n";
  // Named rather than built inside the table, because Case keeps only a pointer to the section
  // name.
  const std::string longName(300, 'N');
  // UTF-16 is recognised by its byte-order mark: the same text without one yields no value. The
  // 100,000-character value is expected cut to its first 254 characters.
  const Case cases[] = {
      {"10 MB", tenMb, "M1_Function_1", "Program", "notepad.exe"},
      {"binary junk", Junk(1 << 20), "M1_Function_1", "Program", ""},
      {"UTF-16 with byte-order mark", Utf16(kGood, true), "M1_Function_1", "Program", "notepad.exe"},
      {"UTF-16 without byte-order mark", Utf16(kGood, false), "M1_Function_1", "Program", ""},
      {"300-character section name", "[" + longName + "]\r\nProgram=long\r\n", longName.c_str(), "Program", "long"},
      {"10,000 sections, the last one asked for", manySections, "S9999", "Program", "p9999"},
      {"100,000-character value", "[M1_Function_1]\r\nProgram=" + std::string(100000, 'v') + "\r\n", "M1_Function_1",
       "Program", std::string(254, 'v')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh folder per case. It is declared before the world, so it is destroyed after it.
    testsupport::TempFolder area{"ovrelt-hostile"};
    Write(area.path() / "MaterialChange" / "MaterialChange.dat", c.bytes);
    sim::SimWorld world(area.path());
    std::string program;
    Integer left = -1;
    // One measurement covers two lookups, a string and an integer, but not building the world.
    const Measured m = Measure([&] {
      program = LoadIniString(world.module(), c.section, c.key, kDefinitions, True, False);
      left = LoadIniInteger(world.module(), c.section, "PosLeft", kDefinitions, True, False);
    });
    EXPECT_EQ(program, c.program);
    EXPECT_LE(program.size(), 254u);
    EXPECT_TRUE(world.host.reports().empty());
    Row(c.name, c.bytes.size(), m, "Program '" + program.substr(0, 20) + (program.size() > 20 ? "...'" : "'") +
                                       ", PosLeft " + std::to_string(left));
  }
}

TEST(HostileFiles, PicturesThatCannotBeLoadedGiveThePictureMessage) {
  // Returns the bytes of a valid GIF with every pixel at index 1 of a two-colour palette.
  auto gif = [](int w, int h) {
    testsupport::TempFolder tmp{"ovrelt-gif"};
    const fs::path f = tmp.path() / "p.gif";
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w) * h, 1);
    EXPECT_TRUE(render::WriteGif(f.string(), w, h, pixels, {{0, 0, 0}, {255, 255, 255}}, -1));
    std::ifstream in(f, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const std::string small = gif(8, 8);
  // Bytes 6 to 9 hold the screen's width and height, low byte first: 30000 is 0x7530, stored as
  // 0x30, 0x75.
  std::string huge = small;  // the logical screen claims 30000 x 30000
  huge[6] = static_cast<char>(30000 & 0xFF), huge[7] = static_cast<char>(30000 >> 8);
  huge[8] = huge[6], huge[9] = huge[7];
  // The header takes 13 bytes and two colours take 6, so the frame starts at byte 19. The offsets
  // below depend on this.
  ASSERT_EQ(small[13 + 6], '\x2C') << "the frame follows the colour table";
  std::string hugeFrame = small;  // the frame claims 30000 x 30000 on the 8 x 8 screen
  // Width and height lie 5 and 7 bytes into the frame's descriptor, after its marker, left and
  // top.
  hugeFrame[13 + 6 + 5] = huge[6], hugeFrame[13 + 6 + 6] = huge[7];
  hugeFrame[13 + 6 + 7] = huge[6], hugeFrame[13 + 6 + 8] = huge[7];
  // The last byte, the trailer, is dropped so that more frames can follow, and is put back after
  // the loop. The loop starts at 1 because one frame is already there.
  std::string frames = small.substr(0, small.size() - 1);  // 10,000 frames: the first one's image again and again
  const std::string frame = small.substr(13 + 6, small.size() - 1 - (13 + 6));
  for (int i = 1; i < 10000; ++i) frames += frame;
  frames += ';';
  const std::string png = "\x89PNG\r\n\x1a\n" + Junk(2000);

  struct Case {
    const char* name;
    std::string bytes;
    bool loads;
    std::uintmax_t length = 0;  // zeros after the bytes up to this length, left sparse
  };
  const Case cases[] = {
      {"PNG renamed .gif", png, false},
      {"truncated GIF", small.substr(0, small.size() / 2), false},
      {"0-byte GIF", "", false},
      {"GIF declaring 30000 x 30000 pixels", huge, false},
      {"GIF declaring a 30000 x 30000 frame on an 8 x 8 screen", hugeFrame, false},
      {"GIF of 10,000 frames", frames, true},
      {"GIF, zeros after it up to 64 MiB + 1", small, false, kMaxPictureFileBytes + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder area{"ovrelt-hostile"};
    Write(area.path() / "Standard" / "Bild.gif", c.bytes);
    // Must follow the write, since it extends the file already there. A length of 0 leaves the
    // file as written; the last case ends one byte over the picture limit.
    if (c.length) fs::resize_file(area.path() / "Standard" / "Bild.gif", c.length);
    sim::SimWorld world(area.path());
    world.pictures.SetDecoder(render::GifPictureDecoder());
    PicturePtr picture;
    const Measured m = Measure([&] { picture = LadeBild(world.module(), "Standard\\Bild.gif"); });
    EXPECT_EQ(picture != nullptr, c.loads);
    // A failed load shows exactly one message box, a successful one none.
    EXPECT_EQ(world.messageBoxes.shown().size(), c.loads ? 0u : 1u);
    Row(c.name, c.length ? c.length : c.bytes.size(), m, c.loads ? "loaded (first frame)" : "picture message");
  }
}

}  // namespace
}  // namespace ovrelt
