// The line of a long run of the control (soak_line.h).
#include "tests/win/soak/soak_line.h"

#include <oleauto.h>

#include "backends/win32/host_progids.h"
#include "src/control/line_variables.h"

namespace ovrelt::wintest {
namespace {

// Sets up and drives a simulated line for a long run of the control. ConfigureLine gives the world
// its variables and texts, and has to run before a Controller creates its variable server.
// NextChange then draws a new state from the previous one, and Controller::Set writes the fields
// that differ. AckWordOf links the two sides, since the word configured for a machine and the word
// written later must have the same name.
constexpr int kSteps = 10;  // step numbers 0 to 9
constexpr int kSymbolKinds = 0x1F;
constexpr int kCustomerStep = 7;
constexpr int kFunctions = 3;
constexpr int kOtherAckBits = 0x11;

// Long enough to need the second line at every resolution.
constexpr char kLongText[] =
    "Purge the screw and check the melt through the recipe, then let the temperature settle before the next "
    "step is confirmed with OK";

std::string Designation(int machine) { return "M" + std::to_string(machine); }

}  // namespace

// The designation goes in twice: machine 2 gives "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>".
std::string AckWordOf(int machine) {
  const std::string b = Designation(machine);
  return "Ch1." + b + "_T_zyk_allge<.m" + b + "_mw_visubits>";
}

void ConfigureLine(HostWorld& world, const std::filesystem::path& area) {
  world.Config({"record", "off"});
  world.Config({"var", "parameter<.maschinenanzahl>", "Integer", std::to_string(kMachines)});
  for (int m = 1; m <= kMachines; ++m)
    world.Config({"var", "parameter<.maschinenbez_" + std::to_string(m) + ">", "String", Designation(m)});
  world.Config({"var", "parameter<.aufloesung>", "Integer", "1280"});
  world.Config({"var", "Ch-1.param_client<.arabisch>", "Boolean", "False"});
  for (const char* name : {kVarSchrittAm, kVarHandEin, kVarSchrittCustomer, kVarFunktion, kVarHandEin2})
    world.Config({"var", name, "Integer", "0"});
  world.Config({"var", "Ch-1.intern<.passwort>", "Integer", "0"});
  for (int m = 1; m <= kMachines; ++m) {
    world.Config({"var", AckWordOf(m), "Integer", "0"});
    // Even steps get the long text and odd ones a short one, so "@MaterialChange.M2.3" reads "Step
    // 3 of M2".
    for (int s = 0; s < kSteps; ++s)
      world.Config({"text", "@MaterialChange." + Designation(m) + "." + std::to_string(s),
                    s % 2 ? "Step " + std::to_string(s) + " of " + Designation(m) : std::string(kLongText)});
  }
  world.Config({"root", area.string()});
}

Controller::Controller() {
  CLSID clsid;
  // COM must already be initialised on this thread. If either call fails, the pointer stays null,
  // ok() is false and SetInteger refuses every write.
  if (FAILED(CLSIDFromProgID(win::kVariableServerProgId, &clsid)) ||
      FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IOvreltVariableServer,
                              reinterpret_cast<void**>(&server_))))
    server_ = nullptr;
}

Controller::~Controller() {
  if (server_) server_->Release();
}

bool Controller::SetInteger(const std::string& name, int value) {
  if (!server_) return false;
  const std::wstring wide(name.begin(), name.end());
  BSTR b = SysAllocString(wide.c_str());
  VARIANT v;
  VariantInit(&v);
  // The value travels as 16 bits; the largest step drawn here, 6009, fits.
  V_VT(&v) = VT_I2;
  V_I2(&v) = static_cast<short>(value);
  short result = 0;
  const bool ok = SUCCEEDED(server_->WriteVariable(b, v, &result));
  SysFreeString(b);
  return ok;
}

bool Controller::Set(const LineState& s) {
  bool ok = true;
  auto set = [&](int LineState::*field, const std::string& name) {
    // SetInteger stands before `&& ok` so that one failed write does not skip the later ones.
    if (first_ || s.*field != now_.*field) ok = SetInteger(name, s.*field) && ok;
  };
  set(&LineState::step, kVarSchrittAm);
  set(&LineState::hand, kVarHandEin);
  set(&LineState::customer, kVarSchrittCustomer);
  set(&LineState::function, kVarFunktion);
  set(&LineState::hand2, kVarHandEin2);
  const int machine = s.step / 1000;
  // Each machine has its own word, so going from 1001 to 2001 writes M2's word even if `ack` is
  // unchanged. Machine 6 has none and is passed over.
  if (machine >= 1 && machine <= kMachines && (first_ || s.ack != now_.ack || machine != now_.step / 1000))
    ok = SetInteger(AckWordOf(machine), s.ack) && ok;
  now_ = s;
  first_ = false;
  return ok;
}

LineState NextChange(std::mt19937& random, const LineState& from, int rareEvery) {
  // `below` must be at least 1, and so must `rareEvery`.
  auto draw = [&](int below) { return std::uniform_int_distribution<int>(0, below - 1)(random); };
  LineState s = from;
  // Draws can repeat the old value or toggle a bit twice, so it draws again until something
  // differs.
  while (s == from) {
    for (int parts = 1 + draw(3); parts > 0; --parts) {
      switch (draw(6)) {
        case 0: {
          // The rare ones: M4, M5 (no pictures) and machine 6 (none of the line).
          const int machine = draw(rareEvery) == 0
                                  ? kMachinesWithPictures + 1 + draw(kMachines + 1 - kMachinesWithPictures)
                                  : 1 + draw(kMachinesWithPictures);
          s.step = machine * 1000 + draw(kSteps);
          break;
        }
        case 1:
          // Replaces the low five bits and keeps the OK bit: 0x105 with a draw of 0x1A becomes
          // 0x11A.
          s.hand = (s.hand & ~kSymbolKinds) | draw(kSymbolKinds + 1);
          break;
        case 2:
          s.hand ^= kOkOffered;
          break;
        case 3:
          s.customer = draw(2) ? kCustomerStep : 0;
          break;
        case 4:
          s.function = draw(kFunctions + 1);
          s.hand2 = draw(2) ? kFunctionOffered : 0;
          break;
        default:
          // Half the draws acknowledge; a quarter set other bits without bit 3, and a quarter
          // clear the word.
          s.ack = draw(2) ? kAcknowledged : draw(2) ? kOtherAckBits : 0;
          break;
      }
    }
  }
  return s;
}

}  // namespace ovrelt::wintest
