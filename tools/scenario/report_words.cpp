// Plain words for the trace's events, the report's numbers and times.
#include "tools/scenario/report_words.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <string_view>

#include "tools/scenario/page_style.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;

// Turns one trace event into a sentence, the actor it comes from and a problem flag. WordsOf picks
// the wording by the event's name and hands scenario actions to ScenarioWords; both read fields
// through small helpers that give a fallback when a field is absent or null, so an incomplete
// event still yields a sentence. Names and values pass through Clean with the caller's options on
// their way into the text. No function keeps state between calls, so events can be worded in any
// order. RunDigest uses ReportText, WordsOf and IsAcknowledgementWord too, which keeps its summary
// in the same words.
std::string Str(const json& fields, const char* key, const TraceWriteOptions& o) {
  if (!fields.is_object()) return {};
  auto it = fields.find(key);
  if (it == fields.end() || it->is_null()) return {};
  if (it->is_string()) return Clean(it->get<std::string>(), o);
  // Numbers, arrays and objects come out as compact JSON. The replace handler puts a substitute
  // character for invalid UTF-8, where the default handler would throw.
  return Clean(it->dump(-1, ' ', false, json::error_handler_t::replace), o);
}

// Only a real JSON boolean counts: a missing field, null or the number 0 gives `otherwise`.
// WordsOf passes true for "ok", so an event without that field reads as a success.
bool Flag(const json& fields, const char* key, bool otherwise) {
  if (!fields.is_object()) return otherwise;
  auto it = fields.find(key);
  return it != fields.end() && it->is_boolean() ? it->get<bool>() : otherwise;
}

// Text that looks like a number is not parsed and gives `otherwise`. A floating value loses its
// fraction toward zero, so 2.9 gives 2.
std::int64_t Int(const json& fields, const char* key, std::int64_t otherwise = 0) {
  if (!fields.is_object()) return otherwise;
  auto it = fields.find(key);
  if (it == fields.end() || !it->is_number()) return otherwise;
  return it->is_number_float() ? static_cast<std::int64_t>(it->get<double>()) : it->get<std::int64_t>();
}

std::string Quoted(const std::string& text) { return "\u201C" + text + "\u201D"; }

// Only strings get quotation marks, so the text “5” and the number 5 stay distinguishable in the
// report.
std::string ValueText(const json& value, const TraceWriteOptions& o) {
  if (value.is_string()) return Quoted(Clean(value.get<std::string>(), o));
  return Clean(value.dump(-1, ' ', false, json::error_handler_t::replace), o);
}

// What the line's variables are to the step display, named as an engineer of the line names them.
std::string VariableName(const std::string& name) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {kStepCodeVariable, "step code"},
      {"Ch1.T_zyk_linie<.mw_handein>", "hand input word"},
      {"Ch1.T_zyk_linie<.mw_handein2>", "second hand input word"},
      {"Ch1.T_zyk_linie<.mw_funktion>", "function number"},
      {"Ch1.T_zyk_linie<.mw_schritt_customer>", "customer step"},
      {"parameter<.maschinenanzahl>", "machine count"},
      {"parameter<.aufloesung>", "screen width"},
      {"Ch-1.param_client<.arabisch>", "right-to-left flag"},
      {"Ch-1.intern<.passwort>", "password level"}};
  // Exact names go first, then the two patterns that carry a machine in the name. A name that fits
  // nothing is returned as it is, so an unknown variable still shows up.
  if (auto it = kNames.find(name); it != kNames.end()) return it->second;
  std::string designation;
  if (IsAcknowledgementWord(name, &designation)) return "acknowledgement word of " + designation;
  constexpr std::string_view kDesignation = "parameter<.maschinenbez_";
  // The size test allows exactly one character between the prefix and the closing bracket:
  // "parameter<.maschinenbez_3>" gives "designation of machine 3". A name with two characters
  // there, such as "_12>", fails the test and is shown raw.
  if (name.starts_with(kDesignation) && name.size() == kDesignation.size() + 2 && name.back() == '>')
    return std::string("designation of machine ") + name[kDesignation.size()];
  return name;
}

