// Implements no port: the panel's display list executed with cairo and pango, GIF pictures for the
// simulated world.
#include "backends/render/panel_renderer.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "backends/panel/panel_painter.h"
#include "backends/render/gif_image.h"

namespace ovrelt::render {
namespace {

struct Rgb {
  double r, g, b;
};

// Colours are blue-green-red with red in the low byte.
Rgb FromColour(Long c) {
  return Rgb{(c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0};
}

void SetColour(cairo_t* cr, Long c) {
  Rgb rgb = FromColour(c);
  cairo_set_source_rgb(cr, rgb.r, rgb.g, rgb.b);
}

// Set once at start-up, before any text is drawn or measured.
std::string& PanelFamilies() {
  static std::string families = kPanelFontFamilies;
  return families;
}

PangoFontDescription* PanelFont(double points, float twipsPerPixel, bool bold) {
  PangoFontDescription* desc = pango_font_description_from_string(PanelFamilies().c_str());
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // A point is 20 twips; the layout works in device pixels. The control's font is made in whole pixels
  // (its height is an integer), so its text is measured and drawn at the rounded size.
  double pixels = points * 20.0 / twipsPerPixel;
  if (std::isfinite(pixels)) pixels = std::round(pixels);
  pango_font_description_set_absolute_size(desc, pixels * PANGO_SCALE);
  return desc;
}

// The control draws and measures its text with GDI, which places one glyph per character at its own
// advance: no ligatures (pango would draw "fi" as one glyph) and no kerning.
constexpr const char* kGdiShaping = "liga=0, clig=0, kern=0";

PangoLayout* PanelLayout(cairo_t* cr) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_font_features_new(kGdiShaping));
  pango_layout_set_attributes(layout, attributes);
  pango_attr_list_unref(attributes);
  return layout;
}

// A text run laid out in the panel font, and where it starts.
struct RunLayout {
  RunLayout(cairo_t* cr, const panel::Text& run, float tpp) : layout(PanelLayout(cr)) {
    PangoFontDescription* desc = PanelFont(run.font.points, tpp, run.font.bold == True);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, run.text.c_str(), -1);
    pango_layout_get_pixel_size(layout, &width, &height);
    origin = panel::TextOrigin(run, width, height);
  }
  ~RunLayout() { g_object_unref(layout); }
  RunLayout(const RunLayout&) = delete;
  RunLayout& operator=(const RunLayout&) = delete;

  PangoLayout* layout;
  int width = 0, height = 0;
  panel::Point origin{0, 0};
};

// Executes a display list; it decides nothing of the panel's looks.
class Canvas {
 public:
  Canvas(cairo_t* cr, float tpp) : cr_(cr), tpp_(tpp) {}

  void Draw(const panel::DisplayList& list) {
    for (const panel::Item& item : list.items) {
      cairo_save(cr_);
      if (item.clip) {
        cairo_rectangle(cr_, item.clip->x, item.clip->y, item.clip->w, item.clip->h);
        cairo_clip(cr_);
      }
      std::visit([this](const auto& op) { Do(op); }, item.op);
      cairo_restore(cr_);
    }
  }

 private:
  void Rectangle(const panel::Rect& r, Long colour) {
    SetColour(cr_, colour);
    cairo_rectangle(cr_, r.x, r.y, r.w, r.h);
    cairo_fill(cr_);
  }

  void Do(const panel::Fill& f) { Rectangle(f.rect, f.colour); }

  void Do(const panel::Bevel& b) {
    const double x = b.rect.x, y = b.rect.y, w = b.rect.w, h = b.rect.h, s = b.size;
    // Whole pixels on the corners' diagonals too, as a system's polygon fill sets them.
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    SetColour(cr_, b.light);
    cairo_move_to(cr_, x, y + h);
    cairo_line_to(cr_, x, y);
    cairo_line_to(cr_, x + w, y);
    cairo_line_to(cr_, x + w - s, y + s);
    cairo_line_to(cr_, x + s, y + s);
    cairo_line_to(cr_, x + s, y + h - s);
    cairo_close_path(cr_);
    cairo_fill(cr_);
    SetColour(cr_, b.dark);
    cairo_move_to(cr_, x + w, y);
    cairo_line_to(cr_, x + w, y + h);
    cairo_line_to(cr_, x, y + h);
    cairo_line_to(cr_, x + s, y + h - s);
    cairo_line_to(cr_, x + w - s, y + h - s);
    cairo_line_to(cr_, x + w - s, y + s);
    cairo_close_path(cr_);
    cairo_fill(cr_);
  }

