// Module::Variables and Module::Paths: the variable server and path resolver, created on first use.
#include "src/platform/module.h"

namespace ovrelt {

VariableServer& Module::Variables() {
  if (!variables_) variables_ = platform_.host.CreateVariableServer();
  return *variables_;
}

PathResolver& Module::Paths() {
  if (!paths_) paths_ = platform_.host.CreatePathResolver();
  return *paths_;
}

}  // namespace ovrelt
