#include "tools/sim/snapshot.h"

#include "backends/portable/panel_state.h"

namespace ovrelt::simtool {
nlohmann::json PanelJson(sim::SimPanelFactory &panel) {
  // The parts' fields, not their members: a snapshot never meets a failure
  // scripted on a member.
  return portable::PanelStateJson<SimParts>(
      panel.surface().backColor, [&](const std::string &name) { return panel.part(name); },
      [](const PicturePtr &p) { return sim::PictureName(p); });
}

}  // namespace ovrelt::simtool
