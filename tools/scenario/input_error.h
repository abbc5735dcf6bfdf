#pragma once
// The one failure of reading an input (scenario, texts file, definitions, argument).
#include <stdexcept>

namespace ovrelt::simtool {

// A bad input. what() is the whole one-line message, "file: place: problem".
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace ovrelt::simtool
