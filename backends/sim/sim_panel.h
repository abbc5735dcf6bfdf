#pragma once
// Implements PanelFactory and the panel's parts (picture boxes, text lines, images, keys, lines, timer,
// language selector, the control's own surface) as property holders in the simulated world.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "backends/sim/sim_clock.h"
#include "backends/sim/trace.h"
#include "src/platform/panel_design.h"
#include "src/platform/ports/ui.h"

namespace ovrelt::sim {

class SimPicture : public Picture {
 public:
  SimPicture(std::string fullName, Long width, Long height) : fullName(std::move(fullName)), width(width), height(height) {}
  Long WidthPixels() const override { return width; }
  Long HeightPixels() const override { return height; }
  std::string fullName;
  std::string relativeName;  // as the control asked for it
  Long width, height;
  // Premultiplied ARGB32, filled when a decoder is installed; shared by every load of the same file.
  std::shared_ptr<const std::vector<std::uint32_t>> argb;
};

std::string PictureName(const PicturePtr& p);

// A member listed here fails with the given number on every access (to script a broken part).
struct MemberFailures {
  std::set<std::string> members;
  void Check(const char* member) const;
};

// Where a part counts its property writes: the factory's count, so that a test sees every write of a pass.
struct WriteCounter {
  int* writes = nullptr;
  void Wrote() const {
    if (writes) ++*writes;
  }
};

class SimFont : public FontObject, public WriteCounter {
 public:
  std::string Name() override { return name; }
  void SetName(const std::string& v) override { name = v, Wrote(); }
  Boolean Bold() override { return bold; }
  void SetBold(Boolean v) override { bold = v, Wrote(); }
  Integer Charset() override { return charset; }
  void SetCharset(Integer v) override { charset = v, Wrote(); }
  Integer Weight() override { return weight; }
  void SetWeight(Integer v) override { weight = v, Wrote(); }
  Single Size() override { return size; }
  void SetSize(Single v) override { size = v, Wrote(); }

  std::string name;
  Boolean bold = False;
  Integer charset = 0;
  Integer weight = 400;
  Single size = 8.25f;
};

// Geometry and visibility shared by all parts.
template <class Base>
class SimPart : public Base, public WriteCounter {
 public:
  SimPart(std::string name, std::string className, Control* container)
      : name(std::move(name)), className(std::move(className)), container(container) {}
  std::string ClassName() override { return className; }
  Single Left() override { return fail.Check("Left"), left; }
  void SetLeft(Single v) override { fail.Check("Left"), left = v, Wrote(); }
  Single Top() override { return fail.Check("Top"), top; }
  void SetTop(Single v) override { fail.Check("Top"), top = v, Wrote(); }
  Single Width() override { return fail.Check("Width"), width; }
  void SetWidth(Single v) override { fail.Check("Width"), width = v, Wrote(); }
  Single Height() override { return fail.Check("Height"), height; }
  void SetHeight(Single v) override { fail.Check("Height"), height = v, Wrote(); }
  Boolean Visible() override { return fail.Check("Visible"), visible; }
  void SetVisible(Boolean v) override { fail.Check("Visible"), visible = v, Wrote(); }

  std::string name;
  std::string className;
  Control* container;
  Single left = 0, top = 0, width = 0, height = 0;
  Boolean visible = True;
  MemberFailures fail;
};

class SimPictureBox : public SimPart<PictureBox> {
 public:
  using SimPart::SimPart;
  Long BackColor() override { return fail.Check("BackColor"), backColor; }
  void SetBackColor(Long v) override { fail.Check("BackColor"), backColor = v, ++backColorWrites, Wrote(); }
  Long backColor = 0;
  int backColorWrites = 0;
};

class SimTextLine : public SimPart<TextLine> {
 public:
  using SimPart::SimPart;
  FontObject& Font() override { return fail.Check("Font"), font; }
  std::string FontClass() override { return fail.Check("FontClass"), fontClass; }
  // The kit's text control takes its font from its font class, so the font it reports is the one it shows.
  void SetFontClass(const std::string& v) override;
  Integer Alignment() override { return fail.Check("Alignment"), alignment; }
  void SetAlignment(Integer v) override { fail.Check("Alignment"), alignment = v, Wrote(); }
  std::string Text() override { return fail.Check("Text"), text; }
  void SetText(const std::string& v) override { fail.Check("Text"), text = v, Wrote(); }
  Long BackColor() override { return fail.Check("BackColor"), backColor; }
  void SetBackColor(Long v) override { fail.Check("BackColor"), backColor = v, ++backColorWrites, Wrote(); }

