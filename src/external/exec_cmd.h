#pragma once
// Starts a program from a command line, optionally placed, optionally waiting for its end.
#include <string>

#include "src/platform/module.h"

namespace ovrelt {

// PosMode 1 passes the position, 2 position and size, any other value neither. A command line that
// cannot be started is not reported. While waiting, pending messages are processed every 100 ms.
void ExecCmd(Module& module, const std::string& CmdLine, Boolean Wait, Integer PosMode, Integer PosLeft,
             Integer PosTop, Integer PosWidth, Integer PosHeight);

}  // namespace ovrelt
