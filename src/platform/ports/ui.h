#pragma once
// The panel's parts, as the container and the outside controls offer them. Any member may fail by
// throwing RuntimeError; a part without a member named here fails with "no such member" (438).
#include <memory>
#include <string>

#include "src/platform/ports/port.h"
#include "src/platform/vb_types.h"

namespace ovrelt {

struct KeyPersisted;

// A loaded picture that image controls and keys accept. Images are not stretched: they take its size.
class Picture {
 public:
  virtual ~Picture() = default;
  virtual Long WidthPixels() const = 0;
  virtual Long HeightPixels() const = 0;
};
using PicturePtr = std::shared_ptr<const Picture>;

class FontObject : public Port {
 public:
  virtual std::string Name() = 0;
  virtual void SetName(const std::string& name) = 0;
  virtual Boolean Bold() = 0;
  virtual void SetBold(Boolean bold) = 0;
  virtual Integer Charset() = 0;
  virtual void SetCharset(Integer charset) = 0;
  virtual Integer Weight() = 0;
  virtual void SetWeight(Integer weight) = 0;
  virtual Single Size() = 0;
  virtual void SetSize(Single points) = 0;
};

// Members every child has by name; geometry in twips, relative to the container.
class Control : public Port {
 public:
  virtual std::string ClassName() = 0;
  virtual Single Left() = 0;
  virtual void SetLeft(Single v) = 0;
  virtual Single Top() = 0;
  virtual void SetTop(Single v) = 0;
  virtual Single Width() = 0;
  virtual void SetWidth(Single v) = 0;
  virtual Single Height() = 0;
  virtual void SetHeight(Single v) = 0;
  virtual Boolean Visible() = 0;
  virtual void SetVisible(Boolean v) = 0;
  // Present on text controls only; others fail with 438.
  virtual FontObject& Font();
  virtual std::string FontClass();
  virtual void SetFontClass(const std::string& fontClass);
  virtual Integer Alignment();
  virtual void SetAlignment(Integer alignment);
};

class PictureBox : public Control {
 public:
  virtual Long BackColor() = 0;
  virtual void SetBackColor(Long colour) = 0;
};

// A language text line: shows the text it is given.
class TextLine : public Control {
 public:
  virtual std::string Text() = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual Long BackColor() = 0;
  virtual void SetBackColor(Long colour) = 0;
};

// Takes the size of its picture.
class ImageControl : public Control {
 public:
  virtual PicturePtr Picture() = 0;
  virtual void SetPicture(PicturePtr picture) = 0;
};

class LineControl : public Control {
 public:
  virtual Single X1() = 0;
  virtual void SetX1(Single v) = 0;
  virtual Single X2() = 0;
  virtual void SetX2(Single v) = 0;
  virtual Single Y1() = 0;
  virtual void SetY1(Single v) = 0;
  virtual Single Y2() = 0;
  virtual void SetY2(Single v) = 0;
  virtual Long BorderColor() = 0;
  virtual void SetBorderColor(Long colour) = 0;
};

// The key button control. Writing Neuzeichnen = True makes the key redraw with its other properties.
class KeyButton : public Control {
 public:
  virtual Boolean TasteUnten() = 0;
  virtual void SetTasteUnten(Boolean v) = 0;
  virtual Boolean Neuzeichnen() = 0;
  virtual void SetNeuzeichnen(Boolean v) = 0;
  virtual PicturePtr TastenBild() = 0;
  virtual void SetTastenBild(PicturePtr picture) = 0;
  virtual Boolean TasteBereit() = 0;
  virtual void SetTasteBereit(Boolean v) = 0;
  virtual Long TastenFarbe2() = 0;
  virtual void SetTastenFarbe2(Long colour) = 0;
  virtual Long TastenFarbe() = 0;
  virtual void SetTastenFarbe(Long colour) = 0;
  virtual Boolean TasteFreigabe() = 0;
  virtual void SetTasteFreigabe(Boolean v) = 0;
};

// Ticks arrive as messages through PanelEvents::Timer_Timer while enabled.
class TimerControl : public Port {
 public:
  virtual Boolean Enabled() = 0;
  virtual void SetEnabled(Boolean v) = 0;
  virtual Long Interval() = 0;
  virtual void SetInterval(Long ms) = 0;
};

class LanguageSelector : public Port {
 public:
  // The text of a text key in the current language.
  virtual std::string LookupText(const std::string& key) = 0;
};

// The control's own surface.
class UserControlSurface : public Port {
 public:
  virtual Long BackColor() = 0;
  virtual void SetBackColor(Long colour) = 0;
  virtual FontObject& Font() = 0;
  // Width in twips of the text in the control's own font.
  virtual Single TextWidth(const std::string& text) = 0;
  virtual Single Width() = 0;
  virtual Single Height() = 0;
};

// What the container delivers to the control, as window messages on the user-interface thread.
class PanelEvents {
 public:
  virtual ~PanelEvents() = default;
  virtual void Timer_Timer() = 0;
  virtual void SchrittOkKey_MouseUp() = 0;
  virtual void SchrittFunkKey_MouseUp() = 0;
};

// Builds the children of one instance. Parts live as long as the factory; `container` null = the panel.
class PanelFactory : public Port {
 public:
  virtual UserControlSurface& Surface() = 0;
  virtual PictureBox& CreatePictureBox(const std::string& name, Control* container) = 0;
  virtual TextLine& CreateTextLine(const std::string& name, Integer index, Control* container) = 0;
  virtual ImageControl& CreateImage(const std::string& name, Integer index, Control* container) = 0;
  virtual KeyButton& CreateKeyButton(const std::string& name, const KeyPersisted& persisted) = 0;
  virtual LineControl& CreateLine(const std::string& name) = 0;
  virtual TimerControl& CreateTimer(const std::string& name) = 0;
  virtual LanguageSelector& CreateLanguageSelector(const std::string& name) = 0;
  // Where ticks and key releases go; null detaches.
  virtual void SetEventSink(PanelEvents* sink) = 0;
};

}  // namespace ovrelt
