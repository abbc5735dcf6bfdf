// Implements no port: the panel drawn with cairo and pango, GIF pictures for the simulated world.
#include "backends/render/panel_renderer.h"

#include <cairo.h>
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

// A font class "LSU<n>" is the panel font at n points; anything else keeps the line's own size.
double PointsOf(const sim::SimTextLine& line) {
  if (line.fontClass.rfind("LSU", 0) == 0) {
    try {
      return std::stod(line.fontClass.substr(3));
    } catch (const std::exception&) {
    }
  }
  return line.font.size;
}

PangoFontDescription* PanelFont(double points, float twipsPerPixel, bool bold) {
  PangoFontDescription* desc = pango_font_description_from_string(kPanelFontFamilies);
  pango_font_description_set_weight(desc, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  // A point is 20 twips; the layout works in device pixels.
  pango_font_description_set_absolute_size(desc, points * 20.0 / twipsPerPixel * PANGO_SCALE);
  return desc;
}

// A text line's text laid out as the painter draws it, and where it starts inside the line.
struct LineLayout {
  LineLayout(cairo_t* cr, const sim::SimTextLine& line, float tpp) : layout(pango_cairo_create_layout(cr)) {
    PangoFontDescription* desc = PanelFont(PointsOf(line), tpp, line.font.bold == True);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    pango_layout_set_text(layout, line.text.c_str(), -1);
    pango_layout_get_pixel_size(layout, &width, &height);
    const double w = std::round(line.width / tpp);
    // Alignments 1 and 4 are right, 2 and 5 centred, the others left (3 to 5 are the mirrored ones).
    const int a = line.alignment;
    offset = kTextMargin;
    if (a == 1 || a == 4) offset = w - width - kTextMargin;
    if (a == 2 || a == 5) offset = (w - width) / 2;
  }
  ~LineLayout() { g_object_unref(layout); }
  LineLayout(const LineLayout&) = delete;
  LineLayout& operator=(const LineLayout&) = delete;

  static constexpr double kTextMargin = 2;  // pixels between the line's edge and its text
  PangoLayout* layout;
  int width = 0, height = 0;
  double offset = 0;
};

class Painter {
 public:
  Painter(cairo_t* cr, float tpp) : cr_(cr), tpp_(tpp) {}

  double Px(Single twips) const { return std::round(twips / tpp_); }

  void Fill(double x, double y, double w, double h, Long colour) {
    SetColour(cr_, colour);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_fill(cr_);
  }

  void Picture(const PicturePtr& picture, double x, double y) {
    auto* p = dynamic_cast<const sim::SimPicture*>(picture.get());
    if (!p || !p->argb || p->argb->empty() || p->width <= 0 || p->height <= 0) return;
    int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, p->width);
    if (stride != p->width * 4) return;
    cairo_surface_t* img = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(p->argb->data())), CAIRO_FORMAT_ARGB32, p->width,
        p->height, stride);
    cairo_set_source_surface(cr_, img, x, y);
    cairo_paint(cr_);
    cairo_surface_destroy(img);
  }

  void Text(const sim::SimTextLine& line, double x, double y) {
    double w = Px(line.width), h = Px(line.height);
    Fill(x, y, w, h, line.backColor);
    if (line.text.empty()) return;
    LineLayout text(cr_, line, tpp_);
    cairo_save(cr_);
    cairo_rectangle(cr_, x, y, w, h);
    cairo_clip(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_move_to(cr_, x + text.offset, y + (h - text.height) / 2);
    pango_cairo_show_layout(cr_, text.layout);
    cairo_restore(cr_);
  }

  void Key(const sim::SimKeyButton& key) {
    double x = Px(key.left), y = Px(key.top), w = Px(key.width), h = Px(key.height);
    const sim::KeyFace& face = key.drawn;
    bool down = face.unten == True;
    Fill(x, y, w, h, face.farbe);
    Long light = key.persisted.shadowColorTopLeft, dark = key.persisted.shadowColorBottomRight;
    if (down) std::swap(light, dark);
    const double b = 3;  // bevel in pixels
    SetColour(cr_, light);
    cairo_move_to(cr_, x, y + h);
    cairo_line_to(cr_, x, y);
    cairo_line_to(cr_, x + w, y);
    cairo_line_to(cr_, x + w - b, y + b);
    cairo_line_to(cr_, x + b, y + b);
    cairo_line_to(cr_, x + b, y + h - b);
    cairo_close_path(cr_);
    cairo_fill(cr_);
    SetColour(cr_, dark);
    cairo_move_to(cr_, x + w, y);
    cairo_line_to(cr_, x + w, y + h);
    cairo_line_to(cr_, x, y + h);
    cairo_line_to(cr_, x + b, y + h - b);
    cairo_line_to(cr_, x + w - b, y + h - b);
    cairo_line_to(cr_, x + w - b, y + b);
    cairo_close_path(cr_);
    cairo_fill(cr_);
    cairo_set_source_rgb(cr_, 0, 0, 0);
    cairo_set_line_width(cr_, 1);
    cairo_rectangle(cr_, x + 0.5, y + 0.5, w - 1, h - 1);
    cairo_stroke(cr_);
    if (face.bild) {
      double pw = face.bild->WidthPixels(), ph = face.bild->HeightPixels();
      double offset = down ? 2 : 0;  // a pressed key's face moves down and right
      Picture(face.bild, std::round(x + (w - pw) / 2 + offset), std::round(y + (h - ph) / 2 + offset));
    }
  }

  void Line(const sim::SimLine& line) {
    SetColour(cr_, line.borderColor);
    cairo_set_line_width(cr_, 1);
    cairo_move_to(cr_, Px(line.x1) + 0.5, Px(line.y1));
    cairo_line_to(cr_, Px(line.x2) + 0.5, Px(line.y2));
    cairo_stroke(cr_);
  }

 private:
  cairo_t* cr_;
  float tpp_;
};

}  // namespace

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

