// The scenario file parsed and validated in full, every problem one InputError with its JSON path.
#include "tools/scenario/scenario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "backends/portable/code_pages.h"
#include "backends/portable/variant_json.h"
#include "tools/scenario/json_input.h"

namespace ovrelt::simtool {
namespace {

// The ordinary (sorted) object type: reading stays linear in the number of keys. Where the file's order
// matters (the properties of a `set`), the parser keeps it in a side list.
using Json = nlohmann::json;

// ParseEvent picks an event's action by membership here and treats a name it has no branch for as
// "destroy", its final else. A new action therefore needs its own branch there, an alternative in
// Action and a name in ActionName, and the two messages in ParseEvent that spell the list out.
const std::set<std::string> kActions = {"set", "call", "variables", "press", "fail", "snapshot", "desktop", "destroy"};
// Every operation on a host object, and the loading of a picture and the look-up of a text.
const std::set<std::string> kFailOps = {"ReadVariable", "WriteVariable", "ResolvePath", "ChangePicture", "ErrMessage",
                                        "CloseMe",      "CreateObject",  "LookupText",  "LoadPicture"};
// The only names a scripted failure of CreateObject may carry; for the other operations that take
// a name, ParseFail accepts any string.
const std::set<std::string> kObjectKinds = {"VariableServer", "PathResolver", "ErrorReport"};
// The error-report object's methods are not called with a name.
const std::set<std::string> kOpsWithoutName = {"ErrMessage", "CloseMe"};
// Free text a scenario may carry for its readers; never interpreted.
const std::set<std::string> kNotes = {"description", "comment"};

// Beyond a week of virtual time a run is no dry run of a material change any more.
constexpr std::int64_t kMaxVirtualMs = 7LL * 24 * 3600 * 1000;
// Upper bound for the width and the height alike.
constexpr Long kMaxScreenPixels = 16384;
// Windows keeps window coordinates within 16 bits.
constexpr Long kMaxCoordinate = 32767;
// 1 twip a pixel is 1440 dpi, 1440 twips a pixel is 1 dpi.
constexpr double kMinTwipsPerPixel = 1, kMaxTwipsPerPixel = 1440;

// events[N] and events[N].set: an event's keys in file order name its second action; a set's properties
// are set in file order.
bool KeepsKeyOrder(const std::string& path) {
  // The accepted paths are exactly "events[", one or more digits, "]" and then nothing or ".set".
  // So "events[12]" and "events[12].set" match, while "events", "events[]" and
  // "events[12].set.start" do not.
  const std::string prefix = "events[";
  // rfind with start position 0 can match only at the very beginning, which makes it a prefix
  // test.
  if (path.rfind(prefix, 0) != 0) return false;
  std::size_t close = path.find(']', prefix.size());
  if (close == std::string::npos || close == prefix.size()) return false;
  for (std::size_t i = prefix.size(); i < close; ++i)
    if (!std::isdigit(static_cast<unsigned char>(path[i]))) return false;
  const std::string rest = path.substr(close + 1);
  return rest.empty() || rest == ".set";
}

// A JSON path as messages show it: events[3].press, variables["Ch1.T_zyk_linie<.mw_handein>"].
class Path {
 public:
  // The empty path stands for the document's root; Fail then leaves the path out of its message.
  Path() = default;
  Path operator/(const std::string& key) const { return Path(JsonPathKey(text_, key)); }
  Path operator[](std::size_t index) const { return Path(JsonPathIndex(text_, index)); }
  const std::string& text() const { return text_; }

 private:
  // Private, so that a longer path arises only through the two operators. Their spelling matters
  // beyond messages: KeysInOrder looks up the key order by this text, and it must match the path
  // the JSON reader recorded.
  explicit Path(std::string text) : text_(std::move(text)) {}
  std::string text_;
};

// Words for the "got ..." half of Expected's message. A number written as 5.0 or 1e3 is a float to
// the JSON library, so where an integer is wanted it is refused as "a fractional number".
const char* TypeName(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_float:
      return "a fractional number";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    default:
      return "an unsupported value";
  }
}

// Checks and converts in one pass: each reader takes a JSON value with its path and either returns
// the converted value or throws through Fail, so the first problem ends the parse and no
// half-filled Scenario gets out. Parse must store the key order before the events are read,
// because ParseEvent and ParseSet depend on it; that is also why those two are not const.
class Parser {
 public:
  Parser(std::string file, CodePageKnown codePageKnown) : file_(std::move(file)), codePageKnown_(codePageKnown) {}