  SimFont font;
  std::string fontClass;
  Integer alignment = 0;
  std::string text;
  Long backColor = 0;
  int backColorWrites = 0;
};

class SimImage : public SimPart<ImageControl> {
 public:
  SimImage(std::string name, Control* container, std::function<Single()> twipsPerPixel)
      : SimPart(std::move(name), "Image", container), twipsPerPixel_(std::move(twipsPerPixel)) {}
  PicturePtr Picture() override { return fail.Check("Picture"), picture; }
  void SetPicture(PicturePtr p) override;
  PicturePtr picture;

 private:
  std::function<Single()> twipsPerPixel_;
};

class SimLine : public SimPart<LineControl> {
 public:
  using SimPart::SimPart;
  Single X1() override { return x1; }
  void SetX1(Single v) override { x1 = v, Wrote(); }
  Single X2() override { return x2; }
  void SetX2(Single v) override { x2 = v, Wrote(); }
  Single Y1() override { return y1; }
  void SetY1(Single v) override { y1 = v, Wrote(); }
  Single Y2() override { return y2; }
  void SetY2(Single v) override { y2 = v, Wrote(); }
  Long BorderColor() override { return borderColor; }
  void SetBorderColor(Long v) override { borderColor = v, Wrote(); }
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

class SimKeyButton : public SimPart<KeyButton> {
 public:
  SimKeyButton(std::string name, const KeyPersisted& persisted);
  Boolean TasteUnten() override { return fail.Check("TasteUnten"), state.unten; }
  void SetTasteUnten(Boolean v) override { fail.Check("TasteUnten"), state.unten = v, Wrote(); }
  Boolean Neuzeichnen() override { return fail.Check("Neuzeichnen"), False; }
  void SetNeuzeichnen(Boolean v) override;
  PicturePtr TastenBild() override { return fail.Check("TastenBild"), state.bild; }
  void SetTastenBild(PicturePtr p) override { fail.Check("TastenBild"), state.bild = std::move(p), Wrote(); }
  Boolean TasteBereit() override { return fail.Check("TasteBereit"), state.bereit; }
  void SetTasteBereit(Boolean v) override { fail.Check("TasteBereit"), state.bereit = v, Wrote(); }
  Long TastenFarbe2() override { return fail.Check("TastenFarbe2"), state.farbe2; }
  void SetTastenFarbe2(Long v) override { fail.Check("TastenFarbe2"), state.farbe2 = v, Wrote(); }
  Long TastenFarbe() override { return fail.Check("TastenFarbe"), state.farbe; }
  void SetTastenFarbe(Long v) override { fail.Check("TastenFarbe"), state.farbe = v, Wrote(); }
  Boolean TasteFreigabe() override { return fail.Check("TasteFreigabe"), state.freigabe; }
  void SetTasteFreigabe(Boolean v) override { fail.Check("TasteFreigabe"), state.freigabe = v, Wrote(); }

  KeyPersisted persisted;
  KeyFace state;  // as last written
  KeyFace drawn;  // as shown since the last redraw
  int redraws = 0;
};

class SimTimer : public TimerControl {
 public:
  SimTimer(SimClock& clock, Trace& trace) : clock_(clock), trace_(trace) {}
  ~SimTimer() override;
  Boolean Enabled() override { return enabled_; }
  void SetEnabled(Boolean v) override;
  Long Interval() override { return interval_; }
  void SetInterval(Long ms) override;
  void SetSink(PanelEvents** sink) { sink_ = sink; }
  int ticks() const { return ticks_; }
  bool armed() const { return pending_ != 0; }