  void Do(const panel::Frame& f) {
    const panel::Rect& r = f.rect;
    if (r.empty()) return;
    Rectangle({r.x, r.y, r.w, 1}, f.colour);
    Rectangle({r.x, r.y + r.h - 1, r.w, 1}, f.colour);
    Rectangle({r.x, r.y, 1, r.h}, f.colour);
    Rectangle({r.x + r.w - 1, r.y, 1, r.h}, f.colour);
  }

  void Do(const panel::Line& l) {
    // Whole pixels, the end point left out, as the line's definition says.
    if (l.x1 == l.x2) return Rectangle({l.x1, std::min(l.y1, l.y2 + 1), 1, std::abs(l.y2 - l.y1)}, l.colour);
    if (l.y1 == l.y2) return Rectangle({std::min(l.x1, l.x2 + 1), l.y1, std::abs(l.x2 - l.x1), 1}, l.colour);
    SetColour(cr_, l.colour);
    cairo_set_line_width(cr_, 1);
    cairo_move_to(cr_, l.x1 + 0.5, l.y1 + 0.5);
    cairo_line_to(cr_, l.x2 + 0.5, l.y2 + 0.5);
    cairo_stroke(cr_);
  }

  void Do(const panel::Image& i) {
    auto* p = dynamic_cast<const sim::SimPicture*>(i.picture.get());
    if (!p || !p->argb || p->argb->empty() || p->width <= 0 || p->height <= 0) return;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, p->width);
    if (stride != p->width * 4) return;
    cairo_surface_t* img = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(p->argb->data())), CAIRO_FORMAT_ARGB32, p->width,
        p->height, stride);
    cairo_set_source_surface(cr_, img, i.x, i.y);
    // A picture's own pixels at any scale (a PDF page): a viewer smoothing it would blur its edges.
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    cairo_paint(cr_);
    cairo_surface_destroy(img);
  }

  void Do(const panel::Dither& d) {
    if (d.rect.empty()) return;
    // A 2 × 2 mask whose pixels with x + y odd are opaque, repeated from the panel's origin.
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, 2, 2);
    cairo_surface_flush(mask);
    unsigned char* bits = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 2; ++x) bits[y * stride + x] = (x + y) % 2 ? 0xFF : 0;
    cairo_surface_mark_dirty(mask);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(mask);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr_, d.rect.x, d.rect.y, d.rect.w, d.rect.h);
    cairo_clip(cr_);
    SetColour(cr_, d.colour);
    cairo_mask(cr_, pattern);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(mask);
  }

  void Do(const panel::Text& t) {
    if (t.text.empty()) return;
    RunLayout text(cr_, t, tpp_);
    SetColour(cr_, t.colour);
    cairo_move_to(cr_, text.origin.x, text.origin.y);
    pango_cairo_show_layout(cr_, text.layout);
  }

  cairo_t* cr_;
  float tpp_;
};

}  // namespace

bool UsePanelFontFile(const std::string& path, std::string* error) {
  const auto* file = reinterpret_cast<const FcChar8*>(path.c_str());
  int faces = 0;
  FcPattern* face = FcFreeTypeQuery(file, 0, nullptr, &faces);
  FcChar8* family = nullptr;
  if (!face || FcPatternGetString(face, FC_FAMILY, 0, &family) != FcResultMatch || !family) {
    if (face) FcPatternDestroy(face);
    if (error) *error = "cannot read " + path + " as a font";
    return false;
  }
  const std::string name = reinterpret_cast<const char*>(family);
  FcPatternDestroy(face);
  if (!FcConfigAppFontAddFile(FcConfigGetCurrent(), file)) {
    if (error) *error = "fontconfig cannot use the font " + path;
    return false;
  }
  PanelFamilies() = name + ", " + kPanelFontFamilies;
  return true;
}

