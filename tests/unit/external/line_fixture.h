#pragma once
// A line with two machines, a host window and one control, and a definitions file written per test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"
#include "tests/support/temp_folder.h"

namespace ovrelt::fixture {

struct Line {
  // `definitions` is the text of MaterialChange/MaterialChange.dat.
  explicit Line(const std::string& definitions) : dir(area.path()), world(dir) {
    std::filesystem::create_directories(dir / "MaterialChange");
    std::ofstream(dir / "MaterialChange" / "MaterialChange.dat") << definitions;
    world.variables.Set(kVarAufloesung, Integer{1280});
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_1>", "M1");
    world.variables.Set("parameter<.maschinenbez_2>", "M2");
  }
  ~Line() { s.reset(); }

  // The host opens its window and makes it active before it creates the control.
  Schrittleiste& Create() {
    if (!host) host = world.OpenHostWindow();
    panel = world.NewPanel();
    s = std::make_unique<Schrittleiste>(world.module(), *panel);
    s->StartAktiv = True;
    s->SchrittAm = 1003;
    s->FunktionNr = 3;
    return *s;
  }

  Long Window(const std::string& title, WindowRect rect = {100, 100, 740, 580}) {
    sim::SimWindow w;
    w.title = title;
    w.rect = rect;
    return world.desktop.Open(w);
  }

  sim::SimParts::KeyButton& funk() { return panel->key("SchrittFunkKey"); }
  // Nothing is left open: the control's end looks for no window to close or put back. Ends the control.
  void ExpectNothingLeftToClose() {
    const std::size_t mark = world.trace.Mark();
    const auto walks = world.desktop.getWindowCalls();
    s->UserControl_Terminate();
    EXPECT_EQ(world.desktop.getWindowCalls(), walks) << "the control's end looked for a window";
    EXPECT_EQ(world.trace.Count("postMessage", mark), 0u);
    EXPECT_EQ(world.trace.Count("setWindowPos", mark), 0u);
  }
  const std::vector<Integer>& statuses() const { return world.statuses.codes; }
  std::vector<sim::TraceEvent> Of(const std::string& ev, std::size_t since = 0) const {
    return world.trace.Of(ev, since);
  }

  testsupport::TempFolder area{"ovrelt-external"};
  std::filesystem::path dir;
  sim::SimWorld world;
  Long host = 0;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> s;
};

}  // namespace ovrelt::fixture
