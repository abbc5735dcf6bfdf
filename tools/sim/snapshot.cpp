/*
 * Turns the simulated panel's parts and surface into the JSON of a snapshot: its state, and the
 * text runs taken from a display list painted at the panel's pixel size.
 */
#include "tools/sim/snapshot.h"

#include "backends/portable/panel_state.h"
#include "backends/render/panel_renderer.h"

namespace ovrelt::simtool {

nlohmann::json PanelJson(sim::SimPanelFactory& panel) {
  return portable::PanelStateJson(panel.parts(), panel.surface().backColor,
                                  [](const PicturePtr& p) { return sim::PictureName(p); });
}

nlohmann::json TextRunsJson(sim::SimPanelFactory& panel, float twipsPerPixel) {
  // Negated so that NaN is turned away along with zero and negatives.
  if (!(twipsPerPixel > 0)) return nlohmann::json::array();
  const render::PanelSize size = render::PanelPixelSize(panel, twipsPerPixel);
  return portable::TextRunsJson(
      panel::PaintPanel(panel.parts(), panel.surface(), twipsPerPixel, size.width, size.height));
}

}  // namespace ovrelt::simtool
