// Implements no port: the panel's one painter, from the parts' model to a display list.
#include "backends/panel/panel_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ovrelt::panel {

Rect Intersect(const Rect& a, const Rect& b) {
  const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return Rect{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

TextFont FontOf(const FontModel& font) { return TextFont{font.name, font.size, font.bold, font.weight, font.charset}; }

TextAlign AlignmentOf(Integer alignment) {
  if (alignment == 1 || alignment == 4) return TextAlign::Right;
  if (alignment == 2 || alignment == 5) return TextAlign::Centre;
  return TextAlign::Left;
}

Text TextRunOf(const TextLineModel& line, const Rect& box) {
  return Text{line.text, FontOf(line.font), kTextColour, box, AlignmentOf(line.alignment)};
}

Point TextOrigin(const Text& run, int textWidth, int textHeight) {
  int x = run.box.x + kTextMargin;
  if (run.align == TextAlign::Right) x = run.box.x + run.box.w - textWidth - kTextMargin;
  if (run.align == TextAlign::Centre) x = run.box.x + (run.box.w - textWidth) / 2;
  return Point{x, run.box.y + (run.box.h - textHeight) / 2};
}

namespace {

class Painter {
 public:
  Painter(Single tpp, int width, int height) : tpp_(tpp) {
    list_.width = width;
    list_.height = height;
  }

  int Px(Single twips) const { return static_cast<int>(std::lround(twips / tpp_)); }

  // A part's rectangle in panel pixels, and the clip its container gives it; nothing when the container is
  // hidden. A container's own container is not looked at: containers lie on the panel.
  struct Place {
    Rect rect;
    std::optional<Rect> clip;
  };
  std::optional<Place> PlaceOf(const PartState& part) const {
    Single ox = 0, oy = 0;
    std::optional<Rect> clip;
    if (part.container) {
      auto* box = dynamic_cast<const PartState*>(part.container);
      if (!box || box->visible != True) return std::nullopt;
      ox = box->left, oy = box->top;
      clip = Rect{Px(box->left), Px(box->top), Px(box->width), Px(box->height)};
    }
    return Place{Rect{Px(ox + part.left), Px(oy + part.top), Px(part.width), Px(part.height)}, clip};
  }

  void Add(Op op, std::optional<Rect> clip = std::nullopt) {
    if (clip && clip->empty()) return;
    list_.items.push_back(Item{std::move(op), clip});
  }

  void Box(const PictureBoxModel& box) {
    if (auto at = PlaceOf(box)) Add(Fill{at->rect, box.backColor}, at->clip);
  }

  void TextLine(const TextLineModel& line) {
    auto at = PlaceOf(line);
    if (!at) return;
    Add(Fill{at->rect, line.backColor}, at->clip);
    if (line.text.empty()) return;
    Add(TextRunOf(line, at->rect), at->clip ? Intersect(*at->clip, at->rect) : at->rect);
  }

  void Picture(const ImageModel& image) {
    if (!image.picture) return;
    if (auto at = PlaceOf(image)) Add(Image{image.picture, at->rect.x, at->rect.y}, at->clip);
  }

  void Separator(const LineModel& line) {
    auto at = PlaceOf(line);
    if (!at) return;
    const int ox = at->rect.x - Px(line.left), oy = at->rect.y - Px(line.top);
    Add(Line{ox + Px(line.x1), oy + Px(line.y1), ox + Px(line.x2), oy + Px(line.y2), line.borderColor}, at->clip);
  }

  // Up or latched down, ready or not, with a picture or blank.
  void Key(const KeyButtonModel& key) {
    auto at = PlaceOf(key);
    if (!at) return;
    const Rect r = at->rect;
    const KeyFace& face = key.drawn;
    const bool down = face.unten == True;
    // The second face colour is the latched-down one, as the key stores it ("backcolortasteunten").
    const Long faceColour = down ? face.farbe2 : face.farbe;
    Long light = key.persisted.shadowColorTopLeft, dark = key.persisted.shadowColorBottomRight;
    if (down) std::swap(light, dark);
    Add(Fill{r, faceColour}, at->clip);
    Add(Bevel{r, kKeyBevel, light, dark}, at->clip);
    Add(Frame{r, kKeyFrameColour}, at->clip);
    const Rect inner{r.x + kKeyBevel, r.y + kKeyBevel, r.w - 2 * kKeyBevel, r.h - 2 * kKeyBevel};
    const Rect innerClip = at->clip ? Intersect(*at->clip, inner) : inner;
    if (face.bild) {
      const int pw = face.bild->WidthPixels(), ph = face.bild->HeightPixels();
      const int offset = down ? kKeyDownOffset : 0;
      Add(Image{face.bild, static_cast<int>(std::lround(r.x + (r.w - pw) / 2.0 + offset)),
                static_cast<int>(std::lround(r.y + (r.h - ph) / 2.0 + offset))},
          innerClip);
    }
    // Not ready or not enabled: every other pixel of the face goes back to the face colour, picture or not.
    if (face.bereit != True || face.freigabe != True) Add(Dither{inner, faceColour}, innerClip);
  }

  DisplayList Done() { return std::move(list_); }
  DisplayList list_;

 private:
  Single tpp_;
};

}  // namespace

DisplayList PaintPanel(const PanelParts& parts, const SurfaceModel& surface, Single twipsPerPixel, int width,
                       int height) {
  Painter paint(twipsPerPixel, width, height);
  if (!(twipsPerPixel > 0) || width <= 0 || height <= 0) return paint.Done();
  paint.Add(Fill{Rect{0, 0, width, height}, surface.backColor});
  for (Port* port : parts.inOrder()) {
    auto* part = dynamic_cast<const PartState*>(port);
    if (!part || part->visible != True) continue;
    // The step display hides the panel by hiding what lies on it.
    if (!part->container) paint.list_.shown = true;
    if (auto* key = dynamic_cast<const KeyButtonModel*>(part))
      paint.Key(*key);
    else if (auto* box = dynamic_cast<const PictureBoxModel*>(part))
      paint.Box(*box);
    else if (auto* line = dynamic_cast<const TextLineModel*>(part))
      paint.TextLine(*line);
    else if (auto* image = dynamic_cast<const ImageModel*>(part))
      paint.Picture(*image);
    else if (auto* separator = dynamic_cast<const LineModel*>(part))
      paint.Separator(*separator);
  }
  return paint.Done();
}

}  // namespace ovrelt::panel