// The thousands hold the machine and the rest the step: 3012 gives "machine 3, step 12". Codes up
// to 999, zero and negatives included, have no machine part and mean no active step.
std::string StepCodeMeaning(std::int64_t code) {
  if (code <= 999) return "no step active";
  return "machine " + std::to_string(code / 1000) + ", step " + std::to_string(code % 1000);
}

std::string Assignment(const std::string& rawName, const json& value, const TraceWriteOptions& o) {
  const std::string name = Clean(rawName, o);
  std::string text = VariableName(name) + " " + ValueText(value, o);
  // The raw name is compared, not the cleaned one, so the meaning is added whatever Clean does to
  // the shown name. A value of 2005 reads "step code 2005 (machine 2, step 5)".
  if (rawName == kStepCodeVariable && value.is_number())
    text += " (" + StepCodeMeaning(value.get<std::int64_t>()) + ")";
  return text;
}

// A value that is no object is worded as a single value, and an empty object gives empty text.
// nlohmann's default object sorts its keys, so the assignments appear in name order, not in the
// order the scenario wrote them.
std::string Joined(const json& object, const TraceWriteOptions& o) {
  std::string out;
  if (!object.is_object()) return ValueText(object, o);
  for (const auto& [name, value] : object.items()) out += (out.empty() ? "" : ", ") + Assignment(name, value, o);
  return out;
}

std::string PropertyValue(const std::string& property, const json& value, const TraceWriteOptions& o) {
  if (property == "BackColor" && value.is_number()) {
    const auto colour = value.get<std::int64_t>();
    char hex[32];
    // The mask keeps the low 32 bits, so a negative colour prints as eight digits instead of
    // sixteen: -2147483633 gives "&H8000000F". 65535 gives "&H0000FFFF", followed by its colour
    // word.
    std::snprintf(hex, sizeof hex, "&H%08llX", static_cast<unsigned long long>(colour) & 0xFFFFFFFFull);
    std::string text = hex;
    if (colour == 0xFFFF) text += " (yellow)";
    if (colour == 0xC0C0C0) text += " (light grey)";
    return text;
  }
  // These properties are flags that may arrive as numbers; any value but zero is true, so both 1
  // and -1 read "True". A JSON boolean is not a number and goes on to ValueText, which writes it
  // in lower case.
  if ((property == "start" || property == "HandOkErlaubt" || property == "KopfzeileGedrueckt") && value.is_number())
    return value.get<std::int64_t>() != 0 ? "True" : "False";
  return ValueText(value, o);
}

// Each action is worded only if its detail has the expected shape. A "set" whose detail is no
// object, or a "call" with an empty one, falls through to the general sentence at the end, so
// nothing the scenario did goes untold.
EventWords ScenarioWords(const json& f, const TraceWriteOptions& o) {
  const std::string action = Str(f, "action", o);
  // The key is tested before it is read because operator[] on a const json requires the key to
  // exist. Without it, detail is null and the shape tests below fail.
  const json detail = f.is_object() && f.contains("detail") ? f["detail"] : json();
  if (action == "set" && detail.is_object()) {
    std::string text;
    for (const auto& [name, value] : detail.items())
      text += (text.empty() ? "" : ", ") + Clean(name, o) + " = " + PropertyValue(name, value, o);
    return {"The host sets " + text, Actor::Host};
  }
  if (action == "call") {
    if (detail.is_string()) return {"The host calls " + Clean(detail.get<std::string>(), o), Actor::Host};
    // An object holds the called method as its key and the argument as its value. Only the first
    // entry is worded, and begin() may be read only because the object is not empty.
    if (detail.is_object() && !detail.empty())
      return {"The host calls " + Clean(detail.begin().key(), o) + " with " + ValueText(detail.begin().value(), o),
              Actor::Host};
  }
  if (action == "variables") return {"The line sets " + Joined(detail, o), Actor::Line};
  if (action == "fail" && detail.is_object()) {
    std::string text = "The scenario makes " + Str(detail, "op", o);
    const std::string name = Str(detail, "name", o);
    if (!name.empty()) text += " of " + name;
    // A missing count means one failure, worded "once"; a count of 3 gives "fail 3 times". A
    // missing number becomes null, which ErrorNumber words as "(no number)".
    const std::int64_t count = Int(detail, "count", 1);
    text += " fail " + (count == 1 ? std::string("once") : std::to_string(count) + " times") + ": " +
            ErrorNumber(detail.value("number", json())) + " " + Quoted(Str(detail, "description", o));
    return {text, Actor::Host};
  }
  // The world's own closeWindow and endProgram tell the operator's hand on the desktop, with its outcome.
  if (action == "desktop") return {"", Actor::Operator};
  if (action == "destroy") return {"The container destroys the control", Actor::Host};
  return {"The scenario: " + action + " " + ValueText(detail, o), Actor::Host};
}

