#pragma once
// Implements the panel's property-holding parts of ui.h once for every world: picture boxes, text lines,
// images, lines, key buttons with their face, the timer's enable and interval, the control's own surface.
// A world derives from them only to add its hooks: what an access may cost (a scripted failure), what a
// write makes it do (count it, repaint), and how its timer and its text measurement work.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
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

// What a setter of a port takes for a value of type T: texts by reference, the rest by value.
template <class T>
using SetterArg = std::conditional_t<std::is_same_v<T, std::string>, const std::string&, T>;

// A read-and-write port member `Name` (with `SetName`) kept in `field`, every access through OnAccess and
// every write through OnWrite under the member's own name. A template cannot declare overrides by name.
#define OVRELT_HOOKED_MEMBER(Type, Name, field)      \
  Type Name() override { return Get(#Name, field); } \
  void Set##Name(SetterArg<Type> v) override { Set(#Name, field, Type(std::move(v))); }

template <class Base>
class Placed : public Base, public PartState {
 public:
  Placed(std::string name, std::string className, Control* container)
      : PartState(std::move(name), std::move(className), container) {}
  std::string ClassName() override { return className; }
  OVRELT_HOOKED_MEMBER(Single, Left, left)
  OVRELT_HOOKED_MEMBER(Single, Top, top)
  OVRELT_HOOKED_MEMBER(Single, Width, width)
  OVRELT_HOOKED_MEMBER(Single, Height, height)
  OVRELT_HOOKED_MEMBER(Boolean, Visible, visible)
};

// An empty picture box shows its design colour.
class PictureBoxModel : public Placed<PictureBox> {
 public:
  PictureBoxModel(std::string name, Control* container, std::string className = "VWSPicBox")
      : Placed(std::move(name), std::move(className), container) {}
  OVRELT_HOOKED_MEMBER(Long, BackColor, backColor)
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
  OVRELT_HOOKED_MEMBER(Integer, Alignment, alignment)
  OVRELT_HOOKED_MEMBER(std::string, Text, text)
  OVRELT_HOOKED_MEMBER(Long, BackColor, backColor)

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
  OVRELT_HOOKED_MEMBER(Single, X1, x1)
  OVRELT_HOOKED_MEMBER(Single, X2, x2)
  OVRELT_HOOKED_MEMBER(Single, Y1, y1)
  OVRELT_HOOKED_MEMBER(Single, Y2, y2)
  OVRELT_HOOKED_MEMBER(Long, BorderColor, borderColor)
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
  OVRELT_HOOKED_MEMBER(Boolean, TasteUnten, state.unten)
  Boolean Neuzeichnen() override { return OnAccess("Neuzeichnen"), False; }
  void SetNeuzeichnen(Boolean v) override;
  OVRELT_HOOKED_MEMBER(PicturePtr, TastenBild, state.bild)
  OVRELT_HOOKED_MEMBER(Boolean, TasteBereit, state.bereit)
  OVRELT_HOOKED_MEMBER(Long, TastenFarbe2, state.farbe2)
  OVRELT_HOOKED_MEMBER(Long, TastenFarbe, state.farbe)
  OVRELT_HOOKED_MEMBER(Boolean, TasteFreigabe, state.freigabe)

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

// The panel's kinds of parts as a world dresses each in its hook, `Part<Model>`.
template <template <class> class Part>
struct PartKinds {
  using PictureBox = Part<PictureBoxModel>;
  using TextLine = Part<TextLineModel>;
  using Image = Part<ImageModel>;
  using Line = Part<LineModel>;
  using KeyButton = Part<KeyButtonModel>;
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

#undef OVRELT_HOOKED_MEMBER
