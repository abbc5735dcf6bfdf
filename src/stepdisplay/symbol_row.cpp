// SchrittSymbolZeile: the row of step-kind symbols.
#include <array>

#include "src/control/schrittleiste.h"
#include "src/platform/conversions.h"
#include "src/platform/mglobal.h"
#include "src/stepdisplay/picture_loader.h"
#include "src/stepdisplay/picture_names.h"

namespace ovrelt {
namespace {

struct Art {
  Integer bit;
  const char* text;  // nullptr: examined, never shown
};

// Bit 4 is examined before bits 2 and 3, so View stands before Reset and Start.
constexpr std::array<Art, 8> kArten{{{0x1, bilder::kHand},
                                     {0x2, bilder::kHandS},
                                     {0x10, bilder::kView},
                                     {0x4, bilder::kReset},
                                     {0x8, bilder::kStart},
                                     {0x20, nullptr},
                                     {0x40, nullptr},
                                     {0x80, nullptr}}};
constexpr int kMaxArten = 3;
constexpr long kSymbole = 5;

}  // namespace

// Phase of SchritteAnzeigen, under its scope.
void Schrittleiste::SchrittSymbolZeile(ErrorScope& on) {
  Module& m = module_;
  const std::string& R = m.AufloesungText;

  std::array<std::string, kArten.size()> liste;
  long count = 0;
  for (const Art& art : kArten) {
    if ((HandEin & art.bit) == art.bit && count < kMaxArten) {
      if (art.text) liste[static_cast<std::size_t>(count++)] = bilder::ArtDatei(OcxName, art.text, R);
    }
  }
  // Only a row of two or three kinds has a plus; a hand word of 0 redraws an empty row on every pass.
  const std::string plus = count >= 2 ? bilder::PlusDatei(OcxName, R) : std::string();
  if (count == 3) {
    liste[4] = liste[2];
    liste[3] = plus;
    liste[2] = liste[1];
    liste[1] = plus;
    count = 5;
  } else if (count == 2) {
    liste[2] = liste[1];
    liste[1] = plus;
    count = 3;
  }

  const Panel& p = panel_;
  // The row's gap follows the vertical scale, snapped on the horizontal grid.
  auto abstand = [&] {
    return KorrekturTwipPix(m, design::kGap * m.FaktorY, True, design::kScreenWidth, design::kTwipsPerPixel,
                            design::kTwipsPerPixel);
  };
  if (count > 0) {
    Integer total = 0;
    for (long i = 1; i <= count; ++i) {
      on.step([&] { p.SchrittHandSym(i).SetPicture(LadeBild(m, liste[static_cast<std::size_t>(i - 1)])); });
      on.step([&] { p.SchrittHandSym(i).SetTop((p.SchrittHandPic->Height() - p.SchrittHandSym(i).Height()) / 2); });
      // The running sum is rounded, not each width: half-twip widths must not add up their roundings.
      on.step([&] { total = CInt(static_cast<double>(static_cast<Single>(total) + p.SchrittHandSym(i).Width())); });
    }
    Integer gap = 0;
    on.step([&] { gap = abstand(); });
    on.step([&] { total = AddInteger(total, MulInteger(count - 1, gap)); });
    on.step([&] { p.SchrittHandSym(1).SetLeft((p.SchrittHandPic->Width() - total) / 2); });
    for (long i = 2; i <= count; ++i) {
      on.step([&] {
        p.SchrittHandSym(i).SetLeft(p.SchrittHandSym(i - 1).Left() + p.SchrittHandSym(i - 1).Width() + abstand());
      });
    }
  }
  for (long i = 1; i <= kSymbole; ++i) on.step([&] { p.SchrittHandSym(i).SetVisible(ToBoolean(i <= count)); });
}

}  // namespace ovrelt