std::string WindowOf(const json& f, const TraceWriteOptions& o) { return Quoted(Str(f, "window", o)); }

}  // namespace

// There is no default label, so a compiler that checks switches can warn when an Actor is added
// without a class. Control leaves through the break, which also gives the function a return value
// for every path.
const char* ActorClass(Actor actor) {
  switch (actor) {
    case Actor::Operator:
      return "operator";
    case Actor::Host:
      return "host";
    case Actor::Line:
      return "line";
    case Actor::Program:
      return "program";
    case Actor::Problem:
      return "problem";
    case Actor::Control:
      break;
  }
  return "control";
}

std::string Seconds(std::int64_t ms) {
  char text[64];
  const bool negative = ms < 0;
  // Negating after the conversion to unsigned is defined even for the smallest 64-bit value, whose
  // magnitude does not fit a signed one.
  const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  // For 3723600 ms this gives 1 hour, 62 % 60 = 2 minutes and 3600 ms left over, printed as "1 h
  // 02 min 03.600 s". The remainder is whole milliseconds below 60000, so rounding cannot show
  // 60.000 seconds.
  const unsigned long long hours = a / 3600000, minutes = a / 60000 % 60, millis = a % 60000;
  if (hours)
    std::snprintf(text, sizeof text, "%s%llu h %02llu min %06.3f s", negative ? "-" : "", hours, minutes,
                  static_cast<double>(millis) / 1000.0);
  else if (minutes)
    std::snprintf(text, sizeof text, "%s%llu min %06.3f s", negative ? "-" : "", minutes,
                  static_cast<double>(millis) / 1000.0);
  else
    std::snprintf(text, sizeof text, "%s%.3f s", negative ? "-" : "", static_cast<double>(millis) / 1000.0);
  return text;
}

std::string ErrorNumber(const json& number) {
  if (!number.is_number()) return number.is_null() ? std::string("(no number)") : number.dump();
  const double value = number.get<double>();
  // Fractions, infinities and values too large for a long long are printed as JSON writes them.
  // The limit lies just under 2^63, which keeps the cast below within range.
  if (!std::isfinite(value) || std::floor(value) != value || std::fabs(value) > 9.2e18) return number.dump();
  const auto whole = static_cast<long long>(value);
  std::string text = std::to_string(whole);
  // An HRESULT is a negative 32-bit number: its hexadecimal form is what one looks up.
  if (whole < 0 && whole >= -2147483648LL) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(static_cast<std::uint32_t>(whole)));
    text += std::string(" (") + hex + ")";
  }
  return text;
}

std::string ReportProcedure(const std::string& reportText) {
  // The last mark counts, so "A###B###WerteLesen" gives "WerteLesen". A text that ends with the
  // mark gives an empty name, just like one without a mark.
  const std::size_t at = reportText.rfind("###");
  return at == std::string::npos ? std::string() : reportText.substr(at + 3);
}

