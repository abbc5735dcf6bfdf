// The function key's symbol on the real control: when the line moves to a step of another machine with
// the same function number, the key gets the symbol of that machine's definition.
#include <windows.h>
#include <ocidl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tools/hosting/dispatch_call.h"
#include "tests/win/com/host_world.h"
#include "tools/hosting/container.h"

namespace {

using namespace ovrelt::wintest;

constexpr wchar_t kProgId[] = L"OvreltSchrittleiste.Schrittleiste";
constexpr int kWidth = 1276, kHeight = 104;
constexpr char kSchrittAm[] = "Ch1.T_zyk_linie<.mw_schritt_am>";
// The example line's function 1: M1's definition names no symbol, M3's names Symbols\Glue.gif.
constexpr int kStep1OfMachine1 = 1001, kStep1OfMachine3 = 3001, kFunction = 1;
constexpr int kBothKeys = 0x300;
constexpr char kDefault[] = "Standard\\OvreltSchrittleiste\\OvreltSchrittleiste_Prog_1280.gif";
constexpr char kGlue[] = "Symbols\\Glue_1280.gif";

TEST(FunctionSymbol, AStepOfAnotherMachineWithTheSameFunctionLoadsThatMachinesSymbol) {
  ASSERT_HRESULT_SUCCEEDED(OleInitialize(nullptr));
  {
    HostWorld world("function-symbol");
    world.TypicalLine(kStep1OfMachine1, kBothKeys);
    world.Config({"var", "Ch1.T_zyk_linie<.mw_funktion>", "Integer", std::to_string(kFunction)});
    TestContainer container(kWidth, kHeight);
    ASSERT_HRESULT_SUCCEEDED(container.Create(kProgId, RECT{0, 0, kWidth, kHeight}));
    IDispatch* d = container.dispatch();
    ASSERT_NE(d, nullptr);
    ASSERT_HRESULT_SUCCEEDED(Put(d, kStart, Bool(true)));
    PumpFor(700);
    EXPECT_EQ(world.Records("resolve", kDefault).size(), 1u) << "machine 1's function 1 has the default symbol";
    EXPECT_TRUE(world.Records("resolve", kGlue).empty());

    ASSERT_TRUE(world.SetInteger(kSchrittAm, kStep1OfMachine3));
    for (int waited = 0; waited < 5000 && world.Records("resolve", kGlue).empty(); waited += 100) PumpFor(100);
    EXPECT_EQ(world.Records("resolve", kGlue).size(), 1u) << "machine 3's function 1 has its own symbol";
    PumpFor(600);
    EXPECT_EQ(world.Records("resolve", kGlue).size(), 1u) << "chosen once, on the change";
    if (::testing::Test::HasFailure()) {
      for (const auto& r : world.Records()) {
        std::string line;
        for (const auto& f : r) line += f + " | ";
        std::printf("%s\n", line.c_str());
      }
    }
    d->Release();
    container.Destroy();
  }
  OleUninitialize();
}

}  // namespace
