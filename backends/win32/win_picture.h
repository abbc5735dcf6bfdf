#pragma once
// Implements PictureLoader with the system's picture loading (GIF files into IPicture); the pictures are
// drawn by the panel with IPicture::Render.
#include <windows.h>
#include <ocidl.h>

#include "src/platform/ports/os.h"

namespace ovrelt::win {

class WinPicture : public Picture {
 public:
  explicit WinPicture(IPicture* picture);  // takes over the reference
  ~WinPicture() override;
  Long WidthPixels() const override;
  Long HeightPixels() const override;
  // Draws at its own size with its top left corner at (x, y), transparency kept.
  void Render(HDC dc, int x, int y) const;

 private:
  IPicture* picture_;
  Long widthPixels_, heightPixels_;
};

class WinPictureLoader : public PictureLoader {
 public:
  PicturePtr LoadPicture(const std::string& fullName) override;
};

}  // namespace ovrelt::win
