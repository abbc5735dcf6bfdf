// Implements HostObjects, VariableServer, PathResolver, ErrorReportObject for the simulated line.
#include "backends/sim/sim_host.h"

#include <algorithm>

#include "backends/portable/host_names.h"
#include "backends/portable/variant_json.h"
#include "src/platform/conversions.h"

namespace ovrelt::sim {
namespace {
// The variable server's own number for a name it does not know (0x80040201).
constexpr Long kUnknownVariable = -2147220991;

// The source of an error raised by what `op` calls: the host object's ProgID,
// as a COM object names itself, or the picture loader.
std::string SourceOf(const std::string& op) {
  // The names are those passed to Failures::Check. An operation not listed, such as
  // "CreateObject", is its own source.
  if (op == "ReadVariable" || op == "WriteVariable") return hostnames::kVariableServer;
  if (op == "ResolvePath" || op == "ChangePicture") return hostnames::kPathResolver;
  if (op == "ErrMessage" || op == "CloseMe") return hostnames::kErrorReport;
  if (op == "LookupText") return hostnames::kLanguageTexts;
  return op;
}

}  // namespace

// Throws the first pending failure that fits the operation. An entry with an empty name fits every
// name. Calls that match nothing pass and use nothing up.
void Failures::Check(const std::string& op, const std::string& name) {
  for (auto it = pending_.begin(); it != pending_.end(); ++it) {
    if (it->op != op || (!it->name.empty() && it->name != name)) continue;
    // Built before the entry may be erased, since it copies from it. An entry with count 2 fails
    // two matching calls, and the third goes through.
    RuntimeError e(it->number, it->description, SourceOf(op));
    if (--it->count <= 0) pending_.erase(it);
    throw e;
  }
}

// Looks at a value without tracing it and without using up a pending failure, unlike Read.
std::optional<Variant> LineVariables::Get(const std::string& name) const {
  auto it = values_.find(name);
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

Variant LineVariables::Read(const std::string& name) {
  // A pending failure and an unknown name both leave through the catch below, so either kind of
  // failed read is traced with its number and description before it goes on to the caller.
  try {
    failures_.Check("ReadVariable", name);
    auto it = values_.find(name);
    if (it == values_.end())
      throw RuntimeError(kUnknownVariable, "Unknown variable '" + name + "'", hostnames::kVariableServer);
    // Building the fields is skipped when nothing records them.
    if (trace_.recording()) {
      // Six times a tick: the fields of an earlier read are filled again where they have that shape (the
      // name's text keeps its buffer), and built field by field otherwise, never from an initializer list.
      nlohmann::json fields = trace_.SpareFields();
      // A reference into `fields`, so it must not be used after the move into the trace.
      auto& object = fields.get_ref<nlohmann::json::object_t&>();
      auto n = object.find("name");
      // Size 2 with both keys present means exactly these two fields. Anything else, such as the
      // name and error of a failed read, is cleared and rebuilt.
      if (object.size() == 2 && n != object.end() && n->second.is_string() && object.count("value")) {
        n->second.get_ref<std::string&>() = name;
        object.find("value")->second = portable::ToJson(it->second);
      } else {
        object.clear();
        // "name" sorts before "value", so the end is the right hint both times.
        object.emplace_hint(object.end(), "name", name);
        object.emplace_hint(object.end(), "value", portable::ToJson(it->second));
      }
      trace_.Add("read", std::move(fields));
    }
    return it->second;
  } catch (const RuntimeError& e) {
    trace_.Add("read", {{"name", name}, {"error", {{"number", e.number}, {"description", e.description}}}});
    throw;
  }
}

void LineVariables::Write(const std::string& name, const Variant& value) {
  // Checked first, so a failed write changes no value and leaves no trace entry. A name not known
  // before is created by the write, and reads find it from then on.
  failures_.Check("WriteVariable", name);
  values_[name] = value;
  trace_.Add("write", {{"name", name}, {"value", portable::ToJson(value)}});
}

// Works on the text alone and does not ask whether the file exists. Backslashes count as
// separators, so "pics\..\a.gif" gives a.gif directly under the root. Every refusal is the same
// path-not-found error.
std::string FileArea::Resolve(const std::string& relativeName) const {
  auto refuse = [&] {
    throw RuntimeError(err::kPathNotFound, "Path not found: '" + relativeName + "' lies outside the file area",
                       hostnames::kPathResolver);
  };
  if (relativeName.empty()) refuse();
  std::string name = relativeName;
  std::replace(name.begin(), name.end(), '\\', '/');
  // Refuses rooted names and drive letters, including the drive-relative form "C:x".
  if (name.front() == '/' || (name.size() >= 2 && name[1] == ':')) refuse();
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    std::string part = name.substr(start, end - start);
    if (part == "..") {
      // Tested at each step, not on the final result: "a/../../b" is refused at its second "..",
      // where nothing is left to take back.
      if (parts.empty()) refuse();
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      if (part.find(':') != std::string::npos) refuse();  // alternate streams and device names
      parts.push_back(part);
    }
    start = end + 1;
  }
  // Names such as "." or "a/.." come down to the root itself, which is not a file.
  if (parts.empty()) refuse();
  std::filesystem::path full = root_;
  // Parts hold no separator and no colon by now. That matters because appending an absolute path
  // with /= would replace the root.
  for (const auto& p : parts) full /= p;
  return full.string();
}

class SimVariableServer : public VariableServer {
 public:
  // Holds only a reference and keeps all state in the host, so the host must outlive the object,
  // and several objects from one host see the same variables.
  explicit SimVariableServer(SimHost& host) : host_(host) {}
  Variant ReadVariable(const std::string& name) override { return host_.variables_.Read(name); }
  void WriteVariable(const std::string& name, const Variant& value, Integer& result) override {
    host_.variables_.Write(name, value);
    // Reached only when the write succeeded; a failure throws and leaves the caller's result
    // untouched.
    result = 0;
  }

