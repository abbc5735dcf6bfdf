#pragma once
// The line a long run of the control plays: five machines (the example line's pictures for M1 to M3, none
// for M4 and M5, whose pictures the control cannot load and says so), texts of one and of two lines for
// every step, and the values the controller sets, changed at random across every part of the panel; now
// and then a step of a sixth machine, which the line has not, and the control reports.
#include <filesystem>
#include <random>
#include <string>

#include "host_objects.h"
#include "tests/win/com/host_world.h"

namespace ovrelt::wintest {

// What the controller sets for the control's refresh.
struct LineState {
  int step = 0;      // mw_schritt_am: machine * 1000 + step
  int hand = 0;      // mw_handein: the symbol kinds in bits 0 to 4, the OK key in bit 8
  int customer = 0;  // mw_schritt_customer
  int function = 0;  // mw_funktion
  int hand2 = 0;     // mw_handein2: the function key in bit 9
  int ack = 0;       // the acknowledgement word of the step's machine (bit 3: acknowledged)
  bool operator==(const LineState&) const = default;
};

inline constexpr int kMachines = 5;
inline constexpr int kMachinesWithPictures = 3;
inline constexpr int kOkOffered = 0x100, kFunctionOffered = 0x200, kAcknowledged = 8;

// The state each measurement is taken in, so that what the panel shows is the same every time: both keys
// shown with their faces of machine 1's first function.
inline constexpr LineState kParked{1001, kOkOffered, 0, 1, kFunctionOffered, 0};

// The acknowledgement word's name for machine `m`.
std::string AckWordOf(int machine);

// Configures `world` (before any host object is made): the variables, the texts, the file area at `area`,
// and no record file.
void ConfigureLine(HostWorld& world, const std::filesystem::path& area);

// Writes the controller's values as they change, through a variable server of the world.
class Controller {
 public:
  Controller();
  ~Controller();
  Controller(const Controller&) = delete;
  Controller& operator=(const Controller&) = delete;
  bool ok() const { return server_ != nullptr; }
  // Writes what differs from the values last set.
  bool Set(const LineState& state);
  bool SetInteger(const std::string& name, int value);
  const LineState& now() const { return now_; }

 private:
  IOvreltVariableServer* server_ = nullptr;
  LineState now_;
  bool first_ = true;
};

// A state that differs from `from` in one to three of its parts, each drawn across all it can be; one
// change in `rareEvery` puts the step on a machine without pictures or beyond the line.
LineState NextChange(std::mt19937& random, const LineState& from, int rareEvery);

}  // namespace ovrelt::wintest
