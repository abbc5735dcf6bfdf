#pragma once
// The dry run's report in plain words: what one trace event means to the engineer reading the report
// (a press, a report to the host, a program started), its names cleaned as every output cleans them.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "backends/sim/trace.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {

// Who or what an event comes from, for its mark on the page.
enum class Actor { Operator, Host, Line, Control, Program, Problem };
const char* ActorClass(Actor actor);  // "operator", "host", ...

struct EventWords {
  std::string text;  // one sentence, not escaped
  Actor actor = Actor::Control;
  bool problem = false;  // the summary lists it among the problems
};

// The words of an event the report lists (not a tick, a read, an idle run or a snapshot); no text for one
// another event says better (the scenario's desktop action, which the trace's closeWindow tells).
EventWords WordsOf(const sim::TraceEvent& event, const TraceWriteOptions& options);

// "3.600 s"; a run of an hour and more as "1 h 02 min 03.600 s".
std::string Seconds(std::int64_t ms);
// An error number as the engineer looks it up: "76", "-2147467259 (0x80004005)".
std::string ErrorNumber(const nlohmann::json& number);
// The procedure a report names: its text after the last "###" ("WerteLesen"), or "" for none.
std::string ReportProcedure(const std::string& reportText);
// A report's plain words: "-2147467259 (0x80004005) in WerteLesen: Variable server busy
// (OvreltSchrittleiste.VariableServer)".
std::string ReportText(const nlohmann::json& fields, const TraceWriteOptions& options);
// "OK key", "function key", or the part's own name.
std::string KeyWord(const std::string& key);

// The step code's variable and a machine's acknowledgement word (whose designation it gives).
inline constexpr char kStepCodeVariable[] = "Ch1.T_zyk_linie<.mw_schritt_am>";
bool IsAcknowledgementWord(const std::string& variable, std::string* designation);
// The acknowledgement bit the operator's OK key sets.
inline constexpr std::int64_t kAcknowledgedBit = 8;

}  // namespace ovrelt::simtool
