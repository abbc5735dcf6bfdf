#pragma once
// The three readers of the definitions file. The file is read afresh on every call.
#include <string>

#include "src/platform/module.h"

namespace ovrelt {

std::string LoadIniString(Module& module, const std::string& Section, const std::string& Entry,
                          const std::string& File, Boolean UseProjectPath, Boolean ShowMessage);
Integer LoadIniInteger(Module& module, const std::string& Section, const std::string& Entry, const std::string& File,
                       Boolean UseProjectPath, Boolean ShowMessage);
Boolean LoadIniBoolean(Module& module, const std::string& Section, const std::string& Entry, const std::string& File,
                       Boolean UseProjectPath, Boolean ShowMessage);

}  // namespace ovrelt
