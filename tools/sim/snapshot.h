#pragma once
// The `panel` of a snapshot in the simulated world
// (backends/portable/panel_state.h says what it holds).
#include <nlohmann/json.hpp>

#include "backends/sim/sim_panel.h"

namespace ovrelt::simtool {

nlohmann::json PanelJson(sim::SimPanelFactory& panel);
// Its `textRuns`, from the display list the panel is drawn from at that many twips per pixel.
nlohmann::json TextRunsJson(sim::SimPanelFactory& panel, float twipsPerPixel);

}  // namespace ovrelt::simtool
