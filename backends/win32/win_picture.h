#pragma once
// Implements PictureLoader with the system's picture loading (GIF files into IPicture); the pictures are
// drawn by the panel with IPicture::Render.
#include <windows.h>
#include <ocidl.h>

#include <string>

#include "src/platform/ports/os.h"

namespace ovrelt::win {

class WinPicture : public Picture {
 public:
  // Takes over the reference; `fullName` is the file it was loaded from.
  WinPicture(IPicture *picture, std::string fullName);
  ~WinPicture() override;
  WinPicture(const WinPicture&) = delete;
  WinPicture& operator=(const WinPicture&) = delete;
  Long WidthPixels() const override;
  Long HeightPixels() const override;
  // Draws at its own size with its top left corner at (x, y), transparency kept.
  void Render(HDC dc, int x, int y) const;
  const std::string &fullName() const { return fullName_; }

 private:
  IPicture *picture_;
  std::string fullName_;
  Long widthPixels_, heightPixels_;
  OLE_XSIZE_HIMETRIC widthHimetric_ = 0;
  OLE_YSIZE_HIMETRIC heightHimetric_ = 0;
};

class WinPictureLoader : public PictureLoader {
 public:
  PicturePtr LoadPicture(const std::string& fullName) override;
};

}  // namespace ovrelt::win
