// HoleAufloesung, PosObjekt, KorrekturTwipPix and HoleOCXNamen: resolution, placing and the control's name.
#include "src/platform/mglobal.h"

#include <cmath>

#include "src/platform/conversions.h"
#include "src/platform/error_scope.h"

namespace ovrelt {
namespace {

// Works out how far the current screen differs from the design screen and fits controls and
// distances to it. HoleAufloesung stores resolution, twips per pixel, scale factors and the Arabic
// flag in the module; PosObjekt and KorrekturTwipPix read them, so it must run first. Calculations
// run as ErrorScope steps: a failing one is reported and its target keeps its former value.
Single Divide(Single a, Single b) {
  // Floating-point division would quietly give infinity; throwing stops the step before it stores
  // a result.
  if (b == 0) throw RuntimeError(err::kDivisionByZero, "Division by zero");
  return a / b;
}

Integer DesignHeight(Integer width) {
  switch (width) {
    case screen::kWidth800:
      return screen::kHeight800;
    case screen::kWidth1024:
      return screen::kHeight1024;
    case screen::kWidth1280:
      return screen::kHeight1280;
    default:
      return 0;
  }
}

}  // namespace

void HoleAufloesung(Module& m, Integer D) {
  ErrorScope on{m, "HoleAufloesung"};
  // An unlisted design width gives 0 here, so the FaktorY step below fails and FaktorY stays as it
  // was.
  Integer H = DesignHeight(D);
  on.step([&] { m.Aufloesung = CInt(m.Variables().ReadVariable(kVarAufloesung)); });
  // The resolution is held between 800 and the design width, so controls are never enlarged.
  // Outside that range D is used, which makes FaktorX 1.
  if (on.test([&] { return m.Aufloesung > D || m.Aufloesung < screen::kMinWidth; })) m.Aufloesung = D;
  m.AufloesungText = Str(static_cast<long long>(m.Aufloesung));
  on.step([&] { m.TwipsProPixelX = m.platform().screen.TwipsPerPixelX(); });
  on.step([&] { m.TwipsProPixelY = m.platform().screen.TwipsPerPixelY(); });
  on.step([&] { m.FaktorX = Divide(static_cast<Single>(m.Aufloesung), static_cast<Single>(D)); });
  on.step([&] {
    Integer height = DesignHeight(m.Aufloesung);
    // Widths without a known height (1152, say) are taken as 4:3 screens, like 800 and 1024.
    if (height == 0) height = static_cast<Integer>(m.Aufloesung * 3 / 4);
    // With D 1280 and a resolution of 1024 this is 768 / 1024 = 0.75, while FaktorX is 0.8; at
    // 1152 the height is taken as 864, giving 0.84375.
    m.FaktorY = Divide(static_cast<Single>(height), static_cast<Single>(H));
  });
  on.step([&] { m.Arabisch = CBool(m.Variables().ReadVariable(kVarArabisch)); });
}

void PosObjekt(Module& m, Control& c, Single height, Single left, Single top, Single width, Integer fontScaling,
               Integer minFontSize, Integer designWidth, Integer designTwipsX, Integer designTwipsY,
               Integer keepAlignment) {
  ErrorScope on{m, "PosObjekt"};
  Single fX = 0, fY = 0;
  // Dividing by this and multiplying by the current twips per pixel applies the ratio of design to
  // current twips. With 12 now and 15 at design time it is 144 / 15 = 9.6.
  on.step([&] { fX = Divide(m.TwipsProPixelX * m.TwipsProPixelX, designTwipsX); });
  on.step([&] { fY = Divide(m.TwipsProPixelY * m.TwipsProPixelY, designTwipsY); });
  const bool scaled = m.Aufloesung != designWidth;

  if (fontScaling == -1) {
    Integer S = 0;
    on.step([&] { S = CInt(static_cast<double>(c.Font().Size())); });
    if (scaled) {
      on.step([&] { S = CInt(Int(static_cast<double>(m.FaktorY * c.Font().Size()))); });
      // The minimum applies only to scaled fonts; at the design width a smaller size is kept.
      if (S < minFontSize) S = minFontSize;
    }
    if (on.test([&] { return UCase(c.ClassName()) == "VWSINDEX"; })) {
      on.step([&] { c.SetFontClass("LSU" + Str(static_cast<long long>(S))); });
      if (on.test([&] {
            Integer a = c.Alignment();
            // placeholder
            return keepAlignment == 0 && m.Arabisch == True && a >= 0 && a <= 2;
          }))
        on.step([&] { c.SetAlignment(AddInteger(c.Alignment(), 3)); });
    } else {
      // Set even when nothing is scaled, so a fractional size ends up rounded: 8.25 becomes 8.
      on.step([&] { c.Font().SetSize(S); });
    }
  }

  // One rule for all four values: given → set as is; left at 0 → scaled from the current value.
  auto fit = [&](Single given, Single factor, Single f, Single twipsPerPixel, auto get, auto set) {
    // As 0 means "not given", a control cannot be moved to position 0 through these arguments.
    if (given != 0) {
      on.step([&] { set(given); });
    } else if (scaled) {
      // Rounds down to whole pixels: a height of 1010 with factor 0.75 and 15 twips gives 757.5 /
      // 15 = 50.5, so 50 pixels or 750 twips. Scaling starts from the current value, so a second
      // call shrinks the control again.
      on.step([&] { set(static_cast<Single>(std::floor(Divide(factor * get(), f))) * twipsPerPixel); });
    }
  };
  fit(
      height, m.FaktorY, fY, m.TwipsProPixelY, [&] { return c.Height(); }, [&](Single v) { c.SetHeight(v); });
  fit(
      left, m.FaktorX, fX, m.TwipsProPixelX, [&] { return c.Left(); }, [&](Single v) { c.SetLeft(v); });
  fit(
      top, m.FaktorY, fY, m.TwipsProPixelY, [&] { return c.Top(); }, [&](Single v) { c.SetTop(v); });
  fit(
      width, m.FaktorX, fX, m.TwipsProPixelX, [&] { return c.Width(); }, [&](Single v) { c.SetWidth(v); });
}

Integer KorrekturTwipPix(Module& m, Single value, Integer horizontal, Integer /*designWidth*/, Integer designTwipsX,
                         Integer designTwipsY) {
  ErrorScope on{m, "KorrekturTwipPix"};
  Integer result = 0;
  Single f = 0;
  on.step([&] {
    f = horizontal == -1 ? Divide(m.TwipsProPixelX * m.TwipsProPixelX, designTwipsX)
                         : Divide(m.TwipsProPixelY * m.TwipsProPixelY, designTwipsY);
  });
  // With f = 15, 100 twips are 6 whole pixels, giving 90. A result above 32767 overflows in CInt
  // and leaves 0.
  on.step([&] { result = CInt(std::floor(static_cast<double>(Divide(value, f))) * std::floor(f)); });
  return result;
}

std::string HoleOCXNamen(Module& m) {
  ErrorScope on{m, "HoleOCXNamen"};
  std::string name;
  // If this fails, the caller gets an empty name.
  on.step([&] { name = m.platform().module.EXEName(); });
  return name;
}

}  // namespace ovrelt
