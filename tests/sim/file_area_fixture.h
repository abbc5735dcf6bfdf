#pragma once
// A tiny file area in a temporary folder: pictures, texts, definitions and scenarios written by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "backends/render/gif_writer.h"
#include "tests/support/temp_folder.h"

namespace ovrelt::simtool::testing {

namespace fs = std::filesystem;

using testsupport::TempFolder;

inline fs::path Under(const fs::path& root, std::string relativeName) {
  for (auto& c : relativeName)
    if (c == '\\') c = '/';
  return root / relativeName;
}

inline void WriteFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

inline std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A small two-colour GIF under the control's name for it ("Standard\\OK_1280.gif").
inline void WritePicture(const fs::path& area, const std::string& relativeName, int w = 6, int h = 4) {
  fs::path file = Under(area, relativeName);
  fs::create_directories(file.parent_path());
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 2);
  std::string error;
  ASSERT_TRUE(render::WriteGif(file.string(), w, h, pixels, {{0, 0, 0}, {255, 255, 255}}, -1, &error)) << error;
}

// Every picture the panel can ask for at the three widths, for these machines and configured symbols.
inline void WriteAllPictures(const fs::path& area, const std::vector<std::string>& designations,
                             const std::vector<std::string>& symbolNames = {}) {
  WritePicture(area, "Standard\\Empty.gif");
  for (const char* r : {"800", "1024", "1280"}) {
    const std::string res = r;
    WritePicture(area, "Standard\\OK_" + res + ".gif");
    for (const char* kind : {"Hand", "HandS", "View", "Reset", "Start", "Plus", "Prog"})
      WritePicture(area,
                   "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_" + std::string(kind) + "_" + res + ".gif");
    for (const auto& d : designations) WritePicture(area, "Standard\\MachineSymbol_" + d + "_" + res + ".gif");
    for (const auto& s : symbolNames) WritePicture(area, s + "_" + res + ".gif");
  }
}

// The same pictures, each the size the example line's has at that width, so that each fits its slot.
inline void WriteFittingPictures(const fs::path& area, const std::vector<std::string>& designations,
                                 const std::vector<std::string>& symbolNames = {}) {
  WritePicture(area, "Standard\\Empty.gif");
  for (const int r : {800, 1024, 1280}) {
    const std::string res = std::to_string(r);
    auto scaled = [r](int designed) { return static_cast<int>((designed * r + 640) / 1280); };
    WritePicture(area, "Standard\\OK_" + res + ".gif", scaled(64), scaled(64));
    for (const char* kind : {"Hand", "HandS", "View", "Reset", "Start", "Plus", "Prog"}) {
      const int size = scaled(std::string(kind) == "Plus" ? 24 : std::string(kind) == "Prog" ? 64 : 56);
      WritePicture(area, "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_" + std::string(kind) + "_" + res + ".gif",
                   size, size);
    }
    for (const auto& d : designations)
      WritePicture(area, "Standard\\MachineSymbol_" + d + "_" + res + ".gif", scaled(96), scaled(80));
    for (const auto& s : symbolNames) WritePicture(area, s + "_" + res + ".gif", scaled(64), scaled(64));
  }
}

}  // namespace ovrelt::simtool::testing
