// The panel's parts as designed, and BuildPanel, which makes them.
#include "src/platform/panel_design.h"

#include <map>

#include "src/platform/runtime_error.h"

namespace ovrelt {

// The table is built on the first call and shared by later ones, so the returned reference stays
// valid for the rest of the run.
const std::vector<PartDesign>& PanelParts() {
  using K = PartKind;
  // A container's row must come before the rows that name it, because BuildPanel looks containers
  // up among the boxes already built. Positions inside a container count from its own corner: the
  // two text lines at 0 and 780, each 780 high, fill the 1560 of SchrittTextPic. SchrittFunkKey
  // ends at 16305 + 1350 = 17655, which leaves the gap of 45 before SchrittOkKey at 17700. The
  // zeros in the Line, Timer and VWLanguage rows are never applied.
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
  // The range is tested first, so the array is not read outside its bounds; a slot still null
  // because its part was not built gives the same error 9.
  if (index < 1 || index > 2 || !SchrittTextArray[index - 1]) RaiseSubscript();
  return *SchrittTextArray[index - 1];
}

ImageControl& Panel::SchrittHandSym(long index) const {
  if (index < 1 || index > 5 || !SchrittHandSymArray[index - 1]) RaiseSubscript();
  return *SchrittHandSymArray[index - 1];
}

namespace {

// Every creation and design setting is asked for a second time when it fails once, so that one failing call
// leaves the panel as designed. A setting that fails twice is left as it is; a part that cannot be created
// twice ends the build.
class Builder {
 public:
  Builder(PanelFactory& factory, const BuildFailure& failed) : factory_(factory), failed_(failed) {}

  // Runs the setting at most twice, so it must be harmless to repeat. A `failed` that throws
  // leaves the loop at once, which is how the strict BuildPanel stops at the first failure.
  template <class F>
  void Set(F&& setting) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        setting();
        return;
      } catch (const RuntimeError& e) {
        failed_(e);
      }
    }
  }

  template <class F>
  auto& Create(F&& make) {
    try {
      return make(factory_);
    } catch (const RuntimeError& e) {
      failed_(e);
    }
    // This second attempt stands outside the try: its error goes straight to the caller of
    // BuildPanel and is not handed to `failed`.
    return make(factory_);
  }

  // One Set for each property, so a setting that fails twice does not keep the rest from being
  // applied.
  void Place(Control& c, const PartDesign& d) {
    Set([&] { c.SetLeft(d.left); });
    Set([&] { c.SetTop(d.top); });
    Set([&] { c.SetWidth(d.width); });
    Set([&] { c.SetHeight(d.height); });
    Set([&] { c.SetVisible(d.visible); });
  }

  // Font() is fetched inside each setting, so a failure to get the font object is retried too.
  void ApplyFont(TextLine& line, const FontDesign& d) {
    Set([&] { line.Font().SetName(d.name); });
    Set([&] { line.Font().SetSize(d.size); });
    Set([&] { line.Font().SetBold(d.bold); });
    Set([&] { line.Font().SetWeight(d.weight); });
    Set([&] { line.Font().SetCharset(d.charset); });
  }

  // A line is placed by its end points instead of Place, and it starts hidden.
  void PlaceLine(LineControl& line, const LineDesign& d) {
    Set([&] { line.SetX1(d.x1); });
    Set([&] { line.SetY1(d.y1); });
    Set([&] { line.SetX2(d.x2); });
    Set([&] { line.SetY2(d.y2); });
    Set([&] { line.SetBorderColor(design::kLineColour); });
    Set([&] { line.SetVisible(False); });
  }

 private:
  PanelFactory& factory_;
  const BuildFailure& failed_;
};

}  // namespace

Panel BuildPanel(PanelFactory& factory) {
  return BuildPanel(factory, [](const RuntimeError& e) { throw e; });
}

