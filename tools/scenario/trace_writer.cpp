// trace.jsonl: which events are written, their lines (the common ones built directly), and the files.
#include "tools/scenario/trace_writer.h"

#include <array>
#include <charconv>
#include <fstream>
#include <set>

#include "tools/scenario/login_keys.h"
#include "tools/scenario/temp_file.h"

namespace ovrelt::simtool {
namespace {

const std::set<std::string> kWritten = {
    "read",         "write",         "report",     "closeReport",     "message",          "picture",
    "lookupText",   "status",        "launch",     "setWindowPos",    "postMessage",      "keys",
    "changePicture", "snapshot",     "tick",       "press",           "hostError",        "closeWindow",
    "endProgram",   "idle",          "windowOpened", "windowClosed",  "setActiveWindow", "setForegroundWindow",
    "openIcon"};

// A folder only where its name ends, so "/a/line" does not rename "/a/lines".
void RenameFolder(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    std::size_t end = at + from.size();
    if (end < text.size() && text[end] != '/' && text[end] != '\\' && text[end] != '\'') {
      at = end;
      continue;
    }
    text.replace(at, from.size(), to);
    at += to.size();
    // The rest of a path inside the file area is written with slashes, as the scenario names the area,
    // whichever system resolved it: a message then reads the same from both worlds.
    for (; at < text.size() && text[at] != '\'' && text[at] != '"'; ++at)
      if (text[at] == '\\') text[at] = '/';
  }
}

std::string LineText(const nlohmann::ordered_json& line) {
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

// A text Clean would change: it holds a secret or the file area's folder (whole or not: a false alarm only
// takes the general path).
bool NeedsCleaning(const std::string& text, const TraceWriteOptions& options) {
  if (HoldsLoginKey(text, options.secrets)) return true;
  return !options.fileAreaFull.empty() && text.find(options.fileAreaFull) != std::string::npos;
}

// Appends a JSON string as the dump above writes it, for ASCII text; false for any other (the dump's
// replacement of ill-formed UTF-8 is its own to apply).
// Which bytes a JSON string cannot hold as they are: controls, the quote and the backslash; and the bytes
// beyond ASCII, which this path leaves to the dump.
constexpr std::array<bool, 256> kSpecial = [] {
  std::array<bool, 256> special{};
  for (int c = 0; c < 256; ++c) special[static_cast<std::size_t>(c)] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
  return special;
}();

bool AppendAsciiString(const std::string& text, std::string& out) {
  const std::size_t start = out.size();
  out += '"';
  std::size_t plain = 0;  // the start of the characters not yet appended, which need no escape
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (!kSpecial[c]) continue;
    if (c >= 0x80) {
      out.resize(start);
      return false;
    }
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default: {
        static constexpr char kHex[] = "0123456789abcdef";
        const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text, plain, std::string::npos);
  out += '"';
  return true;
}

void AppendDump(const nlohmann::json& value, std::string& out) {
  out += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

template <class Number>
void AppendNumber(Number n, std::string& out) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, n).ptr;
  out.append(text, end);
}

// The line of TraceLine, dumped, without building it: a run writes about 15 of them per virtual second.
// False, with `out` as it was, where only the general path gives the same bytes (a field named like the
// leading ones, a key to be cleaned).
bool AppendLineDirect(const sim::TraceEvent& event, const TraceWriteOptions& options, std::string& out) {
  if (event.ev == "keys") return false;
  const std::size_t start = out.size();
  out += "{\"t\":";
  AppendNumber(event.t, out);
  out += ",\"ev\":";
  if (!AppendAsciiString(event.ev, out)) {
    out.resize(start);
    return false;
  }
  if (event.fields.is_object()) {
    for (const auto& [key, value] : event.fields.get_ref<const nlohmann::json::object_t&>()) {
      if (key == "t" || key == "ev" || NeedsCleaning(key, options)) {
        out.resize(start);
        return false;
      }
      out += ',';
      if (!AppendAsciiString(key, out)) AppendDump(nlohmann::json(key), out);
      out += ':';
      switch (value.type()) {
        case nlohmann::json::value_t::string: {
          const auto& text = value.get_ref<const std::string&>();
          const bool clean = NeedsCleaning(text, options);
          const std::string cleaned = clean ? Clean(text, options) : std::string();
          const std::string& shown = clean ? cleaned : text;
          if (!AppendAsciiString(shown, out)) AppendDump(nlohmann::json(shown), out);
          break;
        }
        case nlohmann::json::value_t::number_integer:
          AppendNumber(value.get<std::int64_t>(), out);
          break;
        case nlohmann::json::value_t::number_unsigned:
          AppendNumber(value.get<std::uint64_t>(), out);
          break;
        case nlohmann::json::value_t::boolean:
          out += value.get<bool>() ? "true" : "false";
          break;
        case nlohmann::json::value_t::null:
          out += "null";
          break;
        default:
          AppendDump(CleanJson(value, options), out);
      }
    }
  }
  out += "}\n";
  return true;
}

}  // namespace

