#pragma once
// The panel in pixels from the control's own model of it in twips (its `panel` state's geometry): the
// place the host gives it, and where a mouse presses a key.
#include <string>

#include "tools/scenario/scenario.h"

#include <windows.h>

namespace ovrelt::winhost {

// The panel's extent, as the simulator frames its snapshots; 0x0 without geometry.
SIZE PanelExtent(const nlohmann::json& panel);

// The centre of a key that is shown, in the control's client pixels; false for a key that is not shown,
// which no mouse can press.
bool KeyCentre(const nlohmann::json& panel, const std::string& key, POINT* centre);

}  // namespace ovrelt::winhost
