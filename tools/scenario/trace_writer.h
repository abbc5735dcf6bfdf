#pragma once
// trace.jsonl: one JSON object per line, {"t": ms, "ev": kind, ...fields}. Written kinds: read, write,
// report, closeReport, message, picture, lookupText, status, launch, setWindowPos, postMessage, keys,
// changePicture, snapshot, and of our own tick (a timer tick), press (a mouse release on a key),
// hostError (a failure that escaped the control to the container) and idle (a run of idle ticks folded,
// trace_folding.h). Everything else the world records (text widths, window bookkeeping, the scenario's
// own markers) stays out.
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "backends/sim/trace.h"
#include "tools/scenario/temp_file.h"
#include "tools/scenario/trace_folding.h"

namespace ovrelt::simtool {

struct TraceWriteOptions {
  // Texts no line may contain (HiddenLoginKeys); each is shown as "***" (MaskLoginKeys).
  std::vector<std::string> secrets;
  // The file area's folder as the run saw it, and as the trace names it instead, so traces compare
  // across machines.
  std::string fileAreaFull;
  std::string fileAreaShown;
};

bool IsWrittenKind(const std::string& ev);

// The line for one event, or null for an event that is not written. A keys event keeps only its count.
nlohmann::ordered_json TraceLine(const sim::TraceEvent& event, const TraceWriteOptions& options);

// Appends the line of TraceLine as trace.jsonl has it, newline included; nothing for an event not written.
void AppendTraceLineText(const sim::TraceEvent& event, const TraceWriteOptions& options, std::string& out);

// The line's fields after t and ev, as dumped ("{...}"); "" when there are none or the event is not written.
std::string TraceLineFields(const sim::TraceEvent& event, const TraceWriteOptions& options);

// The text as any output may show it: secrets hidden, the file area's folder renamed.
std::string Clean(const std::string& text, const TraceWriteOptions& options);
// The same for every name and every text of a document, keeping its order (json or ordered_json).
template <class Json>
Json CleanJson(const Json& value, const TraceWriteOptions& options);
extern template nlohmann::json CleanJson(const nlohmann::json&, const TraceWriteOptions&);
extern template nlohmann::ordered_json CleanJson(const nlohmann::ordered_json&, const TraceWriteOptions&);

// Moves a complete temporary file into place; on failure says why and removes the temporary file.
bool Replace(const std::filesystem::path& temp, const std::filesystem::path& file, std::string* error);

// trace.jsonl written line by line as the events come, idle ticks folded, to a temporary file of its own
// (TempFile), which replaces FILE at Commit; a writer that is not committed (a failed run) leaves nothing
// behind.
class TraceFileWriter {
 public:
  TraceFileWriter() = default;
  TraceFileWriter(const TraceFileWriter&) = delete;
  TraceFileWriter& operator=(const TraceFileWriter&) = delete;
  ~TraceFileWriter();

  // False with a reason when the file cannot be made.
  bool Open(const OutputFolder& folder, const std::string& name, TraceWriteOptions options, std::string* error);
  bool Open(const std::filesystem::path& file, TraceWriteOptions options, std::string* error);
  void Write(const sim::TraceEvent& event);
  // Gets every event as the trace holds it, folded, and those never written, in order (the storyboard).
  void SetFoldedListener(TraceFolder::Sink listener) { onFolded_ = std::move(listener); }
  bool Commit(std::string* error);

 private:
  void WriteFolded(const sim::TraceEvent& event);

  TraceWriteOptions options_;
  TempFile temp_;
  TraceFolder folder_{[this](const sim::TraceEvent& e) { WriteFolded(e); }};
  TraceFolder::Sink onFolded_;
  std::string line_;  // reused: a line costs no allocation once it has grown
};

// Writes through a temporary file that replaces the old one only when complete, idle ticks folded. False
// with a reason.
bool WriteTraceFile(const std::filesystem::path& file, const std::vector<sim::TraceEvent>& events,
                    const TraceWriteOptions& options, std::string* error);

// Writes `content` the same way.
bool WriteWholeFile(const std::filesystem::path& file, const std::string& content, std::string* error);
// The same as `name` in a held folder.
bool WriteWholeFile(const OutputFolder& folder, const std::string& name, const std::string& content,
                    std::string* error);

}  // namespace ovrelt::simtool