  // Ends in a throw, and [[noreturn]] tells the compiler so: Value can finish on Expected without
  // a return statement, and checks elsewhere need no else branch.
  [[noreturn]] void Fail(const Path& path, const std::string& message) const {
    throw InputError(file_ + ": " + (path.text().empty() ? "" : path.text() + ": ") + message);
  }
  [[noreturn]] void Expected(const Path& path, const std::string& what, const Json& got) const {
    Fail(path, "expected " + what + ", got " + TypeName(got));
  }

  // Hands the same value back, so a caller can check and bind it in one expression, as Parse does
  // for "texts".
  const Json& Object(const Json& j, const Path& path) const {
    if (!j.is_object()) Expected(path, "an object", j);
    return j;
  }
  // Refuses a misspelt key instead of silently ignoring it. The note keys pass in every object
  // checked here, whatever their value; where "description" is real input, as in a "fail" action,
  // the caller reads and checks it itself.
  void OnlyKeys(const Json& j, const Path& path, const std::set<std::string>& allowed) const {
    for (const auto& [key, value] : j.items()) {
      if (allowed.count(key) || kNotes.count(key)) continue;
      std::string list;
      for (const auto& a : allowed) list += (list.empty() ? "" : ", ") + a;
      Fail(path / key, "unknown key (known here: " + list + ")");
    }
  }
  std::string String(const Json& j, const Path& path) const {
    if (!j.is_string()) Expected(path, "a string", j);
    return j.get<std::string>();
  }
  bool Bool(const Json& j, const Path& path) const {
    if (!j.is_boolean()) Expected(path, "true or false", j);
    return j.get<bool>();
  }
  // Both bounds are inclusive, and `what` words the expectation in every message. `hi` must not be
  // negative, since it is cast to unsigned for the first comparison.
  std::int64_t Int(const Json& j, const Path& path, std::int64_t lo, std::int64_t hi, const std::string& what) const {
    if (!j.is_number_integer()) Expected(path, what, j);
    // Done before the signed read: 18446744073709551615 would otherwise turn into -1 and pass
    // wherever `lo` is -1 or less, as for "secondAfterMs".
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(hi))
      Fail(path, "expected " + what + ", got " + std::to_string(j.get<std::uint64_t>()));
    std::int64_t v = j.get<std::int64_t>();
    if (v < lo || v > hi) Fail(path, "expected " + what + ", got " + std::to_string(v));
    return v;
  }
  // For a delay rather than a moment of the run: the cap is 2147483647 ms, well above the week
  // that Moment allows.
  std::int64_t Millis(const Json& j, const Path& path) const {
    return Int(j, path, 0, std::numeric_limits<std::int32_t>::max(), "a non-negative integer (ms)");
  }
  // A moment of the run: within a week of virtual time.
  std::int64_t Moment(const Json& j, const Path& path) const {
    return Int(j, path, 0, kMaxVirtualMs, "a non-negative integer (ms) up to " + std::to_string(kMaxVirtualMs) + " (a week)");
  }
  // The keys of an object the parser kept in file order.
  const std::vector<std::string>& KeysInOrder(const Json& j, const Path& path) {
    // Creates an empty entry when the reader kept none for this path; the object's own sorted keys
    // then fill it. The returned reference points into the map and stays valid when later calls
    // add entries for other paths.
    std::vector<std::string>& keys = keyOrder_[path.text()];
    if (keys.empty())
      for (const auto& [k, v] : j.items()) keys.push_back(k);
    // A repeated key is one entry of the object, with its last value.
    std::set<std::string> seen;
    // Walking backwards keeps the last occurrence of a repeated key, the one whose value counts.
    // Keys a, b, a are met as a, b, a from the end, giving a, b here and b, a once reversed again:
    // "a" takes the place of its last mention.
    std::vector<std::string> unique;
    for (auto it = keys.rbegin(); it != keys.rend(); ++it)
      if (seen.insert(*it).second) unique.push_back(*it);
    keys.assign(unique.rbegin(), unique.rend());
    return keys;
  }