std::string ReportText(const json& f, const TraceWriteOptions& o) {
  // The object test comes first because value() throws on a json that is no object. The number and
  // the colon are written in any case, while procedure and source are left out when empty.
  std::string text = ErrorNumber(f.is_object() ? f.value("number", json()) : json());
  const std::string procedure = ReportProcedure(Str(f, "text", o));
  if (!procedure.empty()) text += " in " + procedure;
  text += ": " + Str(f, "description", o);
  const std::string source = Str(f, "source", o);
  if (!source.empty()) text += " (" + source + ")";
  return text;
}

std::string KeyWord(const std::string& key) {
  if (key == "SchrittOkKey") return kOkKeyWord;
  if (key == "SchrittFunkKey") return kFunctionKeyWord;
  return key;
}

bool IsAcknowledgementWord(const std::string& variable, std::string* designation) {
  constexpr std::string_view kHead = "Ch1.", kMiddle = "_T_zyk_allge<.m", kTail = "_mw_visubits>";
  if (!variable.starts_with(kHead) || !variable.ends_with(kTail)) return false;
  // The search starts behind the head, so what lies between head and middle is the designation:
  // "Ch1.M1_T_zyk_allge<.m1_mw_visubits>" has the middle at 6 and gives "M1". The part between
  // middle and tail is not checked.
  const std::size_t middle = variable.find(kMiddle, kHead.size());
  if (middle == std::string::npos) return false;
  // Written only on a match, so the caller's string is unchanged when the result is false. A null
  // pointer is allowed for callers that want just the answer.
  if (designation) *designation = variable.substr(kHead.size(), middle - kHead.size());
  return true;
}