 private:
  void Arm();
  void Disarm();
  SimClock& clock_;
  Trace& trace_;
  PanelEvents** sink_ = nullptr;
  Boolean enabled_ = False;
  Long interval_ = 0;
  SimClock::TaskId pending_ = 0;
  int ticks_ = 0;
};

// The language texts of the current language: a missing key gives its own key back.
class SimLanguage : public LanguageSelector {
 public:
  SimLanguage(Trace& trace, std::function<void(const std::string&)> failureCheck,
              const std::map<std::string, std::string>& texts)
      : trace_(trace), failureCheck_(std::move(failureCheck)), texts_(texts) {}
  std::string LookupText(const std::string& key) override;

 private:
  Trace& trace_;
  std::function<void(const std::string&)> failureCheck_;
  const std::map<std::string, std::string>& texts_;
};

// Measures text in the control's own font; replaceable by a real font's metric.
using TextMeasure = std::function<Single(const std::string& text, const FontObject& font, Single twipsPerPixel)>;
// A deterministic metric: every character of a font of size s is 0.6 s points wide (20 twips a point).
Single FixedPitchMeasure(const std::string& text, const FontObject& font, Single twipsPerPixel);

class SimSurface : public UserControlSurface, public WriteCounter {
 public:
  SimSurface(Trace& trace, std::function<Single()> twipsPerPixel, TextMeasure measure)
      : trace_(trace), twipsPerPixel_(std::move(twipsPerPixel)), measure_(std::move(measure)) {}
  Long BackColor() override { return fail.Check("BackColor"), backColor; }
  void SetBackColor(Long v) override { fail.Check("BackColor"), backColor = v, Wrote(); }
  FontObject& Font() override { return fail.Check("Font"), font; }
  Single TextWidth(const std::string& text) override;
  Single Width() override { return width; }
  Single Height() override { return height; }

  Long backColor = 0;
  SimFont font;
  Single width = design::kPanelWidth, height = design::kPanelHeight;
  MemberFailures fail;
  int textWidthCalls = 0;

 private:
  Trace& trace_;
  std::function<Single()> twipsPerPixel_;
  TextMeasure measure_;
};

struct SimPanelContext {
  SimClock& clock;
  Trace& trace;
  std::function<Single()> twipsPerPixel;
  std::function<void(const std::string& key)> lookupFailureCheck;
  const std::map<std::string, std::string>& texts;
  TextMeasure measure = FixedPitchMeasure;
};

class SimPanelFactory : public PanelFactory {
 public:
  explicit SimPanelFactory(SimPanelContext context);
  ~SimPanelFactory() override;

  UserControlSurface& Surface() override { return surface_; }
  PictureBox& CreatePictureBox(const std::string& name, Control* container) override;
  TextLine& CreateTextLine(const std::string& name, Integer index, Control* container) override;
  ImageControl& CreateImage(const std::string& name, Integer index, Control* container) override;
  KeyButton& CreateKeyButton(const std::string& name, const KeyPersisted& persisted) override;
  LineControl& CreateLine(const std::string& name) override;
  TimerControl& CreateTimer(const std::string& name) override;
  LanguageSelector& CreateLanguageSelector(const std::string& name) override;
  void SetEventSink(PanelEvents* sink) override { sink_ = sink; }

  // The container's deliveries, as the operator's mouse or the timer would cause them.
  void ReleaseMouseOn(const std::string& keyName);
  PanelEvents* sink() const { return sink_; }

  // Parts by name ("SchrittText(2)" for array elements), in creation order.
  SimSurface& surface() { return surface_; }
  SimPictureBox& pictureBox(const std::string& name);
  SimTextLine& textLine(int index);
  SimImage& image(const std::string& name);  // "MaschinenSym" or "SchrittHandSym(3)"
  SimKeyButton& key(const std::string& name);
  SimLine& line(const std::string& name);
  SimTimer& timer();
  const std::vector<std::string>& creationOrder() const { return order_; }
  // Property writes of every part and the surface (fonts included; the timer's not), since creation.
  int propertyWrites() const { return propertyWrites_; }

 private:
  template <class T>
  T& Keep(const std::string& key, std::unique_ptr<T> part);

  SimPanelContext context_;
  SimSurface surface_;
  std::map<std::string, std::unique_ptr<Port>> parts_;
  std::vector<std::string> order_;
  PanelEvents* sink_ = nullptr;
  int propertyWrites_ = 0;
};

}  // namespace ovrelt::sim