  // The JSON type decides the Variant's type. An unsigned integer above INT64_MAX does not fit the
  // signed read and is kept as a double, at the cost of exact digits; null, arrays and objects are
  // refused.
  Variant Value(const Json& j, const Path& path) const {
    if (j.is_boolean()) return j.get<bool>();
    if (j.is_string()) return j.get<std::string>();
    if (j.is_number_integer()) {
      if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
        return j.get<double>();
      return portable::FromJson(nlohmann::json(j.get<std::int64_t>()));
    }
    if (j.is_number_float()) return j.get<double>();
    Expected(path, "a number, string or boolean", j);
  }
  // The pairs come out sorted by name, not in file order, since the JSON object is a sorted one.
  // `nonEmpty` is set for a "variables" event, which would do nothing without an entry; the
  // scenario's own "variables" may be {}.
  std::vector<std::pair<std::string, Variant>> Values(const Json& j, const Path& path, bool nonEmpty) const {
    Object(j, path);
    if (nonEmpty && j.empty()) Fail(path, "expected at least one variable");
    std::vector<std::pair<std::string, Variant>> out;
    for (const auto& [name, value] : j.items()) {
      if (name.empty()) Fail(path / name, "a variable needs a name");
      out.emplace_back(name, Value(value, path / name));
    }
    return out;
  }

  // Sections are read in a fixed order, whatever their order in the file, so with several mistakes
  // the one reported is the first in this order. The events come late because "until" is checked
  // against the latest of them.
  Scenario Parse(const std::string& text, const std::filesystem::path& baseDir) {
    JsonDocument doc = ParseJsonInput(text, file_, KeepsKeyOrder);
    keyOrder_ = std::move(doc.keyOrder);
    const Json& root = doc.root;
    Path top;
    if (!root.is_object()) Expected(top, "an object at the top", root);
    OnlyKeys(root, top, {"fileArea", "language", "texts", "screen", "variables", "desktop", "until", "endWaitMs",
                      "events"});

    Scenario s;
    s.file = file_;
    // The JSON library does not allow operator[] on a const object with an absent key, so a
    // contains test has to come before such a read, here and in the sections below.
    if (!root.contains("fileArea"))
      Fail(top / "fileArea", "missing (the file area's folder, relative to the scenario)");
    s.fileAreaAsWritten = String(root["fileArea"], top / "fileArea");
    if (s.fileAreaAsWritten.empty()) Fail(top / "fileArea", "expected the file area's folder, got \"\"");
    if (s.fileAreaAsWritten.find('\0') != std::string::npos)
      Fail(top / "fileArea", "the folder's name holds a NUL character");
    // An absolute path in the file replaces baseDir altogether, by the rules of operator/; a
    // relative one is appended to it. Normalising works on the text alone: "runs/a" with "../area"
    // gives "runs/area".
    s.fileArea = (baseDir / s.fileAreaAsWritten).lexically_normal();
    std::error_code ec;
    // The overload with an error code does not throw: a folder that cannot be examined counts as
    // absent and gets the same message with its path.
    if (!std::filesystem::is_directory(s.fileArea, ec)) Fail(top / "fileArea", "no folder " + s.fileArea.string());

    if (root.contains("language")) {
      s.language = String(root["language"], top / "language");
      // It names a file under Texts/: keep it a plain name.
      bool plain = !s.language.empty() && std::all_of(s.language.begin(), s.language.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_';
      });
      // An empty name fails too, as do dots and separators, so "../en" cannot lead out of the
      // folder.
      if (!plain) Fail(top / "language", "expected a language name of letters, digits, '-' and '_'");
    }
    if (root.contains("texts")) {
      const Json& texts = Object(root["texts"], top / "texts");
      for (const auto& [key, value] : texts.items()) s.texts[key] = String(value, top / "texts" / key);
    }
    if (root.contains("screen")) ParseScreen(root["screen"], top / "screen", s.screen);
    if (root.contains("variables")) s.variables = Values(root["variables"], top / "variables", false);
    if (root.contains("desktop")) ParseDesktop(root["desktop"], top / "desktop", s);

