// Window capture (see screen_capture.h).
#include "tools/hosting/screen_capture.h"

#include <fstream>

namespace ovrelt::wintest {

// Blits the client area into a memory bitmap whose bits can be read directly, then copies them
// into the vector. An empty client area returns early with no pixels, before any GDI object exists
// that would need releasing.
Capture CaptureWindow(HWND window) {
  Capture c;
  RECT r{};
  GetClientRect(window, &r);
  c.width = r.right;
  c.height = r.bottom;
  if (c.width <= 0 || c.height <= 0) return c;
  HDC wdc = GetDC(window);
  HDC mem = CreateCompatibleDC(wdc);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = c.width;
  // A negative height makes the bitmap top-down, so row 0 is the top row, as At() expects; 32-bit
  // rows need no padding either.
  bi.bmiHeader.biHeight = -c.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(wdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, dib);
  BitBlt(mem, 0, 0, c.width, c.height, wdc, 0, 0, SRCCOPY);
  // GDI may batch drawing calls, so the blit has to be finished before the bits are read through
  // the pointer.
  GdiFlush();
  c.pixels.assign(static_cast<const std::uint32_t*>(bits),
                  static_cast<const std::uint32_t*>(bits) + static_cast<size_t>(c.width) * c.height);
  // The top byte of a 32-bit BI_RGB pixel carries no colour; clearing it lets whole pixels be
  // compared.
  for (auto& p : c.pixels) p &= 0x00FFFFFF;
  // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back first.
  SelectObject(mem, old);
  DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(window, wdc);
  return c;
}

bool Capture::SaveBmp(const std::string& path) const {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof(ih);
  ih.biWidth = width;
  ih.biHeight = -height;
  ih.biPlanes = 1;
  ih.biBitCount = 32;
  ih.biCompression = BI_RGB;
  const DWORD bytes = static_cast<DWORD>(pixels.size() * 4);
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  // A 100 x 50 capture has 20000 pixel bytes after 14 + 40 header bytes, so the size is 20054.
  fh.bfSize = fh.bfOffBits + bytes;
  out.write(reinterpret_cast<const char*>(&fh), sizeof(fh));
  out.write(reinterpret_cast<const char*>(&ih), sizeof(ih));
  out.write(reinterpret_cast<const char*>(pixels.data()), bytes);
  return static_cast<bool>(out);
}

}  // namespace ovrelt::wintest
