#pragma once
// Implements the panel's property-holding parts of ui.h once for every world: picture boxes, text lines,
// images, lines, key buttons with their face, the timer's enable and interval, the control's own surface.
// A world derives from them only to add its hooks: what an access may cost (a scripted failure), what a
// write makes it do (count it, repaint), and how its timer and its text measurement work.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/platform/panel_design.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::panel {

// What a part tells its world. `member` is the port member's name ("Left", "BackColor", "Font.Size").
class Hooked {
 public:
  virtual ~Hooked() = default;
  // Before every read and write of a member; may throw RuntimeError.
  virtual void OnAccess(const char* member) { (void)member; }
  // After every write of a property, whether or not the value changed.
  virtual void OnWrite(const char* member) { (void)member; }
};

// A font's attributes; its writes are the owner's writes.
class FontModel : public FontObject {
 public:
  explicit FontModel(Hooked* owner = nullptr) : owner_(owner) {}
  std::string Name() override { return name; }
  void SetName(const std::string& v) override { name = v, Wrote("Font.Name"); }
  Boolean Bold() override { return bold; }
  void SetBold(Boolean v) override { bold = v, Wrote("Font.Bold"); }
  Integer Charset() override { return charset; }
  void SetCharset(Integer v) override { charset = v, Wrote("Font.Charset"); }
  Integer Weight() override { return weight; }
  void SetWeight(Integer v) override { weight = v, Wrote("Font.Weight"); }
  Single Size() override { return size; }
  void SetSize(Single v) override { size = v, Wrote("Font.Size"); }

  std::string name;
  Boolean bold = False;
  Integer charset = 0;
  Integer weight = 400;
  Single size = 8.25f;

 private:
  void Wrote(const char* member) {
    if (owner_) owner_->OnWrite(member);
  }
  Hooked* owner_;
};

// What every child has: its name, container and geometry in twips relative to the container.
class PartState : public Hooked {
 public:
  PartState(std::string name, std::string className, Control* container)
      : name(std::move(name)), className(std::move(className)), container(container) {}
  std::string name;
  std::string className;
  Control* container;  // null: the panel
  Single left = 0, top = 0, width = 0, height = 0;
  Boolean visible = True;

 protected:
  template <class T>
  T Get(const char* member, const T& field) {
    OnAccess(member);
    return field;
  }
  template <class T>
  void Set(const char* member, T& field, T value) {
    OnAccess(member);
    field = std::move(value);
    OnWrite(member);
  }
};

template <class Base>
class Placed : public Base, public PartState {
 public:
  Placed(std::string name, std::string className, Control* container)
      : PartState(std::move(name), std::move(className), container) {}
  std::string ClassName() override { return className; }
  Single Left() override { return Get("Left", left); }
  void SetLeft(Single v) override { Set("Left", left, v); }
  Single Top() override { return Get("Top", top); }
  void SetTop(Single v) override { Set("Top", top, v); }
  Single Width() override { return Get("Width", width); }
  void SetWidth(Single v) override { Set("Width", width, v); }
  Single Height() override { return Get("Height", height); }
  void SetHeight(Single v) override { Set("Height", height, v); }
  Boolean Visible() override { return Get("Visible", visible); }
  void SetVisible(Boolean v) override { Set("Visible", visible, v); }
};

// An empty picture box shows its design colour.
class PictureBoxModel : public Placed<PictureBox> {
 public:
  PictureBoxModel(std::string name, Control* container, std::string className = "VWSPicBox")
      : Placed(std::move(name), std::move(className), container) {}
  Long BackColor() override { return Get("BackColor", backColor); }
  void SetBackColor(Long v) override { Set("BackColor", backColor, v); }
  Long backColor = design::kPanelGrey;
};

class TextLineModel : public Placed<TextLine> {
 public:
  TextLineModel(std::string name, Control* container, std::string className = "VWSIndex")
      : Placed(std::move(name), std::move(className), container), font(this) {}
  FontObject& Font() override { return OnAccess("Font"), font; }
  std::string FontClass() override { return Get("FontClass", fontClass); }
  // The kit's text control takes its font from its font class, so the font it reports is the one it shows.
  void SetFontClass(const std::string& v) override;
  Integer Alignment() override { return Get("Alignment", alignment); }
  void SetAlignment(Integer v) override { Set("Alignment", alignment, v); }
  std::string Text() override { return Get("Text", text); }
  void SetText(const std::string& v) override { Set("Text", text, v); }
  Long BackColor() override { return Get("BackColor", backColor); }
  void SetBackColor(Long v) override { Set("BackColor", backColor, v); }

  FontModel font;
  std::string fontClass;
  Integer alignment = 0;
  std::string text;
  Long backColor = design::kPanelGrey;
};

// Takes the size of its picture; no picture keeps the size it has.
class ImageModel : public Placed<ImageControl> {
 public:
  ImageModel(std::string name, Control* container, std::function<Single()> twipsPerPixel)
      : Placed(std::move(name), "Image", container), twipsPerPixel_(std::move(twipsPerPixel)) {}
  PicturePtr Picture() override { return Get("Picture", picture); }
  void SetPicture(PicturePtr p) override;
  PicturePtr picture;

