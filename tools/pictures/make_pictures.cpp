// make-pictures OUTDIR: writes the example line's pictures as GIF files under OUTDIR.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/pictures/picture_set.h"

namespace {

constexpr const char* kUsage =
    "usage: make-pictures OUTDIR\n"
    "Draws the example line's pictures and writes them as GIF files under OUTDIR, creating folders:\n"
    "  Standard/Empty.gif\n"
    "  Standard/OK_R.gif, Standard/MachineSymbol_{M1,M2,M3}_R.gif\n"
    "  Standard/OvreltSchrittleiste/OvreltSchrittleiste_{Hand,HandS,View,Reset,Start,Plus,Prog}_R.gif\n"
    "  Symbols/{Glue,Remote,Screen}_R.gif\n"
    "for R = 800, 1024, 1280 (screen widths; sizes scale from 1280). Existing files are overwritten.\n"
    "Prints each file written. The output is the same, byte for byte, on every run.\n"
    "Exit status: 0 all written, 1 a file could not be written, 2 bad arguments.\n";

}  // namespace

// Writes the set in its fixed order and stops at the first failure; pictures written before it
// stay on disk. Help goes to stdout with status 0, wrong arguments print the same text to stderr
// with status 2.
int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // An empty argument or an unknown option is refused instead of becoming a folder name; a lone
  // "-" passes and is taken as a folder.
  if (argc != 2 || argv[1][0] == '\0' || (argv[1][0] == '-' && argv[1][1] != '\0')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const auto& picture : ovrelt::pictures::PictureSet()) {
    std::string error;
    if (!ovrelt::pictures::WritePicture(picture, root, &error)) {
      std::fprintf(stderr, "make-pictures: %s\n", error.c_str());
      return 1;
    }
    // Printed only after the write succeeded, so stdout lists finished files and errors stay on
    // stderr.
    std::printf("%s\n", ovrelt::pictures::DiskPath(root, picture.name).string().c_str());
  }
  return 0;
}
