/*
 * Turns simulator events into cleaned JSON lines and puts them in files that take their final name
 * only when complete. TraceLine picks the kinds that are written and passes their fields through
 * CleanJson and Clean, which hide secrets and replace the file area's path. TraceFileWriter takes
 * events one by one, in the order Open, Write, Commit, while WriteTraceFile takes a finished list;
 * both produce the same lines. Each writes to a ".partial" file beside the target and renames it
 * at the end.
 */
#include "tools/sim/trace_writer.h"

#include <fstream>
#include <set>

namespace ovrelt::simtool {
namespace {

const std::set<std::string> kWritten = {"read",          "write",    "report", "closeReport",  "message",     "picture",
                                        "lookupText",    "status",   "launch", "setWindowPos", "postMessage", "keys",
                                        "changePicture", "snapshot", "tick",   "press",        "hostError",
                                        "closeWindow",   "endProgram"};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to, bool wholeFolder) {
  // An empty search text matches at every position, so the loop would never end.
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    std::size_t end = at + from.size();
    // A folder only where its name ends, so "/a/line" does not rename "/a/lines".
    if (wholeFolder && end < text.size() && text[end] != '/' && text[end] != '\\' && text[end] != '\'') {
      at = end;
      continue;
    }
    text.replace(at, from.size(), to);
    // The search goes on after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    at += to.size();
  }
}

std::string LineText(const nlohmann::ordered_json& line) {
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n';
}

// Moves a complete temporary file into place.
bool Replace(const std::filesystem::path& temp, const std::filesystem::path& file, std::string* error) {
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    // Built before the temporary file is removed, since remove overwrites ec.
    if (error) *error = "cannot write " + file.string() + ": " + ec.message();
    std::filesystem::remove(temp, ec);
    return false;
  }
  return true;
}

}  // namespace

bool IsWrittenKind(const std::string& ev) { return kWritten.count(ev) != 0; }

std::string Clean(const std::string& text, const TraceWriteOptions& options) {
  std::string out = text;
  for (const auto& secret : options.secrets) ReplaceAll(out, secret, "***", false);
  ReplaceAll(out, options.fileAreaFull, options.fileAreaShown, true);
  return out;
}

nlohmann::json CleanJson(const nlohmann::json& value, const TraceWriteOptions& options) {
  if (value.is_string()) return Clean(value.get<std::string>(), options);
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& v : value) out.push_back(CleanJson(v, options));
    return out;
  }
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    // Names are cleaned as well as values, since a path or a secret can also stand in a key.
    for (const auto& [k, v] : value.items()) out[Clean(k, options)] = CleanJson(v, options);
    return out;
  }
  return value;
}

nlohmann::ordered_json TraceLine(const sim::TraceEvent& event, const TraceWriteOptions& options) {
  if (!IsWrittenKind(event.ev)) return nullptr;
  nlohmann::ordered_json line;
  // t and ev are set first because ordered_json keeps insertion order; the other fields follow in
  // name order, as plain json sorts them.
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

bool WriteWholeFile(const std::filesystem::path& file, const std::string& content, std::string* error) {
  std::filesystem::path temp = file;
  temp += ".partial";
  {
    // The inner block closes the stream before the rename. The flush comes ahead of the test
    // because buffered data may only then meet a full disk.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << content;
    out.flush();
    if (!out) {
      if (error) *error = "cannot write " + temp.string();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return false;
    }
  }
  return Replace(temp, file, error);
}

// temp_ is non-empty only between a successful Open and Commit, so a writer dropped before
// committing removes its partial file.
TraceFileWriter::~TraceFileWriter() {
  if (temp_.empty()) return;
  out_.close();
  std::error_code ignored;
  std::filesystem::remove(temp_, ignored);
}

bool TraceFileWriter::Open(const std::filesystem::path& file, TraceWriteOptions options, std::string* error) {
  file_ = file;
  temp_ = file;
  temp_ += ".partial";
  options_ = std::move(options);
  out_.open(temp_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    if (error) *error = "cannot write " + temp_.string();
    temp_.clear();
    return false;
  }
  return true;
}

void TraceFileWriter::Write(const sim::TraceEvent& event) {
  // After a failed write (a full disk) the rest is not tried: Commit says what happened.
  if (!out_) return;
  nlohmann::ordered_json line = TraceLine(event, options_);
  if (!line.is_null()) out_ << LineText(line);
}

bool TraceFileWriter::Commit(std::string* error) {
  out_.flush();
  // Noted after the flush, so it covers the last buffered data; a failure from an earlier Write is
  // still set in the stream and shows here too.
  const bool written = static_cast<bool>(out_);
  out_.close();
  if (!written || out_.fail()) {
    if (error) *error = "cannot write " + temp_.string();
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    temp_.clear();
    return false;
  }
  const std::filesystem::path temp = std::move(temp_);
  // Cleared explicitly because a moved-from path has no defined content, and the destructor takes
  // a non-empty temp_ as a file to remove.
  temp_.clear();
  return Replace(temp, file_, error);
}

bool WriteTraceFile(const std::filesystem::path& file, const std::vector<sim::TraceEvent>& events,
                    const TraceWriteOptions& options, std::string* error) {
  std::string content;
  for (const auto& e : events) {
    nlohmann::ordered_json line = TraceLine(e, options);
    if (line.is_null()) continue;
    content += LineText(line);
  }
  return WriteWholeFile(file, content, error);
}

}  // namespace ovrelt::simtool