 private:
  std::function<Single()> twipsPerPixel_;
};

class LineModel : public Placed<LineControl> {
 public:
  explicit LineModel(std::string name) : Placed(std::move(name), "Line", nullptr) {}
  Single X1() override { return Get("X1", x1); }
  void SetX1(Single v) override { Set("X1", x1, v); }
  Single X2() override { return Get("X2", x2); }
  void SetX2(Single v) override { Set("X2", x2, v); }
  Single Y1() override { return Get("Y1", y1); }
  void SetY1(Single v) override { Set("Y1", y1, v); }
  Single Y2() override { return Get("Y2", y2); }
  void SetY2(Single v) override { Set("Y2", y2, v); }
  Long BorderColor() override { return Get("BorderColor", borderColor); }
  void SetBorderColor(Long v) override { Set("BorderColor", borderColor, v); }
  Single x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  Long borderColor = 0;
};

// What a key shows: its properties as they were at the last Neuzeichnen.
struct KeyFace {
  Boolean unten = False;
  Boolean bereit = False;
  PicturePtr bild;
  Long farbe = 0;
  Long farbe2 = 0;
  Boolean freigabe = False;
};

class KeyButtonModel : public Placed<KeyButton> {
 public:
  KeyButtonModel(std::string name, const KeyPersisted& persisted);
  Boolean TasteUnten() override { return Get("TasteUnten", state.unten); }
  void SetTasteUnten(Boolean v) override { Set("TasteUnten", state.unten, v); }
  Boolean Neuzeichnen() override { return OnAccess("Neuzeichnen"), False; }
  void SetNeuzeichnen(Boolean v) override;
  PicturePtr TastenBild() override { return Get("TastenBild", state.bild); }
  void SetTastenBild(PicturePtr p) override { Set("TastenBild", state.bild, std::move(p)); }
  Boolean TasteBereit() override { return Get("TasteBereit", state.bereit); }
  void SetTasteBereit(Boolean v) override { Set("TasteBereit", state.bereit, v); }
  Long TastenFarbe2() override { return Get("TastenFarbe2", state.farbe2); }
  void SetTastenFarbe2(Long v) override { Set("TastenFarbe2", state.farbe2, v); }
  Long TastenFarbe() override { return Get("TastenFarbe", state.farbe); }
  void SetTastenFarbe(Long v) override { Set("TastenFarbe", state.farbe, v); }
  Boolean TasteFreigabe() override { return Get("TasteFreigabe", state.freigabe); }
  void SetTasteFreigabe(Boolean v) override { Set("TasteFreigabe", state.freigabe, v); }

  KeyPersisted persisted;
  KeyFace state;  // as last written
  KeyFace drawn;  // as shown since the last redraw
  int redraws = 0;
};

// The timer's enable and interval; the world makes it tick.
class TimerModel : public TimerControl {
 public:
  Boolean Enabled() override { return enabled_; }
  void SetEnabled(Boolean v) override;
  Long Interval() override { return interval_; }
  void SetInterval(Long ms) override;

 protected:
  // The world's ticks: Start counts a positive interval anew from now (replacing a pending tick), Stop ends
  // them. A world calls Stop from its own destructor.
  virtual void Start(Long ms) = 0;
  virtual void Stop() = 0;
  // Stops, and starts again while enabled with a positive interval.
  void Rearm();
  Boolean enabled_ = False;
  Long interval_ = 0;
};

// The control's own surface: its colour and font; the world measures text and knows its size.
class SurfaceModel : public UserControlSurface, public Hooked {
 public:
  SurfaceModel() : font(this) {}
  Long BackColor() override { return OnAccess("BackColor"), backColor; }
  void SetBackColor(Long v) override;
  FontObject& Font() override { return OnAccess("Font"), font; }

  // The panel's grey until the step display sets its colour: never an undrawn black area.
  Long backColor = design::kPanelGrey;
  FontModel font;
};

// The parts of one panel in creation order (later ones lie on top), by name ("SchrittText(2)").
class PanelParts {
 public:
  template <class T>
  T& Add(const std::string& key, std::unique_ptr<T> part) {
    T& ref = *part;
    byName_[key] = &ref;
    order_.push_back(&ref);
    keys_.push_back(key);
    owned_.push_back(std::move(part));
    return ref;
  }
  const std::vector<Port*>& inOrder() const { return order_; }
  Port* Find(const std::string& key) const;
  const std::vector<std::string>& keys() const { return keys_; }
  // Ends every part, the last created first.
  void Clear();

 private:
  std::vector<std::unique_ptr<Port>> owned_;
  std::vector<Port*> order_;
  std::map<std::string, Port*> byName_;
  std::vector<std::string> keys_;
};

// "SchrittText" and 2 name "SchrittText(2)"; index 0 is no array element.
std::string IndexedName(const std::string& name, Integer index);

}  // namespace ovrelt::panel
