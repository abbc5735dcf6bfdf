#pragma once
// For tests only: a call made inside the control's boundary before each call of
// the core, or as a member begins, so that a test can make any kind of exception
// escape there and see what the caller gets. The server never sets them.
#include "backends/com/control_object.h"

namespace ovrelt::com::boundary_probe {

// Sets the probe (null: none) for as long as it lives, inside the core's call or, with &g_entering, as a
// member begins.
class Scoped {
 public:
  explicit Scoped(void (*probe)(), void (**where)() = &g_inside) : where_(where), previous_(*where) { *where = probe; }
  ~Scoped() { *where_ = previous_; }
  Scoped(const Scoped &) = delete;
  Scoped &operator=(const Scoped &) = delete;

 private:
  void (**where_)();
  void (*previous_)();
};

}  // namespace ovrelt::com::boundary_probe
