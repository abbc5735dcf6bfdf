#pragma once
// The `panel` of a snapshot: what a person sees of the control at that moment, read from its parts.
//   visible       any of MaschinenPic, SchrittTextPic, SchrittOkKey, SchrittFunkKey, SchrittHandPic, Line1,
//                 Line2 is visible
//   backColor     the control's own background colour (the panel colour)
//   machineSymbol picture name on MaschinenSym while MaschinenPic is visible, else null
//   symbols       picture names of the visible SchrittHandSym(1..5) in order; null for one without picture
//   text          [SchrittText(1) text, SchrittText(2) text]; text2Visible: SchrittText(2) is visible
//   okKey/funcKey visible, picture (drawn at the last redraw), down, ready, enabled (TasteFreigabe), left,
//                 width (twips), color (TastenFarbe) — all as drawn at the key's last redraw, but for
//                 visible, left and width, which show at once
// Picture names are the project-relative names the control asked for.
#include <nlohmann/json.hpp>

#include "backends/sim/sim_panel.h"

namespace ovrelt::simtool {

nlohmann::json PanelJson(sim::SimPanelFactory& panel);

}  // namespace ovrelt::simtool
