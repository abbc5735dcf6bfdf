#pragma once
// The panel as designed for a 1280-pixel screen at 15 twips per pixel, and the built set of its parts.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "src/platform/ports/ui.h"
#include "src/platform/runtime_error.h"

namespace ovrelt {

namespace design {
inline constexpr Integer kScreenWidth = 1280;
inline constexpr Integer kTwipsPerPixel = 15;
inline constexpr Single kPanelWidth = 19140;
inline constexpr Single kPanelHeight = 1560;
inline constexpr Long kTimerInterval = 500;
inline constexpr Long kLineColour = 0x00DFDFDF;
inline constexpr Long kPanelGrey = 0x00C0C0C0;
inline constexpr Long kPanelYellow = 0x0000FFFF;
// Distance kept between keys, the text area and the step symbols, before scaling.
inline constexpr Single kGap = 45;
inline constexpr Long kShadowDark = 0x00808080;
inline constexpr Long kWhite = 0x00FFFFFF;
}  // namespace design

enum class PartKind { PictureBox, TextLine, Image, KeyButton, Line, Timer, LanguageSelector };

struct FontDesign {
  const char* name;
  Single size;
  Boolean bold;
  Integer weight;
  Integer charset;
};

inline constexpr FontDesign kTextFont{"Lucida Sans Unicode", 21.75f, True, 700, 0};
inline constexpr FontDesign kKeyFont{"Lucida Sans Unicode", 8.25f, True, 700, 0};

struct PartDesign {
  const char* name;
  PartKind kind;
  Integer index;          // 0 = not a control array element
  const char* container;  // nullptr = the panel
  Single left, top, width, height;
  Boolean visible;
};

// Creation order: later parts lie on top of earlier ones.
const std::vector<PartDesign>& PanelParts();

struct LineDesign {
  const char* name;
  Single x1, y1, x2, y2;
};
inline constexpr LineDesign kLine1{"Line1", 2025, 0, 2025, 1560};
inline constexpr LineDesign kLine2{"Line2", 6540, 0, 6540, 1560};

// The persisted properties of both key buttons, by the names the key control stores them under.
struct KeyPersisted {
  Long extentX = 2381, extentY = 2381;
  Long backColor = design::kPanelGrey;
  Long backColorTasteUnten = design::kPanelGrey;
  Long key = 0;
  Boolean enabled = True;
  std::string caption;
  FontDesign font = kKeyFont;
  Integer picAlignment = 7;
  Integer textAlignment = 0;
  Long maskColor = 0x00FFFF00;
  Long foreColor = 0x00000000;
  Long shadowColorTopLeft = design::kWhite;
  Long shadowColorBottomRight = design::kShadowDark;
  Boolean unten = False;
  Boolean mouseUpDownEnabled = True;
};

// The parts of one instance, built from the design through the PanelFactory.
struct Panel {
  UserControlSurface* UserControl = nullptr;
  KeyButton* SchrittOkKey = nullptr;
  PictureBox* SchrittTextPic = nullptr;
  std::array<TextLine*, 2> SchrittTextArray{};
  TimerControl* Timer = nullptr;
  PictureBox* SchrittHandPic = nullptr;
  std::array<ImageControl*, 5> SchrittHandSymArray{};
  PictureBox* MaschinenPic = nullptr;
  ImageControl* MaschinenSym = nullptr;
  KeyButton* SchrittFunkKey = nullptr;
  LineControl* Line2 = nullptr;
  LineControl* Line1 = nullptr;
  LanguageSelector* VWLanguage = nullptr;

  // Control arrays index from 1; any other index is a subscript error.
  TextLine& SchrittText(long index) const;
  ImageControl& SchrittHandSym(long index) const;
};

// Builds the parts from the design; the first failure ends the build.
Panel BuildPanel(PanelFactory& factory);
// Builds the parts from the design, trying a failing creation or design setting once more; each failure is
// handed to `failed`. A setting that fails twice is skipped; a part that cannot be created twice ends the build.
using BuildFailure = std::function<void(const RuntimeError&)>;
Panel BuildPanel(PanelFactory& factory, const BuildFailure& failed);

}  // namespace ovrelt
