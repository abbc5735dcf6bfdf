#pragma once
// For tests only: a call made inside the control's boundary before each call of
// the core, so that a test can make any kind of exception escape the core and
// see what the caller gets. The server never sets it.
#include "backends/com/control_object.h"

namespace ovrelt::com::boundary_probe {

// Sets the probe (null: none) for as long as it lives.
class Scoped {
 public:
  explicit Scoped(void (*probe)()) : previous_(g_inside) { g_inside = probe; }
  ~Scoped() { g_inside = previous_; }
  Scoped(const Scoped &) = delete;
  Scoped &operator=(const Scoped &) = delete;

 private:
  void (*previous_)();
};

}  // namespace ovrelt::com::boundary_probe
