/*
 * Lists the pictures with their names, sizes and drawing functions, and turns one entry into a GIF
 * on disk. An entry carries both its design size and its pixel size; writing scales the cairo
 * context from one to the other, runs the drawing, reduces the result to palette indexes and hands
 * them to the GIF writer. Nothing is drawn while the list is built. Failures come back as false
 * with a message.
 */
#include "tools/pictures/picture_set.h"

#include <cmath>
#include <memory>
#include <system_error>

#include "backends/render/gif_writer.h"
#include "tools/pictures/palette.h"
#include "tools/pictures/pictograms.h"

namespace ovrelt::pictures {
namespace {

// Resolution 0 means the picture does not depend on the screen width and keeps its design size in
// pixels.
Picture Make(std::string name, int design_w, int design_h, int resolution, std::function<void(cairo_t*)> draw) {
  Picture p;
  p.name = std::move(name);
  p.design_width = design_w;
  p.design_height = design_h;
  p.width = resolution == 0 ? design_w : ScaledSize(design_w, resolution);
  p.height = resolution == 0 ? design_h : ScaledSize(design_h, resolution);
  p.draw = std::move(draw);
  return p;
}

// These deleters let unique_ptr release the cairo objects on the error returns too.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

}  // namespace

int ScaledSize(int design, int resolution) {
  // At 800 a size of 56 becomes 35 and 24 becomes 15; at 1024, 64 gives 51.2 and so 51. A size of
  // 10 at 800 would round to 6 and be raised to 8.
  const int scaled = static_cast<int>(std::lround(static_cast<double>(design) * resolution / kDesignWidth));
  return scaled < 8 ? 8 : scaled;
}

std::vector<Picture> PictureSet() {
  std::vector<Picture> set;
  // Draws nothing on a new, fully transparent surface, so each pixel stays kClear.
  set.push_back(Make("Standard\\Empty.gif", 64, 64, 0, [](cairo_t*) {}));
  const struct {
    const char* kind;
    int size;
    void (*draw)(cairo_t*);
  } steps[] = {
      {"Hand", 56, DrawHand},   {"HandS", 56, DrawHandS}, {"View", 56, DrawEye},     {"Reset", 56, DrawReset},
      {"Start", 56, DrawStart}, {"Plus", 24, DrawPlus},   {"Prog", 64, DrawProgram},
  };
  const struct {
    const char* name;
    void (*draw)(cairo_t*);
  } symbols[] = {{"Glue", DrawGlue}, {"Remote", DrawRemote}, {"Screen", DrawScreen}};
  // Each width adds one OK, seven step, three machine and three symbol pictures: 43 with the empty
  // one.
  for (const int r : kResolutions) {
    const std::string suffix = "_" + std::to_string(r) + ".gif";
    set.push_back(Make("Standard\\OK" + suffix, 64, 64, r, DrawOk));
    for (const auto& s : steps)
      set.push_back(Make(std::string("Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_") + s.kind + suffix, s.size,
                         s.size, r, s.draw));
    // The lambda owns a copy of the name, since it runs long after this loop.
    for (const char* machine : {"M1", "M2", "M3"})
      set.push_back(Make(std::string("Standard\\MachineSymbol_") + machine + suffix, 96, 80, r,
                         [name = std::string(machine)](cairo_t* cr) { DrawMachine(cr, name); }));
    for (const auto& s : symbols) set.push_back(Make(std::string("Symbols\\") + s.name + suffix, 64, 64, r, s.draw));
  }
  return set;
}

// Splitting by hand makes folders on systems where a backslash is an ordinary character:
// "Standard\OK_800.gif" becomes Standard, then OK_800.gif.
std::filesystem::path DiskPath(const std::filesystem::path& root, const std::string& name) {
  std::filesystem::path path = root;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find('\\', start);
    path /= name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end == std::string::npos) return path;
    start = end + 1;
  }
}

bool WritePicture(const Picture& picture, const std::filesystem::path& root, std::string* error) {
  const std::filesystem::path path = DiskPath(root, picture.name);
  std::error_code ec;
  // Folders that already exist are not an error, so a second run overwrites in place.
  std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    if (error != nullptr) *error = "cannot create " + path.parent_path().string() + ": " + ec.message();
    return false;
  }
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    if (error != nullptr) *error = "cannot create a drawing surface";
    return false;
  }
  {
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    // Width and height are rounded separately, so each axis has its own factor: 96 x 80 at 1024 is
    // 77 x 64, scaled by 0.802 and 0.8.
    cairo_scale(cr.get(), static_cast<double>(picture.width) / picture.design_width,
                static_cast<double>(picture.height) / picture.design_height);
    picture.draw(cr.get());
  }
  // The context was released at the end of the block above, so drawing is over before the pixels
  // are read.
  const auto indexes = Quantise(surface.get());
  std::string reason;
  if (!render::WriteGif(path.string(), picture.width, picture.height, indexes, Palette(), kClear, &reason)) {
    if (error != nullptr) *error = path.string() + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace ovrelt::pictures