    if (root.contains("events")) {
      const Json& events = root["events"];
      if (!events.is_array()) Expected(top / "events", "an array", events);
      // The index passed along is the position in the file. It stays with the event through the
      // sort below, so later messages can still point at the right entry.
      for (std::size_t i = 0; i < events.size(); ++i) s.events.push_back(ParseEvent(events[i], (top / "events")[i], i));
    }
    // Stable, so events with equal times keep their file order: a "set" and a "press" both at 500
    // run as written.
    std::stable_sort(s.events.begin(), s.events.end(),
                     [](const ScenarioEvent& a, const ScenarioEvent& b) { return a.at < b.at; });
    // Needs the sorted list, because "after" means later in the run, not further down the file.
    CheckDestroyIsLast(s.events, top / "events");

    // After the sort the last element has the greatest time; without events the run is measured
    // from 0.
    std::int64_t last = s.events.empty() ? 0 : s.events.back().at;
    if (root.contains("until")) {
      s.until = Moment(root["until"], top / "until");
      if (s.until < last)
        Fail(top / "until",
             std::to_string(s.until) + " ms lies before the last event at " + std::to_string(last) + " ms");
    } else {
      // One more second lets the effects of the last event show: with the last event at 5000 the
      // run ends at 6000, and without events at 1000.
      s.until = last + 1000;
    }
    if (root.contains("endWaitMs")) s.endWaitMs = Moment(root["endWaitMs"], top / "endWaitMs");
    return s;
  }

 private:
  // Each key is optional, and one left out keeps the default of ScreenSpec, so a scenario may
  // change the width alone.
  void ParseScreen(const Json& j, const Path& path, ScreenSpec& screen) const {
    Object(j, path);
    OnlyKeys(j, path, {"widthPixels", "heightPixels", "twipsPerPixel"});
    const std::string pixels = "a pixel count 1.." + std::to_string(kMaxScreenPixels);
    if (j.contains("widthPixels"))
      screen.widthPixels = static_cast<Long>(Int(j["widthPixels"], path / "widthPixels", 1, kMaxScreenPixels, pixels));
    if (j.contains("heightPixels"))
      screen.heightPixels =
          static_cast<Long>(Int(j["heightPixels"], path / "heightPixels", 1, kMaxScreenPixels, pixels));
    if (j.contains("twipsPerPixel")) {
      const Json& t = j["twipsPerPixel"];
      const Path tp = path / "twipsPerPixel";
      const std::string what = "a number from 1 to 1440";
      if (!t.is_number()) Expected(tp, what, t);
      // Checked as it is stored: a double that passes may still be no such float.
      const double d = t.get<double>();
      // Converting a double beyond the range of a float is undefined, so infinities and huge
      // values become 0, which the range test refuses. A value just outside may round into the
      // range: 1440.00001 is stored as 1440 and accepted.
      const Single f = std::isfinite(d) && std::fabs(d) < 1e30 ? static_cast<Single>(d) : 0;
      if (!(f >= kMinTwipsPerPixel && f <= kMaxTwipsPerPixel)) Fail(tp, "expected " + what + ", got " + t.dump());
      screen.twipsPerPixel = f;
    }
  }

  // The range test comes first, so codePageKnown_ is asked only about numbers from 1 to 65535.
  int CodePage(const Json& j, const Path& path) const {
    const int cp = static_cast<int>(Int(j, path, 1, 65535, "a Windows code page number"));
    if (!codePageKnown_(cp)) Fail(path, "code page " + std::to_string(cp) + " cannot be converted to here");
    return cp;
  }

  void ParseDesktop(const Json& j, const Path& path, Scenario& s) const {
    Object(j, path);
    OnlyKeys(j, path, {"windows", "programs", "codePage", "oemCodePage"});
    if (j.contains("codePage")) {
      s.codePage = CodePage(j["codePage"], path / "codePage");
      // Choosing an ANSI page also moves the OEM page to its partner. This has to precede the
      // reading of "oemCodePage", or an OEM page given explicitly would be overwritten.
      s.oemCodePage = portable::PairedOemCodePage(s.codePage);
    }
    if (j.contains("oemCodePage")) s.oemCodePage = CodePage(j["oemCodePage"], path / "oemCodePage");
    if (j.contains("windows")) {
      const Json& windows = j["windows"];
      if (!windows.is_array()) Expected(path / "windows", "an array", windows);
      int active = 0;
      for (std::size_t i = 0; i < windows.size(); ++i) {
        Path wp = (path / "windows")[i];
        Object(windows[i], wp);
        OnlyKeys(windows[i], wp, {"title", "active", "rect"});
        WindowSpec w;
        if (!windows[i].contains("title")) Fail(wp / "title", "missing");
        w.title = String(windows[i]["title"], wp / "title");
        if (windows[i].contains("active")) w.active = Bool(windows[i]["active"], wp / "active");
        if (windows[i].contains("rect")) w.rect = Rect(windows[i]["rect"], wp / "rect");
        // The counter rises only for active windows, so the second one fails under its own path;
        // having no active window is accepted.
        if (w.active && ++active > 1) Fail(wp / "active", "only one window can be the active one");
        s.windows.push_back(w);
      }
    }
    if (j.contains("programs")) {
      const Json& programs = Object(j["programs"], path / "programs");
      // The key is the program's command-line token, the same name an "end" action of a "desktop"
      // event gives as its target.
      for (const auto& [token, p] : programs.items()) {
        Path pp = path / "programs" / token;
        if (token.empty()) Fail(pp, "a program needs its command-line token as the key");
        Object(p, pp);
        OnlyKeys(p, pp,
                 {"title", "appearsAfterMs", "closeAfterMs", "ignoresClose", "closeMessages", "endMessages", "secondTitle",
                  "secondAfterMs", "minimized", "rect"});
        sim::SimProgram program;
        if (p.contains("title")) program.title = String(p["title"], pp / "title");
        if (p.contains("appearsAfterMs")) program.appearsAfterMs = Millis(p["appearsAfterMs"], pp / "appearsAfterMs");
        if (p.contains("closeAfterMs")) program.closeAfterMs = Millis(p["closeAfterMs"], pp / "closeAfterMs");
        if (p.contains("ignoresClose")) program.ignoresClose = Bool(p["ignoresClose"], pp / "ignoresClose");
        if (p.contains("closeMessages")) {
          // Relies on "ignoresClose" having been read already; the keys are taken in this fixed
          // order, not the file's.
          if (program.ignoresClose)
            Fail(pp / "closeMessages", "a program that ignores every close (ignoresClose) has no close messages");
          program.closeMessages = Messages(p["closeMessages"], pp / "closeMessages");
        }
        if (p.contains("endMessages")) program.endMessages = Messages(p["endMessages"], pp / "endMessages");
        // Runs after both lists are settled. One message may not have two effects, so with
        // closeMessages 16 and endMessages 16 the program is refused. With "ignoresClose" no
        // message closes a window, and the comparison is skipped.
        for (Long m : program.endMessages)
          if (!program.ignoresClose && std::count(program.closeMessages.begin(), program.closeMessages.end(), m))
            Fail(pp / "endMessages", "message " + std::to_string(m) + " cannot both close a window and end the program");
        if (p.contains("rect")) program.rect = Rect(p["rect"], pp / "rect");
        if (p.contains("secondTitle")) program.secondTitle = String(p["secondTitle"], pp / "secondTitle");
        // Read with Int and not with Millis, because -1 is a valid value here.
        if (p.contains("secondAfterMs"))
          program.secondAfterMs = Int(p["secondAfterMs"], pp / "secondAfterMs", -1,
                                      std::numeric_limits<std::int32_t>::max(), "an integer (ms), -1 for never");
        if (p.contains("minimized")) {
          program.minimized = Bool(p["minimized"], pp / "minimized");
          // Needs "title" to have been read before; an empty title means that the program shows no
          // window.
          if (program.minimized && program.title.empty())
            Fail(pp / "minimized", "a program without a window (no title) has nothing to minimise");
        }
        s.programs[token] = program;
      }
    }
  }

  // A window's rectangle as a scenario gives it: where its left top corner stands and its size, in pixels.
  WindowRect Rect(const Json& j, const Path& path) const {
    Object(j, path);
    OnlyKeys(j, path, {"left", "top", "width", "height"});
    // All four keys are required, so unlike the screen's sizes none falls back to a default.
    auto number = [&](const char* key, std::int64_t lo, const char* what) {
      if (!j.contains(key)) Fail(path / key, "missing");
      return static_cast<Long>(Int(j[key], path / key, lo, kMaxCoordinate, what));
    };
    const std::string place = "a pixel position from -" + std::to_string(kMaxCoordinate) + " to " + std::to_string(kMaxCoordinate);
    const std::string size = "a pixel size from 0 to " + std::to_string(kMaxCoordinate);
    const Long left = number("left", -kMaxCoordinate, place.c_str()), top = number("top", -kMaxCoordinate, place.c_str());
    const Long width = number("width", 0, size.c_str()), height = number("height", 0, size.c_str());
    // Stored as edges, not as a size: left 100 and width 800 give right 900. The largest edge is
    // 32767 + 32767 = 65534, beyond the limit for a position but far from overflowing a 32-bit
    // number.
    return WindowRect{left, top, left + width, top + height};
  }
  // Window message numbers, each at most once.
  std::vector<Long> Messages(const Json& j, const Path& path) const {
    if (!j.is_array()) Expected(path, "an array of window message numbers", j);
    std::vector<Long> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
      // Anything above 0xFFFF is refused rather than cut down to 16 bits.
      const Long m = static_cast<Long>(Int(j[i], path[i], 0, 0xFFFF, "a window message number from 0 to 65535"));
      if (std::count(out.begin(), out.end(), m)) Fail(path[i], "message " + std::to_string(m) + " is listed twice");
      out.push_back(m);
    }
    return out;
  }

  // Finds the action first, as the keys allowed beside it depend on which one it is, and only then
  // reads the time and the action's value.
  ScenarioEvent ParseEvent(const Json& j, const Path& path, std::size_t index) {
    Object(j, path);
    ScenarioEvent e;
    e.index = index;
    std::string action;
    // File order decides which action counts as the extra one: for {"press": ..., "set": ...} the
    // error stands at "set" and names "press" as the one already there.
    for (const std::string& key : KeysInOrder(j, path)) {
      if (!kActions.count(key)) continue;
      if (!action.empty())
        Fail(path / key, "an event has exactly one action, and this one also has \"" + action + "\"");
      action = key;
    }
    if (action.empty()) {
      // Without a known action, a key that fits nowhere is most likely a misspelt one, so it is
      // named: {"at": 5, "pres": ...} is reported at "pres". Only when there is no such key does
      // the general message below follow.
      for (const auto& [key, value] : j.items())
        if (key != "at" && key != "text" && !kNotes.count(key))
          Fail(path / key, "unknown action (known: set, call, variables, press, fail, snapshot, desktop, destroy)");
      Fail(path, "no action (one of set, call, variables, press, fail, snapshot, desktop, destroy)");
    }
    // "text" is let through for a call alone; beside any other action it is an unknown key.
    // Whether the called method takes it is settled further down.
    OnlyKeys(j, path,
             action == "call" ? std::set<std::string>{"at", "call", "text"} : std::set<std::string>{"at", action});
    if (!j.contains("at")) Fail(path / "at", "missing (the event's time, ms of virtual time)");
    e.at = Moment(j["at"], path / "at");

    // The key surely exists, since `action` was taken from this object's own keys.
    const Json& v = j[action];
    Path ap = path / action;
    if (action == "set") {
      e.action = ParseSet(v, ap);
    } else if (action == "call") {
      CallAction call{String(v, ap), {}};
      if (call.method == "SchrittTextAnzeigen") {
        if (!j.contains("text")) Fail(path / "text", "missing (the text SchrittTextAnzeigen shows)");
        call.text = String(j["text"], path / "text");
      } else if (call.method == "WerteLesen") {
        if (j.contains("text")) Fail(path / "text", "only SchrittTextAnzeigen takes a text");
      } else {
        Fail(ap, "expected \"WerteLesen\" or \"SchrittTextAnzeigen\"");
      }
      e.action = call;
    } else if (action == "variables") {
      e.action = VariablesAction{Values(v, ap, true)};
    } else if (action == "press") {
      // A value that is no string becomes "", which matches neither key, so both mistakes end in
      // the one message naming the valid keys.
      std::string key = v.is_string() ? v.get<std::string>() : "";
      if (key != "SchrittOkKey" && key != "SchrittFunkKey") Fail(ap, "expected \"SchrittOkKey\" or \"SchrittFunkKey\"");
      e.action = PressAction{key};
    } else if (action == "fail") {
      e.action = ParseFail(v, ap);
    } else if (action == "snapshot") {
      std::string name = String(v, ap);
      if (name.empty()) Fail(ap, "expected a name for the snapshot, got \"\"");
      e.action = SnapshotAction{name};
    } else if (action == "desktop") {
      e.action = ParseDesktopAction(v, ap);
    } else {
      // "destroy": false is refused too, rather than read as an event that does nothing.
      if (!v.is_boolean() || !v.get<bool>()) Fail(ap, "expected true");
      e.action = DestroyAction{};
    }
    return e;
  }

  // The properties keep file order, so the same assignments listed differently give a different
  // sequence in the SetAction.
  SetAction ParseSet(const Json& j, const Path& path) {
    Object(j, path);
    if (j.empty()) Fail(path, "expected at least one property");
    SetAction set;
    for (const std::string& name : KeysInOrder(j, path)) {
      const Json& value = j.at(name);
      Path pp = path / name;
      bool colour = name == "BackColor";
      if (!colour && name != "start" && name != "AktuelleMaschine" && name != "HandOkErlaubt" &&
          name != "KopfzeileGedrueckt")
        Fail(pp, "unknown property (known: start, AktuelleMaschine, BackColor, HandOkErlaubt, KopfzeileGedrueckt)");
      Long raw = 0;
      if (value.is_boolean()) {
        // True is -1, all bits set, as in Visual Basic; the number 1 stays 1 and is not turned
        // into it. This applies to BackColor as well.
        raw = value.get<bool>() ? -1 : 0;
      } else if (colour) {
        // A colour may be written signed or as its unsigned 32-bit value.
        raw = static_cast<Long>(static_cast<std::uint32_t>(Int(value, pp, std::numeric_limits<std::int32_t>::min(),
                                                               std::numeric_limits<std::uint32_t>::max(),
                                                               "true, false or a 32-bit integer")));
      } else {
        // The raw 16-bit value: -32768..32767, or 0..65535 for its unsigned reading.
        raw = static_cast<Integer>(
            static_cast<std::uint16_t>(Int(value, pp, -32768, 65535, "true, false or a 16-bit integer")));
      }
      set.properties.push_back({name, raw});
    }
    return set;
  }

  // The object holds exactly one of the two keys, and the one present decides whether `target` is
  // a window title or a program token.
  DesktopAction ParseDesktopAction(const Json& j, const Path& path) const {
    const std::string what = "{\"close\": WINDOW TITLE} or {\"end\": PROGRAM}";
    if (!j.is_object()) Expected(path, what, j);
    OnlyKeys(j, path, {"close", "end"});
    // Equal answers mean both keys or neither, so one comparison catches both mistakes.
    if (j.contains("close") == j.contains("end")) Fail(path, "expected " + what);
    DesktopAction d;
    d.end = j.contains("end");
    const std::string key = d.end ? "end" : "close";
    d.target = String(j[key], path / key);
    if (d.target.empty())
      Fail(path / key, d.end ? "expected the program's command-line token, got \"\"" : "expected the window's title, got \"\"");
    return d;
  }

  // "op", "number" and "description" are required. "name" and "count" are optional: without a name
  // the failure keeps its default one, and without a count it is set to 1.
  FailAction ParseFail(const Json& j, const Path& path) const {
    Object(j, path);
    OnlyKeys(j, path, {"op", "name", "number", "description", "count"});
    FailAction f;
    if (!j.contains("op")) Fail(path / "op", "missing");
    f.failure.op = String(j["op"], path / "op");
    if (!kFailOps.count(f.failure.op))
      Fail(path / "op",
           "expected \"ReadVariable\", \"WriteVariable\", \"ResolvePath\", \"ChangePicture\", \"ErrMessage\", "
           "\"CloseMe\", \"CreateObject\", \"LookupText\" or \"LoadPicture\"");
    if (j.contains("name")) {
      if (kOpsWithoutName.count(f.failure.op)) Fail(path / "name", f.failure.op + " takes no name");
      f.failure.name = String(j["name"], path / "name");
      // Tested only if a name is given, so a CreateObject failure may also leave it out.
      if (f.failure.op == "CreateObject" && !kObjectKinds.count(f.failure.name))
        Fail(path / "name", "expected \"VariableServer\", \"PathResolver\" or \"ErrorReport\"");
    }
    if (!j.contains("number")) Fail(path / "number", "missing (the error number)");
    f.failure.number = static_cast<Long>(Int(j["number"], path / "number", std::numeric_limits<std::int32_t>::min(),
                                             std::numeric_limits<std::int32_t>::max(), "a 32-bit integer"));
    if (!j.contains("description")) Fail(path / "description", "missing (the error's description)");
    f.failure.description = String(j["description"], path / "description");
    f.failure.count = 1;
    if (j.contains("count"))
      f.failure.count = static_cast<int>(Int(j["count"], path / "count", 1, 1000000, "a count 1..1000000"));
    return f;
  }

  // The container is gone after its destruction: nothing can be set, called or pressed on it any more.
  void CheckDestroyIsLast(const std::vector<ScenarioEvent>& events, const Path& path) const {
    // Points into `events`, which must not change during the loop; it is null until a destruction
    // has been met.
    const ScenarioEvent* destroyed = nullptr;
    for (const auto& e : events) {
      // Variables, failures, snapshots and desktop actions may still follow a destruction. A
      // second "destroy" counts as needing the control and is refused.
      bool needsControl = std::holds_alternative<SetAction>(e.action) || std::holds_alternative<CallAction>(e.action) ||
                          std::holds_alternative<PressAction>(e.action) ||
                          std::holds_alternative<DestroyAction>(e.action);
      if (destroyed && needsControl)
        Fail(path[e.index] / ActionName(e.action),
             "the control is already destroyed (events[" + std::to_string(destroyed->index) + "])");
      if (std::holds_alternative<DestroyAction>(e.action)) destroyed = &e;
    }
  }

  std::string file_;
  CodePageKnown codePageKnown_;
  // Key lists by path text, filled by Parse for the paths KeepsKeyOrder accepts; KeysInOrder
  // removes repeats in place and adds a list where one is absent.
  std::map<std::string, std::vector<std::string>> keyOrder_;
};

}  // namespace

