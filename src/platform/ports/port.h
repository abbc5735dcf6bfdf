#pragma once
// Base of every port: an abstract class with a virtual destructor that cannot be copied.

namespace ovrelt {

class Port {
 public:
  Port() = default;
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;
  virtual ~Port() = default;
};

}  // namespace ovrelt