 private:
  SimHost& host_;
};

class SimPathResolver : public PathResolver {
 public:
  explicit SimPathResolver(SimHost& host) : host_(host) {}
  std::string ResolvePath(const std::string& relativeName) override {
    host_.failures_.Check("ResolvePath", relativeName);
    std::string full = host_.files_.Resolve(relativeName);
    // Remembered for RelativeNameOf. If two relative names lead to the same full path, the later
    // one is kept.
    host_.resolved_[full] = relativeName;
    return full;
  }
  void ChangePicture(const std::string& pictureName) override {
    // A failure armed for this picture throws before anything is recorded, so the list and the
    // trace hold only changes that went through.
    host_.failures_.Check("ChangePicture", pictureName);
    KeepNewest(host_.pictureChanges_, host_.keep_);
    host_.pictureChanges_.push_back(pictureName);
    host_.trace_.Add("changePicture", {{"name", pictureName}});
  }

 private:
  SimHost& host_;
};

class SimErrorReport : public ErrorReportObject {
 public:
  explicit SimErrorReport(SimHost& host) : host_(host) {}
  void ErrMessage(double& number, std::string& description, std::string& source, const std::string& text,
                  Boolean firstReport) override {
    // The empty name means that only a failure armed without a name can hit this call.
    host_.failures_.Check("ErrMessage", "");
    KeepNewest(host_.reports_, host_.keep_);
    // Only the exact value True marks a first report; any other non-zero value is stored as false.
    host_.reports_.push_back(ErrorReport{number, description, source, text, firstReport == True});
    ++host_.reportCount_;
    host_.trace_.Add("report", {{"number", number},
                                {"description", description},
                                {"source", source},
                                {"text", text},
                                {"first", firstReport == True}});
  }
  void CloseMe() override {
    host_.failures_.Check("CloseMe", "");
    ++host_.closed_;
    host_.trace_.Add("closeReport");
  }

 private:
  SimHost& host_;
};

// A creation that fails is error 429 of the object's ProgID whatever made it
// fail, as CreateObject gives it.
void SimHost::CheckCreate(const char* kind, const char* progId) {
  try {
    // The failure is armed under the kind, for example "PathResolver", while the error that leaves
    // here carries the ProgID. The number and text of the armed failure are dropped.
    failures_.Check("CreateObject", kind);
  } catch (const RuntimeError&) {
    throw RuntimeError(err::kCannotCreate, hostnames::kCannotCreate, progId);
  }
}

std::unique_ptr<VariableServer> SimHost::CreateVariableServer() {
  CheckCreate("VariableServer", hostnames::kVariableServer);
  return std::make_unique<SimVariableServer>(*this);
}

std::unique_ptr<PathResolver> SimHost::CreatePathResolver() {
  CheckCreate("PathResolver", hostnames::kPathResolver);
  return std::make_unique<SimPathResolver>(*this);
}

std::unique_ptr<ErrorReportObject> SimHost::CreateErrorReportObject() {
  CheckCreate("ErrorReport", hostnames::kErrorReport);
  // Counted after the check, so a failed creation does not count.
  ++created_;
  return std::make_unique<SimErrorReport>(*this);
}

// Needs the exact string ResolvePath returned. A path that was never resolved through this host
// gives an empty string.
std::string SimHost::RelativeNameOf(const std::string& fullName) const {
  auto it = resolved_.find(fullName);
  return it == resolved_.end() ? std::string() : it->second;
}

}  // namespace ovrelt::sim
