/*
 * Builds a complete simulated environment around one Schrittleiste, so that a test can set inputs,
 * run a pass and look at what the control did. The constructor writes pictures and a definitions
 * file into a temporary folder, fills variables and texts, and then creates the panel and the
 * control on it. A test calls Pass, which sets four input fields and runs SchritteAnzeigen, and
 * reads the result from the panel, the trace and the host's reports. Files, variables and panel
 * parts may be changed between passes, because the same control lives as long as its Line.
 */
#pragma once
// A line of two machines (M1, M2) with a small file area of real GIFs, and one control on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "backends/sim/sim_world.h"
#include "src/control/schrittleiste.h"
#include "src/platform/mglobal.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/stepdisplay/tiny_gif.h"

namespace ovrelt::fixture {

// Pixel sizes of the installed pictures; all differ, so a wrong picture shows in the geometry.
struct Size {
  int w, h;
};
inline constexpr Size kKeyFace{40, 40};
inline constexpr Size kHand{20, 10}, kHandS{22, 12}, kView{24, 14}, kReset{26, 16}, kStart{28, 18};
inline constexpr Size kPlus{10, 8};
inline constexpr Size kMachine1{30, 50}, kMachine2{32, 52};

// The designation goes in twice: AckWord("M2") gives "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>".
inline std::string AckWord(const std::string& designation) {
  return "Ch1." + designation + "_T_zyk_allge<.m" + designation + "_mw_visubits>";
}

class Line {
 public:
  explicit Line(Integer aufloesung = 1280, Single twipsPerPixel = 15) : root(area.path()), world(root) {
    world.screen.twipsPerPixel = twipsPerPixel;
    R = std::to_string(aufloesung);
    const std::string kinds = "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste";
    Gif("Standard\\Empty.gif", kKeyFace);
    Gif("Standard\\OK_" + R + ".gif", kKeyFace);
    Gif(kinds + "_Prog_" + R + ".gif", kKeyFace);
    Gif(kinds + "_Hand_" + R + ".gif", kHand);
    Gif(kinds + "_HandS_" + R + ".gif", kHandS);
    Gif(kinds + "_View_" + R + ".gif", kView);
    Gif(kinds + "_Reset_" + R + ".gif", kReset);
    Gif(kinds + "_Start_" + R + ".gif", kStart);
    Gif(kinds + "_Plus_" + R + ".gif", kPlus);
    Gif("Standard\\MachineSymbol_M1_" + R + ".gif", kMachine1);
    Gif("Standard\\MachineSymbol_M2_" + R + ".gif", kMachine2);
    // Function 1 of M1 has a program but no SymbolName, so its key shows the default symbol.
    Definitions("[M1_Function_1]\nProgram=notepad.exe\n");

    world.variables.Set("parameter<.maschinenanzahl>", Integer{2});
    world.variables.Set("parameter<.maschinenbez_1>", std::string("M1"));
    world.variables.Set("parameter<.maschinenbez_2>", std::string("M2"));
    world.variables.Set(kVarAufloesung, aufloesung);
    world.variables.Set(kVarArabisch, false);
    world.variables.Set(AckWord("M1"), Integer{0});
    world.variables.Set(AckWord("M2"), Integer{0});
    world.texts["@MaterialChange.M2.3"] = "Heat the mould";
    world.texts["@MaterialChange.M2.4"] = "Fill";
    world.texts["@MaterialChange.M1.0"] = "Start";

    panel = world.NewPanel();
    s = std::make_unique<Schrittleiste>(world.module(), *panel);
  }
  // Destroys the control first, while the panel and the world it was built on still exist.
  ~Line() { s.reset(); }

  // `name` is project-relative with backslashes, as the control asks for it.
  std::filesystem::path Path(std::string name) const {
    for (char& c : name)
      if (c == '\\') c = '/';
    return root / name;
  }
  void Gif(const std::string& name, Size size) { WriteTinyGif(Path(name), size.w, size.h); }
  void Remove(const std::string& name) { std::filesystem::remove(Path(name)); }
  void Definitions(const std::string& text) {
    std::filesystem::create_directories(root / "MaterialChange");
    std::ofstream(root / "MaterialChange" / "MaterialChange.dat") << text;
  }

  // schrittAm is the machine number times 1000 plus the step: 2003 is step 3 of M2, whose text is
  // stored under "@MaterialChange.M2.3". In handEin, 0x100 offers the OK key and 0x200 the
  // function key. The control remembers the previous pass, so a repeated call with equal arguments
  // tests the unchanged case.
  void Pass(Integer schrittAm, Integer handEin, Integer customer = 0, Integer funktion = 0) {
    s->SchrittAm = schrittAm;
    s->HandEin = handEin;
    s->SchrittCustomer = customer;
    s->FunktionNr = funktion;
    s->SchritteAnzeigen();
  }

  sim::SimParts::KeyButton& ok() { return panel->key("SchrittOkKey"); }
  sim::SimParts::KeyButton& funk() { return panel->key("SchrittFunkKey"); }
  sim::SimParts::Image& sym(int i) { return panel->image("SchrittHandSym(" + std::to_string(i) + ")"); }
  Single tpp() { return world.screen.twipsPerPixel; }
  const std::vector<sim::ErrorReport>& reports() { return world.host.reports(); }

  // Members are built in this order and destroyed in reverse: root takes its path from area and
  // world takes root, so neither may move above its source.
  testsupport::TempFolder area{"ovrelt-stepdisplay"};
  std::filesystem::path root;
  sim::SimWorld world;
  std::string R;
  std::unique_ptr<sim::SimPanelFactory> panel;
  std::unique_ptr<Schrittleiste> s;
};

}  // namespace ovrelt::fixture