PanelSize PanelPixelSize(sim::SimPanelFactory& panel, float tpp) {
  double right = 0, bottom = 0;
  for (const char* name : {"SchrittOkKey", "SchrittFunkKey"}) {
    auto& k = panel.key(name);
    right = std::max<double>(right, k.left + k.width);
  }
  for (const char* name : {"MaschinenPic", "SchrittHandPic", "SchrittTextPic"}) {
    auto& b = panel.pictureBox(name);
    right = std::max<double>(right, b.left + b.width);
    bottom = std::max<double>(bottom, b.top + b.height);
  }
  // The designed panel leaves six pixels right of the OK key.
  return PanelSize{static_cast<int>(std::round(right / tpp)) + 6, static_cast<int>(std::round(bottom / tpp))};
}

panel::DisplayList PanelDisplayList(sim::SimPanelFactory& panel, float tpp) {
  const PanelSize size = PanelPixelSize(panel, tpp);
  return panel::PaintPanel(panel.parts(), panel.surface(), tpp, size.width, size.height);
}

void DrawDisplayList(cairo_t* cr, const panel::DisplayList& list, float tpp) {
  cairo_save(cr);
  Canvas(cr, tpp).Draw(list);
  cairo_restore(cr);
}

namespace {

// The panel drawn on a new surface; the caller destroys it.
cairo_surface_t* DrawPanel(sim::SimPanelFactory& panel, float tpp) {
  const panel::DisplayList list = PanelDisplayList(panel, tpp);
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, list.width), std::max(1, list.height));
  cairo_t* cr = cairo_create(surface);
  Canvas(cr, tpp).Draw(list);
  cairo_destroy(cr);
  return surface;
}

