// Implements no port itself: assembles the simulated world.
#include "backends/sim/sim_world.h"

namespace ovrelt::sim {

// Joins the simulated parts into one world: platform() bundles them as ports, and module() builds
// the control's state on those ports once and keeps it.
SimWorld::SimWorld(std::filesystem::path fileArea) : files(std::move(fileArea)) {}

Platform SimWorld::platform() {
  return Platform{host,  desktop, processes,  keyboard, profiles, messageBoxes,
                  clock, screen,  moduleInfo, pictures, text,     &statuses};
}

Module& SimWorld::module() {
  // interposePorts is consulted only while the module is being made; setting it later changes
  // nothing.
  if (!module_) module_ = std::make_unique<Module>(interposePorts ? interposePorts(platform()) : platform());
  return *module_;
}

std::unique_ptr<SimPanelFactory> SimWorld::NewPanel() {
  // The callbacks hold `this`, so they must not be called after the world is gone; the twips value
  // is read afresh at each call.
  SimPanelContext context{clock,
                          trace,
                          [this] { return screen.twipsPerPixel; },
                          [this](const std::string& key) { failures.Check("LookupText", key); },
                          texts,
                          measure};
  return std::make_unique<SimPanelFactory>(std::move(context));
}

Long SimWorld::OpenHostWindow(const std::string& title) {
  SimWindow w;
  w.title = title;
  w.rect = WindowRect{0, 0, screen.widthPixels, screen.heightPixels};
  w.hostThread = true;
  Long h = desktop.Open(w);
  desktop.Activate(h);
  return h;
}

}  // namespace ovrelt::sim