// The first matching name decides. Where a return leaves out the actor or the flag, the defaults
// of EventWords apply: the control as actor, and no problem.
EventWords WordsOf(const sim::TraceEvent& e, const TraceWriteOptions& o) {
  const json& f = e.fields;
  const std::string& ev = e.ev;
  if (ev == "scenario") return ScenarioWords(f, o);
  if (ev == "press") return {"The operator presses the " + KeyWord(Str(f, "key", o)), Actor::Operator};
  if (ev == "report") return {"Report to the host: " + ReportText(f, o), Actor::Problem, true};
  if (ev == "message") return {"Message box to the operator: " + Quoted(Str(f, "text", o)), Actor::Problem, true};
  if (ev == "hostError") {
    std::string text = "A failure reached the host during " + Str(f, "during", o) + ": ";
    // The number is named only if the event has one; otherwise the sentence goes straight to the
    // description instead of saying "(no number)".
    if (f.is_object() && f.contains("number")) text += ErrorNumber(f["number"]) + " ";
    return {text + Str(f, "description", o), Actor::Problem, true};
  }
  if (ev == "status") {
    const int code = static_cast<int>(Int(f, "code"));
    // StatusCodeIsProblem sets both the actor and the flag, so the mark on the page and the
    // summary agree. RunDigest::Event asks the same function before it lists a status.
    return {"Status " + std::to_string(code) + " (" + StatusCodeWord(code) + "): " + StatusCodeMeaning(code),
            StatusCodeIsProblem(code) ? Actor::Problem : Actor::Program, StatusCodeIsProblem(code)};
  }
  if (ev == "picture") {
    if (Flag(f, "ok", true)) return {"Picture loaded: " + Str(f, "file", o), Actor::Control};
    return {"Picture cannot be loaded: " + Str(f, "file", o) + " (" + Str(f, "path", o) + ")", Actor::Problem, true};
  }
  if (ev == "write") {
    // The name stays raw here because Assignment cleans it itself and IsAcknowledgementWord has to
    // match the variable's real spelling.
    const std::string name = f.is_object() ? f.value("name", std::string()) : std::string();
    // A failed write is marked as a problem, but its flag stays false; RunDigest does not list one
    // either. A launch that fails is treated the same way below.
    if (f.is_object() && f.contains("error"))
      return {"Writing the " + VariableName(Clean(name, o)) + " failed: " + Str(f, "error", o), Actor::Problem};
    std::string text =
        "The control writes the " + Assignment(name, f.is_object() ? f.value("value", json()) : json(), o);
    std::string designation;
    // Only the one bit matters, whatever else the word holds: 12 & 8 is 8 and counts as
    // acknowledged, 4 & 8 is 0 and does not.
    if (IsAcknowledgementWord(name, &designation) && (Int(f, "value") & kAcknowledgedBit))
      text += ": the step is acknowledged";
    return {text, Actor::Control};
  }
  if (ev == "read") return {"The control reads the " + Assignment(Str(f, "name", o), f.value("value", json()), o)};
  if (ev == "lookupText") return {"Text " + Str(f, "key", o) + " reads " + Quoted(Str(f, "text", o))};
  if (ev == "closeReport") return {"The error-report object is closed"};
  if (ev == "launch") {
    std::string text = "The control starts " + Quoted(Str(f, "cmdline", o));
    if (!Flag(f, "ok", true)) return {text + ": it cannot be started", Actor::Problem};
    return {text, Actor::Program};
  }
  if (ev == "setWindowPos") {
    std::string text = "The control places " + WindowOf(f, o);
    const std::string after = Str(f, "insertAfter", o);
    // Coordinates are told only when a width or height came with the call. A call that merely
    // changes the stacking order would otherwise read as a move to 0, 0.
    if (Int(f, "cx") > 0 || Int(f, "cy") > 0)
      text += " at " + std::to_string(Int(f, "x")) + ", " + std::to_string(Int(f, "y")) + ", " +
              std::to_string(Int(f, "cx")) + " \u00D7 " + std::to_string(Int(f, "cy")) + " pixels";
    if (after == "HWND_TOPMOST") text += ", on top of all windows";
    if (after == "HWND_NOTOPMOST") text += ", no longer on top";
    if (after == "HWND_BOTTOM") text += ", behind the others";
    return {text, Actor::Program};
  }
  if (ev == "postMessage") {
    // 16 is WM_CLOSE in Windows, the message that requests closing; other messages are given by
    // number.
    if (Int(f, "msg") == 16) return {"The control asks " + WindowOf(f, o) + " to close", Actor::Program};
    return {"The control posts message " + std::to_string(Int(f, "msg")) + " to " + WindowOf(f, o), Actor::Program};
  }
  // Only the count is read from the event, so the typed text does not enter the report.
  if (ev == "keys")
    return {"The control types " + std::to_string(Int(f, "count")) + " keystrokes (not shown)", Actor::Program};
  if (ev == "changePicture")
    return {"The control asks the host to show the picture " + Quoted(Str(f, "name", o)), Actor::Host};
  if (ev == "windowOpened") return {"The window " + WindowOf(f, o) + " opens", Actor::Program};
  if (ev == "windowClosed") return {"The window " + WindowOf(f, o) + " closes", Actor::Program};
  if (ev == "setActiveWindow") return {"The control activates " + WindowOf(f, o), Actor::Program};
  if (ev == "setForegroundWindow")
    return {"The control brings " + WindowOf(f, o) + " to the front" + (Flag(f, "ok", true) ? "" : " (refused)"),
            Actor::Program};
  if (ev == "openIcon")
    return {"The control restores " + WindowOf(f, o) + " from its icon" +
                (Flag(f, "ok", true) ? "" : " (it was not minimised)"),
            Actor::Program};
  if (ev == "closeWindow")
    return {
        "The operator closes the window " + WindowOf(f, o) + (Flag(f, "ok", true) ? "" : ": no such window is open"),
        Actor::Operator};
  if (ev == "endProgram")
    return {"The operator ends the program " + Str(f, "program", o) + " (" + std::to_string(Int(f, "processes")) +
                (Int(f, "processes") == 1 ? " process)" : " processes)"),
            Actor::Operator};
  // An event kind without wording of its own is shown by name with its fields as the trace line
  // writes them, so a new kind appears in the report before anyone words it here.
  std::string fields = TraceLineFields(e, o);
  return {ev + (fields.empty() ? "" : " " + fields)};
}

}  // namespace ovrelt::simtool
