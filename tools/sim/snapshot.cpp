#include "tools/sim/snapshot.h"

#include "backends/portable/panel_state.h"

namespace ovrelt::simtool {

nlohmann::json PanelJson(sim::SimPanelFactory& panel) {
  return portable::PanelStateJson(panel.parts(), panel.surface().backColor,
                                  [](const PicturePtr& p) { return sim::PictureName(p); });
}

}  // namespace ovrelt::simtool