// The names stand in the order of Action's alternatives, because the variant's index selects one.
// The assertion compares only the counts, so reordering the alternatives means reordering this
// list by hand.
const char* ActionName(const Action& action) {
  static const char* const kNames[] = {"set", "call", "variables", "press", "fail", "snapshot", "desktop", "destroy"};
  static_assert(std::size(kNames) == std::variant_size_v<Action>);
  return kNames[action.index()];
}

// An InputError passes through unchanged; only the JSON library's own exceptions are turned into
// one, so a caller has a single type to catch for bad input.
Scenario ParseScenario(const std::string& text, const std::string& displayName, const std::filesystem::path& baseDir,
                       CodePageKnown codePageKnown) {
  try {
    return Parser(displayName, codePageKnown).Parse(text, baseDir);
  } catch (const nlohmann::json::exception& e) {
    // Every value is checked before use; this is the last guard, so that nothing escapes as a crash.
    throw InputError(displayName + ": " + e.what());
  }
}

Scenario LoadScenario(const std::filesystem::path& file, CodePageKnown codePageKnown) {
  // Only a file that does not exist gets this wording; for any other reason the read below is
  // still attempted.
  if (NotARegularFile(file) == "no such file") throw InputError(file.string() + ": no such scenario file");
  const std::string text = ReadInputFile(file, file.string(), kMaxScenarioBytes);
  // The scenario's own folder anchors "fileArea". For a bare file name parent_path is empty, and a
  // relative area then counts from the current directory.
  return ParseScenario(text, file.string(), file.parent_path(), codePageKnown);
}

}  // namespace ovrelt::simtool
