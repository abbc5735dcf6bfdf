#include "src/platform/panel_design.h"

#include <map>

#include "src/platform/runtime_error.h"

namespace ovrelt {

const std::vector<PartDesign>& PanelParts() {
  using K = PartKind;
  static const std::vector<PartDesign> parts = {
      {"SchrittOkKey", K::KeyButton, 0, nullptr, 17700, 105, 1350, 1350, True},
      {"SchrittTextPic", K::PictureBox, 0, nullptr, 6555, 0, 9000, 1560, True},
      {"SchrittText", K::TextLine, 1, "SchrittTextPic", 0, 0, 9000, 780, True},
      {"SchrittText", K::TextLine, 2, "SchrittTextPic", 0, 780, 9000, 780, False},
      {"Timer", K::Timer, 0, nullptr, 0, 0, 0, 0, False},
      {"SchrittHandPic", K::PictureBox, 0, nullptr, 2040, 0, 4500, 1560, True},
      {"SchrittHandSym", K::Image, 1, "SchrittHandPic", 180, 615, 315, 285, True},
      {"SchrittHandSym", K::Image, 2, "SchrittHandPic", 705, 630, 450, 240, True},
      {"SchrittHandSym", K::Image, 3, "SchrittHandPic", 1350, 630, 240, 270, True},
      {"SchrittHandSym", K::Image, 4, "SchrittHandPic", 1800, 630, 450, 300, True},
      {"SchrittHandSym", K::Image, 5, "SchrittHandPic", 2445, 660, 510, 270, True},
      {"MaschinenPic", K::PictureBox, 0, nullptr, 0, 0, 2025, 1560, False},
      {"MaschinenSym", K::Image, 0, "MaschinenPic", 195, 255, 165, 210, True},
      {"SchrittFunkKey", K::KeyButton, 0, nullptr, 16305, 105, 1350, 1350, False},
      {"Line2", K::Line, 0, nullptr, 0, 0, 0, 0, False},
      {"Line1", K::Line, 0, nullptr, 0, 0, 0, 0, False},
      {"VWLanguage", K::LanguageSelector, 0, nullptr, 0, 0, 0, 0, False},
  };
  return parts;
}

TextLine& Panel::SchrittText(long index) const {
  if (index < 1 || index > 2 || !SchrittTextArray[index - 1]) RaiseSubscript();
  return *SchrittTextArray[index - 1];
}

ImageControl& Panel::SchrittHandSym(long index) const {
  if (index < 1 || index > 5 || !SchrittHandSymArray[index - 1]) RaiseSubscript();
  return *SchrittHandSymArray[index - 1];
}

namespace {

void Place(Control& c, const PartDesign& d) {
  c.SetLeft(d.left);
  c.SetTop(d.top);
  c.SetWidth(d.width);
  c.SetHeight(d.height);
  c.SetVisible(d.visible);
}

void ApplyFont(FontObject& f, const FontDesign& d) {
  f.SetName(d.name);
  f.SetSize(d.size);
  f.SetBold(d.bold);
  f.SetWeight(d.weight);
  f.SetCharset(d.charset);
}

void PlaceLine(LineControl& line, const LineDesign& d) {
  line.SetX1(d.x1);
  line.SetY1(d.y1);
  line.SetX2(d.x2);
  line.SetY2(d.y2);
  line.SetBorderColor(design::kLineColour);
  line.SetVisible(False);
}

}  // namespace

Panel BuildPanel(PanelFactory& factory) {
  Panel p;
  p.UserControl = &factory.Surface();
  std::map<std::string, Control*> containers;
  for (const PartDesign& d : PanelParts()) {
    Control* container = d.container ? containers.at(d.container) : nullptr;
    switch (d.kind) {
      case PartKind::PictureBox: {
        PictureBox& box = factory.CreatePictureBox(d.name, container);
        Place(box, d);
        box.SetBackColor(design::kPanelGrey);
        containers[d.name] = &box;
        if (d.name == std::string("SchrittTextPic")) p.SchrittTextPic = &box;
        if (d.name == std::string("SchrittHandPic")) p.SchrittHandPic = &box;
        if (d.name == std::string("MaschinenPic")) p.MaschinenPic = &box;
        break;
      }
      case PartKind::TextLine: {
        TextLine& line = factory.CreateTextLine(d.name, d.index, container);
        Place(line, d);
        ApplyFont(line.Font(), kTextFont);
        line.SetBackColor(design::kPanelGrey);
        p.SchrittTextArray[d.index - 1] = &line;
        break;
      }
      case PartKind::Image: {
        ImageControl& image = factory.CreateImage(d.name, d.index, container);
        Place(image, d);
        if (d.index > 0)
          p.SchrittHandSymArray[d.index - 1] = &image;
        else
          p.MaschinenSym = &image;
        break;
      }
      case PartKind::KeyButton: {
        KeyButton& key = factory.CreateKeyButton(d.name, KeyPersisted{});
        Place(key, d);
        if (d.name == std::string("SchrittOkKey"))
          p.SchrittOkKey = &key;
        else
          p.SchrittFunkKey = &key;
        break;
      }
      case PartKind::Line: {
        LineControl& line = factory.CreateLine(d.name);
        bool first = d.name == std::string("Line1");
        PlaceLine(line, first ? kLine1 : kLine2);
        (first ? p.Line1 : p.Line2) = &line;
        break;
      }
      case PartKind::Timer: {
        TimerControl& timer = factory.CreateTimer(d.name);
        timer.SetEnabled(False);
        timer.SetInterval(design::kTimerInterval);
        p.Timer = &timer;
        break;
      }
      case PartKind::LanguageSelector:
        p.VWLanguage = &factory.CreateLanguageSelector(d.name);
        break;
    }
  }
  return p;
}

}  // namespace ovrelt