namespace {

// The panel drawn on a new surface; the caller destroys it.
cairo_surface_t* DrawPanel(sim::SimPanelFactory& panel, float tpp) {
  PanelSize size = PanelPixelSize(panel, tpp);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(1, size.width), std::max(1, size.height));
  cairo_t* cr = cairo_create(surface);
  Painter paint(cr, tpp);
  paint.Fill(0, 0, size.width, size.height, panel.surface().backColor);

  for (const std::string& name : panel.creationOrder()) {
    if (name == "SchrittOkKey" || name == "SchrittFunkKey") {
      auto& key = panel.key(name);
      if (key.visible == True) paint.Key(key);
    } else if (name == "SchrittTextPic" || name == "SchrittHandPic" || name == "MaschinenPic") {
      auto& box = panel.pictureBox(name);
      if (box.visible != True) continue;
      paint.Fill(paint.Px(box.left), paint.Px(box.top), paint.Px(box.width), paint.Px(box.height), box.backColor);
    } else if (name.rfind("SchrittText(", 0) == 0) {
      auto& line = panel.textLine(name[12] - '0');
      auto& box = panel.pictureBox("SchrittTextPic");
      if (line.visible == True && box.visible == True)
        paint.Text(line, paint.Px(box.left + line.left), paint.Px(box.top + line.top));
    } else if (name.rfind("SchrittHandSym(", 0) == 0 || name == "MaschinenSym") {
      auto& image = panel.image(name);
      auto& box = panel.pictureBox(name == "MaschinenSym" ? "MaschinenPic" : "SchrittHandPic");
      if (image.visible == True && box.visible == True && image.picture)
        paint.Picture(image.picture, paint.Px(box.left + image.left), paint.Px(box.top + image.top));
    } else if (name == "Line1" || name == "Line2") {
      auto& line = panel.line(name);
      if (line.visible == True) paint.Line(line);
    }
  }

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

LineCut TextLineCut(const sim::SimTextLine& line, float tpp) {
  LineCut cut;
  cut.shownBytes = line.text.size();
  if (line.text.empty() || tpp <= 0) return cut;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  {
    LineLayout text(cr, line, tpp);
    const double w = std::round(line.width / tpp);
    if (text.offset < 0 || text.offset + text.width > w) {
      cut.cut = true;
      // The character under the clip's right edge is the first one that does not show whole.
      int index = 0, trailing = 0;
      pango_layout_xy_to_index(text.layout, static_cast<int>((w - text.offset) * PANGO_SCALE), 0, &index, &trailing);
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
      layout = pango_cairo_create_layout(cr);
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