// The Panel holds plain pointers to parts that live as long as the factory, so it must not be used
// after the factory is gone.
Panel BuildPanel(PanelFactory& factory, const BuildFailure& failed) {
  Builder b(factory, failed);
  Panel p;
  p.UserControl = &b.Create([](PanelFactory& f) -> UserControlSurface& { return f.Surface(); });
  std::map<std::string, Control*> containers;
  for (const PartDesign& d : PanelParts()) {
    // at() throws std::out_of_range for a container not yet built; as that is no RuntimeError, it
    // is neither retried nor reported.
    Control* container = d.container ? containers.at(d.container) : nullptr;
    switch (d.kind) {
      case PartKind::PictureBox: {
        PictureBox& box =
            b.Create([&](PanelFactory& f) -> PictureBox& { return f.CreatePictureBox(d.name, container); });
        b.Place(box, d);
        b.Set([&] { box.SetBackColor(design::kPanelGrey); });
        containers[d.name] = &box;
        // The std::string makes this compare characters; two const char* would compare addresses.
        if (d.name == std::string("SchrittTextPic")) p.SchrittTextPic = &box;
        if (d.name == std::string("SchrittHandPic")) p.SchrittHandPic = &box;
        if (d.name == std::string("MaschinenPic")) p.MaschinenPic = &box;
        break;
      }
      case PartKind::TextLine: {
        TextLine& line =
            b.Create([&](PanelFactory& f) -> TextLine& { return f.CreateTextLine(d.name, d.index, container); });
        b.Place(line, d);
        b.ApplyFont(line, kTextFont);
        b.Set([&] { line.SetBackColor(design::kPanelGrey); });
        // Index 1 goes to slot 0, so a TextLine row needs an index of at least 1.
        p.SchrittTextArray[d.index - 1] = &line;
        break;
      }
      case PartKind::Image: {
        ImageControl& image =
            b.Create([&](PanelFactory& f) -> ImageControl& { return f.CreateImage(d.name, d.index, container); });
        b.Place(image, d);
        // Index 0 marks the single machine symbol; hand symbols 1 to 5 go to slots 0 to 4.
        if (d.index > 0)
          p.SchrittHandSymArray[d.index - 1] = &image;
        else
          p.MaschinenSym = &image;
        break;
      }
      case PartKind::KeyButton: {
        KeyButton& key =
            b.Create([&](PanelFactory& f) -> KeyButton& { return f.CreateKeyButton(d.name, KeyPersisted{}); });
        b.Place(key, d);
        // Any key button not named SchrittOkKey lands in SchrittFunkKey, so a third key row would
        // replace that pointer.
        if (d.name == std::string("SchrittOkKey"))
          p.SchrittOkKey = &key;
        else
          p.SchrittFunkKey = &key;
        break;
      }
      case PartKind::Line: {
        LineControl& line = b.Create([&](PanelFactory& f) -> LineControl& { return f.CreateLine(d.name); });
        // Each line lies in the 15-twip gap between two boxes: Line1 at 2025, where MaschinenPic
        // ends and before SchrittHandPic at 2040; Line2 at 6540 (2040 + 4500), before
        // SchrittTextPic at 6555.
        bool first = d.name == std::string("Line1");
        b.PlaceLine(line, first ? kLine1 : kLine2);
        (first ? p.Line1 : p.Line2) = &line;
        break;
      }
      case PartKind::Timer: {
        TimerControl& timer = b.Create([&](PanelFactory& f) -> TimerControl& { return f.CreateTimer(d.name); });
        // Disabled before the interval is set, so the timer does not start ticking during the
        // build.
        b.Set([&] { timer.SetEnabled(False); });
        b.Set([&] { timer.SetInterval(design::kTimerInterval); });
        p.Timer = &timer;
        break;
      }
      case PartKind::LanguageSelector:
        p.VWLanguage =
            &b.Create([&](PanelFactory& f) -> LanguageSelector& { return f.CreateLanguageSelector(d.name); });
        break;
    }
  }
  return p;
}

}  // namespace ovrelt
