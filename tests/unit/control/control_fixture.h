#pragma once
// A line with two machines (M1, M2) at 1280 pixels, its host window open, and one control on it.
#include <functional>
#include <memory>
#include <string>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"

namespace ovrelt::testing {

inline constexpr const char* kSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
inline constexpr const char* kHandEin = "Ch1.T_zyk_linie<.mw_handein>";
inline constexpr const char* kCustomer = "Ch1.T_zyk_linie<.mw_schritt_customer>";
inline constexpr const char* kFunktion = "Ch1.T_zyk_linie<.mw_funktion>";
inline constexpr const char* kHandEin2 = "Ch1.T_zyk_linie<.mw_handein2>";

struct ControlFixture {
  // `configure` runs before the control's Module is made: the place to put a layer in front of the ports.
  explicit ControlFixture(const std::function<void(sim::SimWorld&)>& configure = {}) {
    if (configure) configure(world);
    world.variables.Set(kVarAufloesung, Integer{1280});
    world.variables.Set(kVarArabisch, false);
    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_1>", "M1");
    world.variables.Set("parameter<.maschinenbez_2>", "M2");
    for (const char* v : {kSchrittAm, kHandEin, kCustomer, kFunktion, kHandEin2}) world.variables.Set(v, Integer{0});
    world.variables.Set(QuittungsVariable("M1"), Integer{0});
    world.variables.Set(QuittungsVariable("M2"), Integer{0});
    world.OpenHostWindow();
    panel = world.NewPanel();
    control = std::make_unique<Schrittleiste>(world.module(), *panel);
  }
  std::size_t ReadsOf(const std::string& name, std::size_t since = 0) const {
    std::size_t n = 0;
    for (const auto& e : world.trace.Of("read", since)) n += e.fields["name"] == name;
    return n;
  }
  sim::SimWorld world;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> control;
};

}  // namespace ovrelt::testing