bool Replace(const std::filesystem::path& temp, const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

bool IsWrittenKind(const std::string& ev) {
  // The kinds of nearly every event first: a long run asks for each of them.
  return ev == "read" || ev == "tick" || kWritten.count(ev) != 0;
}

std::string Clean(const std::string& text, const TraceWriteOptions& options) {
  std::string out = MaskLoginKeys(text, options.secrets);
  RenameFolder(out, options.fileAreaFull, options.fileAreaShown);
  return out;
}

template <class Json>
Json CleanJson(const Json& value, const TraceWriteOptions& options) {
  if (value.is_string()) return Clean(value.template get<std::string>(), options);
  if (value.is_array()) {
    Json out = Json::array();
    for (const auto& v : value) out.push_back(CleanJson(v, options));
    return out;
  }
  if (value.is_object()) {
    Json out = Json::object();
    for (const auto& [k, v] : value.items()) out[Clean(k, options)] = CleanJson(v, options);
    return out;
  }
  return value;
}
template nlohmann::json CleanJson(const nlohmann::json&, const TraceWriteOptions&);
template nlohmann::ordered_json CleanJson(const nlohmann::ordered_json&, const TraceWriteOptions&);

nlohmann::ordered_json TraceLine(const sim::TraceEvent& event, const TraceWriteOptions& options) {
  if (!IsWrittenKind(event.ev)) return nullptr;
  nlohmann::ordered_json line;
  line["t"] = event.t;
  line["ev"] = event.ev;
  if (event.ev == "keys") {
    // Which keys were typed is a login: only how many.
    line["count"] = event.fields.is_object() ? event.fields.value("count", 0) : 0;
    return line;
  }
  if (event.fields.is_object()) {
    const nlohmann::json fields = CleanJson(event.fields, options);
    for (const auto& [k, v] : fields.items()) line[k] = v;
  }
  return line;
}

void AppendTraceLineText(const sim::TraceEvent& event, const TraceWriteOptions& options, std::string& out) {
  if (!IsWrittenKind(event.ev) || AppendLineDirect(event, options, out)) return;
  out += LineText(TraceLine(event, options));
}

std::string TraceLineFields(const sim::TraceEvent& event, const TraceWriteOptions& options) {
  std::string line;
  AppendTraceLineText(event, options, line);
  std::string lead = "{\"t\":";
  AppendNumber(event.t, lead);
  lead += ",\"ev\":";
  // A field named t or ev with another value took the lead's place: only the general path knows.
  if (line.size() >= lead.size() + 2 && AppendAsciiString(event.ev, lead) && line.compare(0, lead.size(), lead) == 0) {
    if (line[lead.size()] == '}') return "";
    return "{" + line.substr(lead.size() + 1, line.size() - lead.size() - 2);
  }
  nlohmann::ordered_json fields = TraceLine(event, options);
  if (fields.is_null()) return "";
  fields.erase("t");
  fields.erase("ev");
  return fields.empty() ? "" : fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool WriteWholeFile(const std::filesystem::path& file, const std::string& content, std::string* error) {
  TempFile temp;
  if (!temp.Create(file, error)) return false;
  temp.out().write(content.data(), static_cast<std::streamsize>(content.size()));
  return temp.Commit(error);
}

bool WriteWholeFile(const OutputFolder& folder, const std::string& name, const std::string& content,
                    std::string* error) {
  TempFile temp;
  if (!temp.Create(folder, name, error)) return false;
  temp.out().write(content.data(), static_cast<std::streamsize>(content.size()));
  return temp.Commit(error);
}

TraceFileWriter::~TraceFileWriter() = default;

bool TraceFileWriter::Open(const OutputFolder& folder, const std::string& name, TraceWriteOptions options,
                           std::string* error) {
  options_ = std::move(options);
  return temp_.Create(folder, name, error);
}

bool TraceFileWriter::Open(const std::filesystem::path& file, TraceWriteOptions options, std::string* error) {
  options_ = std::move(options);
  return temp_.Create(file, error);
}

void TraceFileWriter::Write(const sim::TraceEvent& event) { folder_.Add(event); }

void TraceFileWriter::WriteFolded(const sim::TraceEvent& event) {
  if (onFolded_) onFolded_(event);
  // After a failed write (a full disk) the rest is not tried: Commit says what happened.
  if (!temp_.open() || !temp_.out()) return;
  line_.clear();
  AppendTraceLineText(event, options_, line_);
  temp_.out().write(line_.data(), static_cast<std::streamsize>(line_.size()));
}

bool TraceFileWriter::Commit(std::string* error) {
  folder_.Finish();
  return temp_.Commit(error);
}

bool WriteTraceFile(const std::filesystem::path& file, const std::vector<sim::TraceEvent>& events,
                    const TraceWriteOptions& options, std::string* error) {
  std::string content;
  TraceFolder folder([&](const sim::TraceEvent& e) { AppendTraceLineText(e, options, content); });
  for (const auto& e : events) folder.Add(e);
  folder.Finish();
  return WriteWholeFile(file, content, error);
}

}  // namespace ovrelt::simtool
