// winhost's trace, and the control's and its host objects' own words for it: the watcher's events and
// the host objects' record lines.
#include "tools/winhost/recorder.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <utility>

#include "backends/portable/command_line.h"
#include "tools/hosting/com_object.h"
#include "tools/hosting/recording_world.h"

namespace ovrelt::hosting {
// Declared by hand, beside its IID.
template <>
const IID& InterfaceId<com::IOvreltControlWatcher>() {
  return com::IID_IOvreltControlWatcher;
}
}  // namespace ovrelt::hosting

namespace ovrelt::winhost {

Recorder g_trace;
FailingPictures g_pictures;

std::string Utf8(const std::wstring& w) { return testhosts::Narrow(w.data(), w.size()); }

namespace {

// The full names the path resolver gave, with the relative names asked for: the control names its pictures
// by the files it loaded, the trace by the names it asked for, as the simulated world does.
std::map<std::string, std::string> g_resolved;

std::string RelativeNameOf(const std::string& full) {
  auto it = g_resolved.find(full);
  return it == g_resolved.end() ? std::string() : it->second;
}

nlohmann::json PictureJson(const nlohmann::json& full) {
  if (!full.is_string()) return full;
  std::string relative = RelativeNameOf(full.get<std::string>());
  return relative.empty() ? full : nlohmann::json(relative);
}

}  // namespace

nlohmann::json RenamePictures(nlohmann::json panel) {
  if (!panel.is_object()) return panel;
  if (panel.contains("machineSymbol")) panel["machineSymbol"] = PictureJson(panel["machineSymbol"]);
  if (panel.contains("symbols") && panel["symbols"].is_array())
    for (auto& sym : panel["symbols"]) sym = PictureJson(sym);
  for (const char* key : {"okKey", "funcKey"})
    if (panel.contains(key) && panel[key].is_object() && panel[key].contains("picture"))
      panel[key]["picture"] = PictureJson(panel[key]["picture"]);
  return panel;
}

namespace {

// Lives as long as the program.
std::optional<std::vector<std::string>> g_startOnly;

class Watcher final : public hosting::ComObject<hosting::Lifetime::kProgram, com::IOvreltControlWatcher> {
 public:
  HRESULT STDMETHODCALLTYPE Event(BSTR ev, BSTR fieldsJson) override {
    try {
      const std::string kind = testhosts::Narrow(ev);
      nlohmann::json fields = nlohmann::json::parse(testhosts::Narrow(fieldsJson), nullptr, false);
      if (fields.is_discarded() || !fields.is_object()) return E_INVALIDARG;
      if (kind == "mayLaunch") {
        if (!g_startOnly) return S_OK;
        return portable::FindProgram(*g_startOnly, fields.value("cmdline", std::string())).empty() ? S_FALSE : S_OK;
      }
      // One burst of keys with nothing between, as the simulated keyboard traces it.
      if (kind == "keys") {
        if (!g_trace.events.empty() && g_trace.events.back().event.ev == "keys") {
          auto& count = g_trace.events.back().event.fields["count"];
          count = count.get<int>() + 1;
        } else {
          g_trace.Add("keys", {{"count", 1}});
        }
        return S_OK;
      }
      if (kind == "picture") {
        fields["file"] = RelativeNameOf(fields.value("path", std::string()));
        g_pictures.Loaded(fields["file"].get<std::string>());
      }
      g_trace.Add(kind, std::move(fields));
      return S_OK;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }
};
Watcher g_watcher;

nlohmann::json ValueJson(const std::string& type, const std::string& text) {
  if (type == "Integer" || type == "Long") return std::strtoll(text.c_str(), nullptr, 10);
  if (type == "Single" || type == "Double") return std::strtod(text.c_str(), nullptr);
  if (type == "Boolean") return text == "True";
  if (type == "String") return text;
  if (type == "Empty") return nullptr;
  return type + ":" + text;
}

// "fail <number>" and its description as the error of a trace event.
nlohmann::json ErrorJson(const std::string& outcome, const std::string& description) {
  return {{"number", std::strtol(outcome.c_str() + 5, nullptr, 10)}, {"description", description}};
}

}  // namespace

void OnRecord(const std::vector<std::string>& f) {
  auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string(); };
  const std::string op = at(0), outcome = at(1);
  const bool ok = outcome == "ok";
  if (op == "read") {
    nlohmann::json e = {{"name", at(2)}};
    if (ok)
      e["value"] = ValueJson(at(3), at(4));
    else
      e["error"] = ErrorJson(outcome, at(6));
    g_trace.Add("read", e);
  } else if (op == "write") {
    if (ok) g_trace.Add("write", {{"name", at(2)}, {"value", ValueJson(at(3), at(4))}});
  } else if (op == "resolve") {
    if (ok) g_resolved[at(3)] = at(2);
  } else if (op == "changePicture") {
    if (ok) g_trace.Add("changePicture", {{"name", at(2)}});
  } else if (op == "lookup") {
    if (ok) g_trace.Add("lookupText", {{"key", at(2)}, {"text", at(3)}});
  } else if (op == "report") {
    if (ok)
      g_trace.Add("report", {{"number", std::strtod(at(2).c_str(), nullptr)},
                             {"description", at(3)},
                             {"source", at(4)},
                             {"text", at(5)},
                             {"first", at(6) == "True"}});
  } else if (op == "closeMe") {
    if (ok) g_trace.Add("closeReport");
  }
}

com::IOvreltControlWatcher* ControlWatcher() { return &g_watcher; }

void StartOnly(std::vector<std::string> programs) { g_startOnly = std::move(programs); }

}  // namespace ovrelt::winhost
