#include "tools/sim/snapshot.h"

#include <cmath>

namespace ovrelt::simtool {
namespace {

nlohmann::json Twips(Single v) {
  if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 1e9f) return static_cast<long long>(v);
  return static_cast<double>(v);
}

nlohmann::json NameOf(const PicturePtr& p) {
  if (!p) return nullptr;
  return sim::PictureName(p);
}

bool Shown(Boolean b) { return b != False; }

nlohmann::json KeyJson(sim::SimKeyButton& key) {
  return {{"visible", Shown(key.visible)},
          {"picture", NameOf(key.drawn.bild)},
          {"down", Shown(key.drawn.unten)},
          {"ready", Shown(key.drawn.bereit)},
          {"enabled", Shown(key.drawn.freigabe)},
          {"left", Twips(key.left)},
          {"width", Twips(key.width)},
          {"color", key.drawn.farbe}};
}

}  // namespace

nlohmann::json PanelJson(sim::SimPanelFactory& panel) {
  auto& maschinenPic = panel.pictureBox("MaschinenPic");
  auto& okKey = panel.key("SchrittOkKey");
  auto& funcKey = panel.key("SchrittFunkKey");
  bool visible = Shown(maschinenPic.visible) || Shown(panel.pictureBox("SchrittTextPic").visible) ||
                 Shown(okKey.visible) || Shown(funcKey.visible) || Shown(panel.pictureBox("SchrittHandPic").visible) ||
                 Shown(panel.line("Line1").visible) || Shown(panel.line("Line2").visible);

  nlohmann::json symbols = nlohmann::json::array();
  for (int i = 1; i <= 5; ++i) {
    auto& sym = panel.image("SchrittHandSym(" + std::to_string(i) + ")");
    if (Shown(sym.visible)) symbols.push_back(NameOf(sym.picture));
  }
  auto& machine = panel.image("MaschinenSym");
  return {{"visible", visible},
          {"backColor", panel.surface().backColor},
          {"machineSymbol", Shown(maschinenPic.visible) ? NameOf(machine.picture) : nlohmann::json(nullptr)},
          {"symbols", symbols},
          {"text", {panel.textLine(1).text, panel.textLine(2).text}},
          {"text2Visible", Shown(panel.textLine(2).visible)},
          {"okKey", KeyJson(okKey)},
          {"funcKey", KeyJson(funcKey)}};
}

}  // namespace ovrelt::simtool
