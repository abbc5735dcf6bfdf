// The panel's geometry in twips turned into the screen's pixels.
#include "tools/winhost/panel_geometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ovrelt::winhost {
namespace {

// The screen's twips per pixel, across and down, as the control scales by them.
std::pair<double, double> ScreenTwipsPerPixel() {
  constexpr double kTwipsPerInch = 1440;
  HDC screen = GetDC(nullptr);
  const std::pair<double, double> out{kTwipsPerInch / GetDeviceCaps(screen, LOGPIXELSX),
                                      kTwipsPerInch / GetDeviceCaps(screen, LOGPIXELSY)};
  ReleaseDC(nullptr, screen);
  return out;
}

}  // namespace

// The keys and the three boxes, and the six pixels the design leaves right of the OK key.
SIZE PanelExtent(const nlohmann::json& panel) {
  constexpr int kRightMargin = 6;
  if (!panel.is_object() || !panel.contains("geometry")) return {0, 0};
  const nlohmann::json& g = panel["geometry"];
  double right = 0, bottom = 0;
  auto part = [&](const char* name, bool tall) {
    if (!g.contains(name) || !g[name].is_array() || g[name].size() != 4) return;
    right = std::max(right, g[name][0].get<double>() + g[name][2].get<double>());
    if (tall) bottom = std::max(bottom, g[name][1].get<double>() + g[name][3].get<double>());
  };
  for (const char* key : {"SchrittOkKey", "SchrittFunkKey"}) part(key, false);
  for (const char* box : {"MaschinenPic", "SchrittHandPic", "SchrittTextPic"}) part(box, true);
  const auto [twipsX, twipsY] = ScreenTwipsPerPixel();
  return {static_cast<LONG>(std::lround(right / twipsX)) + kRightMargin,
          static_cast<LONG>(std::lround(bottom / twipsY))};
}

bool KeyCentre(const nlohmann::json& panel, const std::string& key, POINT* centre) {
  if (!panel.is_object() || !panel.contains("geometry") || !panel["geometry"].contains(key)) return false;
  const char* state = key == "SchrittOkKey" ? "okKey" : "funcKey";
  if (!panel.contains(state) || !panel[state].value("visible", false)) return false;
  const nlohmann::json& g = panel["geometry"][key];
  if (!g.is_array() || g.size() != 4) return false;
  const auto [twipsX, twipsY] = ScreenTwipsPerPixel();
  centre->x = static_cast<LONG>((g[0].get<double>() + g[2].get<double>() / 2) / twipsX);
  centre->y = static_cast<LONG>((g[1].get<double>() + g[3].get<double>() / 2) / twipsY);
  return true;
}

}  // namespace ovrelt::winhost