cairo_status_t AppendPng(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

bool RenderPanelPng(sim::SimPanelFactory& panel, float tpp, const std::string& pngPath, std::string* error) {
  if (tpp <= 0) {
    if (error) *error = "twips per pixel must be positive";
    return false;
  }
  cairo_surface_t* surface = DrawPanel(panel, tpp);
  cairo_status_t status = cairo_surface_write_to_png(surface, pngPath.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("cannot write ") + pngPath + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

bool RenderPanelPngData(sim::SimPanelFactory& panel, float tpp, std::string* png, std::string* error) {
  if (tpp <= 0) {
    if (error) *error = "twips per pixel must be positive";
    return false;
  }
  png->clear();
  cairo_surface_t* surface = DrawPanel(panel, tpp);
  cairo_status_t status = cairo_surface_write_to_png_stream(surface, AppendPng, png);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = std::string("cannot encode the panel as PNG: ") + cairo_status_to_string(status);
    return false;
  }
  return true;
}

LineCut TextLineCut(const sim::SimParts::TextLine& line, float tpp) {
  LineCut cut;
  cut.shownBytes = line.text.size();
  if (line.text.empty() || tpp <= 0) return cut;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  {
    // The line's box at the panel's origin: where it lies does not change what of it shows.
    const int w = static_cast<int>(std::lround(line.width / tpp)), h = static_cast<int>(std::lround(line.height / tpp));
    RunLayout text(cr, panel::TextRunOf(line, panel::Rect{0, 0, w, h}), tpp);
    if (text.origin.x < 0 || text.origin.x + text.width > w) {
      cut.cut = true;
      // The character under the clip's right edge is the first one that does not show whole.
      int index = 0, trailing = 0;
      pango_layout_xy_to_index(text.layout, (w - text.origin.x) * PANGO_SCALE, 0, &index, &trailing);
      cut.shownBytes = std::min<std::size_t>(static_cast<std::size_t>(std::max(0, index)), line.text.size());
    }
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return cut;
}

namespace {

// What makes a file the same file as when it was decoded.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t modified = 0, changed = 0;  // nanoseconds
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  auto ns = [](const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
  return FileIdentity{st.st_dev, st.st_ino, st.st_size, ns(st.st_mtim), ns(st.st_ctim)};
}

// How long before it was read a file must have been changed last to be kept.
constexpr std::int64_t kSettledNs = 2'000'000'000;
// Decoded pictures the cache may hold; beyond it starts afresh. A line's file area has a few dozen small ones.
constexpr std::size_t kCachedPixels = 8u << 20;
// Measured texts the cache may hold, in bytes of text; beyond it starts afresh.
constexpr std::size_t kCachedTextBytes = 4u << 20;

}  // namespace

sim::PictureDecoder GifPictureDecoder() {
  // A step change loads its pictures again, and over a long run their decoding was most of the time spent:
  // a file that is still the same (device, inode, size, modification and change time) is decoded once.
  // Only a regular file is looked up, so what the decoder refuses is refused again.
  struct Cached {
    FileIdentity identity;
    int width = 0, height = 0;
    std::shared_ptr<const std::vector<std::uint32_t>> argb;
  };
  struct Cache {
    std::mutex mutex;
    std::map<std::string, Cached> pictures;
    std::size_t pixels = 0;
  };
  auto cache = std::make_shared<Cache>();
  return [cache](const std::string& fullName) -> std::optional<sim::SimPicture> {
    const std::optional<FileIdentity> before = IdentityOf(fullName);
    if (before) {
      std::lock_guard<std::mutex> lock(cache->mutex);
      auto it = cache->pictures.find(fullName);
      if (it != cache->pictures.end() && it->second.identity == *before) {
        sim::SimPicture picture(fullName, it->second.width, it->second.height);
        picture.argb = it->second.argb;
        return picture;
      }
    }
    std::optional<RgbaImage> image = DecodeGifFile(fullName);
    if (!image) return std::nullopt;
    sim::SimPicture picture(fullName, image->width, image->height);
    auto argb = std::make_shared<const std::vector<std::uint32_t>>(std::move(image->argb));
    picture.argb = argb;
    // Kept only when the file did not change while it was read, nor shortly before: a file system's clock may
    // be too coarse to tell two quick changes apart, and a change must show at the next load.
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    if (before && now - std::max(before->modified, before->changed) >= kSettledNs &&
        IdentityOf(fullName) == before && argb->size() <= kCachedPixels) {
      std::lock_guard<std::mutex> lock(cache->mutex);
      if (cache->pixels + argb->size() > kCachedPixels) {
        cache->pictures.clear();
        cache->pixels = 0;
      }
      Cached& slot = cache->pictures[fullName];
      if (slot.argb) cache->pixels -= slot.argb->size();
      slot = {*before, picture.width, picture.height, argb};
      cache->pixels += argb->size();
    }
    return picture;
  };
}

sim::TextMeasure PangoTextMeasure() {
  // One layout for all measurements: the font map and context are costly to make. A width once measured is
  // kept: the step text's fitting measures the same lines again at every step change.
  struct Measurer {
    Measurer() {
      surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
      cr = cairo_create(surface);
      layout = PanelLayout(cr);
    }
    ~Measurer() {
      g_object_unref(layout);
      cairo_destroy(cr);
      cairo_surface_destroy(surface);
    }
    cairo_surface_t* surface;
    cairo_t* cr;
    PangoLayout* layout;
    std::mutex mutex;
    std::map<std::tuple<Single, bool, Single, std::string>, Single> widths;
    std::size_t textBytes = 0;
  };
  auto m = std::make_shared<Measurer>();
  return [m](const std::string& text, const FontObject& font, Single tpp) -> Single {
    auto& f = const_cast<FontObject&>(font);
    const Single size = f.Size();
    const bool bold = f.Bold() == True;
    std::lock_guard<std::mutex> lock(m->mutex);
    // Not a key of an ordered map: a size that is not a number.
    const bool keep = std::isfinite(size) && std::isfinite(tpp) && text.size() <= kCachedTextBytes;
    auto key = std::make_tuple(size, bold, tpp, keep ? text : std::string());
    if (auto it = keep ? m->widths.find(key) : m->widths.end(); it != m->widths.end()) return it->second;
    PangoFontDescription* desc = PanelFont(size, tpp, bold);
    pango_layout_set_font_description(m->layout, desc);
    pango_layout_set_text(m->layout, text.c_str(), -1);
    int w = 0, h = 0;
    pango_layout_get_pixel_size(m->layout, &w, &h);
    pango_font_description_free(desc);
    const Single width = static_cast<Single>(w) * tpp;
    if (keep) {
      if (m->textBytes + text.size() > kCachedTextBytes) {
        m->widths.clear();
        m->textBytes = 0;
      }
      m->widths.emplace(std::move(key), width);
      m->textBytes += text.size();
    }
    return width;
  };
}

}  // namespace ovrelt::render
