#pragma once
// The host's objects. Any member may fail by throwing RuntimeError; the factory creates each object on
// first use and the Module keeps it for the life of the process.
#include <memory>
#include <string>

#include "src/platform/ports/port.h"
#include "src/platform/vb_types.h"

namespace ovrelt {

// The host's access to the line controller's process variables.
class VariableServer : public Port {
 public:
  virtual Variant ReadVariable(const std::string& name) = 0;
  // `result` is the server's scratch output; the control never reads it.
  virtual void WriteVariable(const std::string& name, const Variant& value, Integer& result) = 0;
};

// The host's file and picture service.
class PathResolver : public Port {
 public:
  // A project-relative, backslash-separated name to the full name under which the file is opened.
  virtual std::string ResolvePath(const std::string& relativeName) = 0;
  virtual void ChangePicture(const std::string& pictureName) = 0;
};

// The outside error-report object, called late-bound by name on Windows.
class ErrorReportObject : public Port {
 public:
  virtual void ErrMessage(double& number, std::string& description, std::string& source, const std::string& text,
                          Boolean firstReport) = 0;
  virtual void CloseMe() = 0;
};

// Creates the host's objects; a failure to create is error 429.
class HostObjects : public Port {
 public:
  virtual std::unique_ptr<VariableServer> CreateVariableServer() = 0;
  virtual std::unique_ptr<PathResolver> CreatePathResolver() = 0;
  virtual std::unique_ptr<ErrorReportObject> CreateErrorReportObject() = 0;
};

// Optional listener for the status reports the function key receives; the simulator records them.
class StatusListener : public Port {
 public:
  virtual void FunktionAusgefuehrt(Integer code) = 0;
};

}  // namespace ovrelt
