#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "backends/sim/sim_text.h"
#include "backends/sim/sim_world.h"
#include "tests/support/temp_folder.h"
#include "tools/sim/commands.h"
#include "tools/sim/runner.h"
#include "tools/sim/serve_server.h"
#include "tools/sim/serve_session.h"
#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;

const std::filesystem::path kSource = OVRELT_SOURCE_DIR;
// Written as machine times 1000 plus step: 2003 is step 3 of machine 2, and 0 is no step.
constexpr const char* kSchrittAm = "Ch1.T_zyk_linie<.mw_schritt_am>";
constexpr const char* kHandEin = "Ch1.T_zyk_linie<.mw_handein>";
constexpr const char* kAckM2 = "Ch1.M2_T_zyk_allge<.mM2_mw_visubits>";

// A session on the example line behind a real server on a free port of the loopback address.
struct Served {
  // An empty name takes the default start scenario. A named one is read from the examples, and its
  // fileArea is replaced by the path in the source tree, so that the test does not depend on the
  // folder it is run from.
  explicit Served(const std::string& startScenario = "") {
    std::string area = (kSource / "examples" / "line").string();
    nlohmann::ordered_json start = DefaultStartScenario(area);
    if (!startScenario.empty()) {
      std::ifstream in(kSource / "examples" / "scenarios" / startScenario);
      std::stringstream text;
      text << in.rdbuf();
      start = nlohmann::ordered_json::parse(text.str());
      start["fileArea"] = area;
    }
    Start(start);
  }
  // Without this overload a string literal would be ambiguous, since it converts to std::string
  // and to ordered_json equally well.
  explicit Served(const char* startScenario) : Served(std::string(startScenario)) {}
  explicit Served(const nlohmann::ordered_json& start) { Start(start); }
  // The order matters: the session needs the parsed scenario, the server holds on to the session,
  // and Bind must give the port before the client can be made. Port 0 lets the system choose a
  // free one, so tests running at the same time do not collide.
  void Start(const nlohmann::ordered_json& start) {
    scenario = ParseScenario(start.dump(), "start", "/", sim::SimText::Known);
    session = std::make_unique<ServeSession>(scenario, start, dir / "out", RunHooks{});
    server = std::make_unique<ServeServer>(*session, token);
    port = server->Bind("127.0.0.1", 0);
    EXPECT_GT(port, 0);
    thread = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", port);
    // The first request may come before the server listens; the client retries the connection.
    client->set_connection_timeout(5, 0);
  }
  // Stop makes Run return and join waits for that, before the members the thread uses are
  // destroyed. Destroying a thread that was not joined would end the whole test program.
  ~Served() {
    server->Stop();
    thread.join();
  }

  httplib::Headers Auth() const { return {{"X-Token", token}}; }
  // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. Without an
  // answer the result is null; a body that is not JSON gives a discarded value and no exception,
  // so the failed check is reported and the test goes on.
  json Get(const std::string& path, int expected = 200) {
    auto r = client->Get(path.c_str(), Auth());
    EXPECT_TRUE(r) << path;
    if (!r) return nullptr;
    EXPECT_EQ(r->status, expected) << path << ": " << r->body;
    return json::parse(r->body, nullptr, false);
  }
  json Post(const std::string& path, const json& body, int expected = 200) {
    auto r = client->Post(path.c_str(), Auth(), body.dump(), "application/json");
    EXPECT_TRUE(r) << path;
    if (!r) return nullptr;
    EXPECT_EQ(r->status, expected) << path << " " << body.dump() << ": " << r->body;
    return json::parse(r->body, nullptr, false);
  }
  json Event(const json& e, int expected = 200) { return Post("/api/event", e, expected); }
  json Advance(int ms, int expected = 200) { return Post("/api/advance", {{"ms", ms}}, expected); }
  // Gives an empty list when the request failed, so that the caller's comparison fails instead of
  // the access to the lines.
  std::vector<json> Trace() {
    json t = Get("/api/trace");
    return t.is_object() ? t["lines"].get<std::vector<json>>() : std::vector<json>{};
  }

  // Plays the saved scenario as `run` does and returns its trace as trace.jsonl has it.
  std::vector<json> Replay(const std::filesystem::path& saved) {
    RunHooks hooks;
    // The events are read from the result below, so the run has to keep them.
    hooks.keepTrace = true;
    RunResult r = RunScenario(LoadScenario(saved, sim::SimText::Known), dir / "replay", hooks);
    std::vector<json> lines;
    for (const auto& e : FoldTrace(r.events)) {
      // An event may have no line in the trace file; those give null and are left out. Dumping and
      // parsing again brings the line to the type that Trace() returns, so the two lists can be
      // compared directly.
      auto line = TraceLine(e, r.output);
      if (!line.is_null()) lines.push_back(json::parse(line.dump()));
    }
    return lines;
  }

  // Members are destroyed from the last to the first: the client and the server go before the
  // session the server refers to, and the folder that holds the session's output goes last.
  testsupport::TempFolder dir{"serve"};
  std::string token = NewToken();
  Scenario scenario;
  std::unique_ptr<ServeSession> session;
  std::unique_ptr<ServeServer> server;
  int port = 0;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

// Keeps the lines of one kind in their order in the trace, so that an index into the result is an
// index in time.
std::vector<json> Of(const std::vector<json>& trace, const std::string& ev) {
  std::vector<json> out;
  for (const auto& l : trace)
    if (l["ev"] == ev) out.push_back(l);
  return out;
}

TEST(Serve, EveryRequestWithoutTheTokenIsRefused) {
  Served s;
  std::string wrong = s.token;
  // Changes the first character alone, so the wrong token has the right length and differs in a
  // single place.
  wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
  struct Case {
    const char* method;
    std::string path;
    httplib::Headers headers;
    int status;
  };
  // The token may come in the query or in the X-Token header. Missing, empty, wrong and half
  // tokens are tried on pages, reads and posts; the last three cases show that the right one is
  // accepted both ways.
  const std::vector<Case> cases = {
      {"GET", "/", {}, 403},
      {"GET", "/?token=", {}, 403},
      {"GET", "/?token=" + wrong, {}, 403},
      {"GET", "/?token=" + s.token.substr(0, 16), {}, 403},
      {"GET", "/api/state", {{"X-Token", wrong}}, 403},
      {"GET", "/api/panel.png", {}, 403},
      {"POST", "/api/event", {}, 403},
      {"POST", "/api/advance", {{"X-Token", ""}}, 403},
      {"POST", "/api/save", {}, 403},
      {"POST", "/api/end", {{"X-Token", wrong}}, 403},
      {"GET", "/?token=" + s.token, {}, 200},
      {"GET", "/api/state?token=" + s.token, {}, 200},
      {"GET", "/api/state", {{"X-Token", s.token}}, 200},
  };
  for (const auto& c : cases) {
    // The posted body names both a time step and a key press, the two effects that the checks
    // after the loop look for.
    auto r = std::string(c.method) == "GET"
                 ? s.client->Get(c.path.c_str(), c.headers)
                 : s.client->Post(c.path.c_str(), c.headers, R"({"ms": 5000, "press": "SchrittOkKey"})",
                                  "application/json");
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.method << " " << c.path;
  }
  // The refused posts did nothing.
  EXPECT_EQ(s.session->Now(), 0);
  EXPECT_FALSE(s.session->Ended());
  EXPECT_TRUE(Of(s.Trace(), "press").empty());
  auto page = s.client->Get(("/?token=" + s.token).c_str());
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("<img id=\"panel\""), std::string::npos);
}

// Two calls must differ and the length is fixed at 32 characters. Appending one character to the
// right token must make it fail: a matching beginning is not enough.
TEST(Serve, TheTokenIsNewEachStartAndComparedWhole) {
  std::string a = NewToken(), b = NewToken();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(SameToken(a, a));
  EXPECT_FALSE(SameToken(b, a));
  EXPECT_FALSE(SameToken(a + "0", a));
  EXPECT_FALSE(SameToken("", ""));
}

TEST(Serve, SetAdvancePressGivesTheAcknowledgementAndTheSavedScenarioReplaysToTheSameTrace) {
  Served s;
  s.Advance(200);
  // Step 3 of machine 2, with 257 as the hand word and 17 in the machine's own word, which the OK
  // key will acknowledge.
  json state = s.Event({{"variables", {{kSchrittAm, 2003}, {kHandEin, 257}, {kAckM2, 17}}}});
  state = s.Advance(600);
  ASSERT_TRUE(state["panel"].is_object());
  EXPECT_EQ(state["panel"]["backColor"], 65535);  // yellow: a hand action with the OK key
  EXPECT_EQ(state["panel"]["okKey"]["visible"], true);
  EXPECT_EQ(state["now"], 800);

  s.Event({{"press", "SchrittOkKey"}});
  auto trace = s.Trace();
  auto writes = Of(trace, "write");
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0]["name"], kAckM2);
  // The key adds 8 to the 17 that was set above: 17 + 8 = 25. The other bits stay as they were,
  // and the write carries the same virtual time as the press.
  EXPECT_EQ(writes[0]["value"], 25);
  EXPECT_EQ(writes[0]["t"], Of(trace, "press").at(0)["t"]);
  s.Advance(500);
  s.Event({{"snapshot", "acknowledged"}});
  s.Advance(300);

  json saved = s.Post("/api/save", {{"name", "typical.json"}});
  std::filesystem::path file = saved["file"].get<std::string>();
  EXPECT_EQ(file.parent_path(), std::filesystem::absolute(s.dir / "out").lexically_normal());
  // Nothing is played between the save and this comparison, so the live trace still ends where the
  // saved scenario does.
  EXPECT_EQ(s.Replay(file), s.Trace());
}

// The page shows the trace in the report's words: each line beside its words, who acted named.
TEST(Serve, TheTraceComesWithEachLineInPlainWords) {
  Served s;
  s.Event({{"variables", {{kSchrittAm, 2003}, {kHandEin, 257}}}});
  s.Advance(600);
  s.Event({{"press", "SchrittOkKey"}});
  json t = s.Get("/api/trace");
  ASSERT_EQ(t["words"].size(), t["lines"].size());
  std::map<std::string, json> first;  // the words of the first line of each kind
  for (std::size_t i = 0; i < t["lines"].size(); ++i) first.emplace(t["lines"][i]["ev"], t["words"][i]);
  struct Case {
    const char* ev;
    const char* text;
    const char* actor;
  } cases[] = {
      {"press", "The operator presses the OK key", "operator"},
      {"write", "The control writes the acknowledgement word of M2 8: the step is acknowledged", "control"},
      {"tick", "The control's timer ticks", "control"},
      {"read", "The control reads the machine count 3", "control"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(first.count(c.ev)) << c.ev << ": " << t.dump();
    EXPECT_NE(first[c.ev]["text"].get<std::string>().find(c.text), std::string::npos) << first[c.ev];
    EXPECT_EQ(first[c.ev]["actor"], c.actor) << first[c.ev];
  }
  // What was done, which trace.jsonl does not hold, stands before the first line it brought about.
  std::vector<std::string> done;
  for (const auto& a : t["actions"]) {
    done.push_back(a["words"]["actor"].get<std::string>() + ": " + a["words"]["text"].get<std::string>());
    const auto before = a["before"].get<std::size_t>();
    ASSERT_LT(before, t["lines"].size());
    EXPECT_GE(t["lines"][before]["t"], a["t"]) << a;
  }
  EXPECT_EQ(done,
            (std::vector<std::string>{"host: The host sets HandOkErlaubt = True", "host: The host sets start = True",
                                      "line: The line sets hand input word 257, step code 2003 (machine 2, step 3)"}));
  // Asked again from a later line, only what stands before it comes.
  const auto later = s.Get("/api/trace?from=" + std::to_string(t["lines"].size() - 1));
  EXPECT_TRUE(later["actions"].empty()) << later["actions"];
}

// A bad live event is refused in the session's words: what was wrong with that action, never the place the
// scenario reader gives an event of a file.
TEST(Serve, ABadLiveEventSaysWhatWasWrongWithIt) {
  Served s;
  const struct {
    json event;
    std::string said;
  } cases[] = {
      {{{"press", "Enter"}},
       "press: \"Enter\" is no key of the panel: expected \"SchrittOkKey\" (the OK key) or \"SchrittFunkKey\" (the "
       "function key)"},
      {{{"press", 3}}, "press: 3 is no key of the panel"},
      {{{"set", {{"start", "yes"}}}}, "set.start: expected true, false or a 16-bit integer, got a string"},
      {{{"call", "Refresh"}}, "call: expected \"WerteLesen\" or \"SchrittTextAnzeigen\""},
      {{{"fail", {{"op", "Nope"}}}}, "fail.op: expected \"ReadVariable\""},
      {{{"snapshot", ""}}, "snapshot: expected a name for the snapshot"},
      {json::object(), "no action (one of set, call, variables, press, fail, snapshot, desktop, destroy)"},
      {{{"press", "SchrittOkKey"}, {"at", 5}}, "at: an event of the session happens now: leave out \"at\""},
      {json::array({1}), "expected an event: an object with one action"},
      {{{"desktop", {{"close", "Nothing here"}}}}, "desktop: close: no window \"Nothing here\" is open"},
  };
  for (const auto& c : cases) {
    const std::string error = s.Event(c.event, 400)["error"].get<std::string>();
    EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.event << " gave: " << error;
    EXPECT_EQ(error.find("events["), std::string::npos) << error;
    EXPECT_EQ(error.rfind("event: ", 0), std::string::npos) << error;
  }

  // Once the control is gone its keys cannot be pressed, and the page is told so.
  s.Event({{"destroy", true}});
  EXPECT_EQ(s.Event({{"press", "SchrittOkKey"}}, 400)["error"],
            "press: the control is destroyed: its keys can no longer be pressed");
  EXPECT_EQ(s.Event({{"call", "WerteLesen"}}, 400)["error"],
            "call: the control is destroyed: the host can no longer reach it");
}

TEST(Serve, ASessionStartedFromAScenarioWithWaitsAndFailuresReplaysToTheSameTrace) {
  Served s("full-procedure.json");
  // Into the function key's wait for the editor, and actions right after waits and at the same time as
  // the start scenario's own events.
  s.Advance(4000);
  s.Event({{"press", "SchrittFunkKey"}});
  s.Event({{"press", "SchrittFunkKey"}});
  s.Event({{"fail", {{"op", "ReadVariable"}, {"name", kHandEin}, {"number", 5}, {"description", "busy"}}}});
  // One millisecond puts the next call at a time of its own, just after the three events sent one
  // behind the other.
  s.Advance(1);
  s.Event({{"call", "WerteLesen"}});
  s.Advance(4999);
  s.Event({{"variables", {{kSchrittAm, 1001}, {kHandEin, 257}}}});
  s.Event({{"set", {{"BackColor", 255}, {"KopfzeileGedrueckt", true}}}});
  s.Advance(700);
  s.Event({{"press", "SchrittOkKey"}});
  s.Advance(2000);
  // On the desktop: the remote connection's first window closed by hand after the login was typed into it,
  // the program ended once its second window is there, and a window of no program closed.
  s.Advance(3300);
  s.Event({{"desktop", {{"close", "Remote Desktop Connection"}}}});
  s.Advance(2100);
  json state = s.Event({{"desktop", {{"end", "mstsc.exe"}}}});
  s.Event({{"desktop", {{"close", "Line overview"}}}});
  s.Advance(1000);

  json recorded = s.Get("/api/scenario");
  ASSERT_TRUE(recorded.is_object());
  EXPECT_GT(recorded["events"].size(), 8u);
  // Saved before the session is ended, so the file stops at the present time. The trace taken next
  // is the part that the replay must repeat exactly.
  std::filesystem::path file = s.Post("/api/save", {{"name", "session.json"}})["file"].get<std::string>();
  auto live = s.Trace();
  EXPECT_FALSE(Of(live, "launch").empty());
  EXPECT_FALSE(Of(live, "report").empty());
  EXPECT_EQ(Of(live, "closeWindow").size(), 2u);
  ASSERT_EQ(Of(live, "endProgram").size(), 1u);
  EXPECT_EQ(Of(live, "endProgram")[0]["processes"], 1);
  ASSERT_FALSE(Of(live, "keys").empty());
  EXPECT_GT(Of(live, "keys")[0]["count"], 1) << "a login's keys are one burst, counted";
  for (const auto& p : state["desktop"]["programs"]) {
    if (p["program"] == "mstsc.exe") {
      EXPECT_EQ(p["ended"], true);
    }
  }
  // The replay ends as a container does, at the end of what was saved; so does
  // the session, a moment after it (the saved scenario ends just before now).
  // What the control does then is the same.
  s.session->End();
  // Now the live trace has the closing lines too. The part up to the save is compared with its
  // times; the lines after it are compared without them, because the session ends a moment later
  // than the replay. Equal sizes are asserted first, so the index fits both lists.
  auto ended = s.Trace();
  ASSERT_GT(ended.size(), live.size()) << "the end closes the report object";
  auto replay = s.Replay(file);
  ASSERT_EQ(replay.size(), ended.size());
  EXPECT_EQ(std::vector<json>(replay.begin(), replay.begin() + static_cast<long>(live.size())), live);
  for (std::size_t i = live.size(); i < ended.size(); ++i) {
    replay[i].erase("t");
    ended[i].erase("t");
    EXPECT_EQ(replay[i], ended[i]);
  }
}

// A file that is missing gives an empty list, so callers check for that where it matters; a line
// that is not JSON throws and fails the test.
std::vector<json> TraceFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<json> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

// The page's end closes the container with the remote connection open: the control closes it and the
// report object, the whole trace is written, and it is exactly what `run` writes for the saved scenario.
TEST(Serve, TheEndButtonClosesTheContainerAsTheSavedScenariosRunDoesAtItsEnd) {
  Served s("full-procedure.json");
  s.Advance(19500);  // logged in on the terminal; a read failed and was reported at 12 s
  EXPECT_FALSE(std::filesystem::exists(s.dir / "out" / "trace.jsonl")) << "written whole at the end";
  json ended = s.Post("/api/end", json::object());
  EXPECT_EQ(ended["ended"], true);
  EXPECT_EQ(ended["alive"], false);
  // Closing may itself use virtual time, so this is a lower bound and not an exact value.
  EXPECT_EQ(ended["now"].get<std::int64_t>() >= 19500, true);
  const std::filesystem::path file = ended["trace"].get<std::string>();
  EXPECT_EQ(file, s.dir / "out" / "trace.jsonl");
  const auto trace = TraceFile(file);
  ASSERT_FALSE(trace.empty());
  // What the end did: the terminal's windows asked to close and gone, the report object closed last.
  std::vector<std::string> endKinds;
  // Walks back from the last line and stops at the first one before 19500 ms, the time at which
  // the end was asked for. Inserting at the front restores the order in time. Reads, ticks and
  // idle lines are left out, since they say nothing about what was closed.
  for (std::size_t i = trace.size(); i-- > 0 && trace[i]["t"].get<std::int64_t>() >= 19500;)
    if (trace[i]["ev"] != "read" && trace[i]["ev"] != "tick" && trace[i]["ev"] != "idle")
      endKinds.insert(endKinds.begin(), trace[i]["ev"].get<std::string>());
  EXPECT_EQ(endKinds, (std::vector<std::string>{"postMessage", "windowClosed", "postMessage", "windowClosed",
                                                "closeReport"}));
  EXPECT_EQ(s.Trace(), trace) << "the page's trace is the file's";

  // Nothing more can be played; asking again is refused; Save still saves, and it replays to that trace.
  EXPECT_NE(s.Post("/api/end", json::object(), 400)["error"].get<std::string>().find("ended already"),
            std::string::npos);
  EXPECT_NE(s.Advance(100, 400)["error"].get<std::string>().find("the session has ended"), std::string::npos);
  EXPECT_NE(s.Event({{"press", "SchrittOkKey"}}, 400)["error"].get<std::string>().find("the session has ended"),
            std::string::npos);
  EXPECT_EQ(s.Post("/api/end", {{"now", true}}, 400)["error"], "end: expected an empty object");
  const std::filesystem::path saved = s.Post("/api/save", {{"name", "session.json"}})["file"].get<std::string>();
  EXPECT_EQ(s.Replay(saved), trace);
  // Called on the session itself, past the server's refusal: it must return the same path, and the
  // file's lines must be unchanged after it.
  EXPECT_EQ(s.session->End(), file) << "ending an ended session does nothing more";
  EXPECT_EQ(TraceFile(file), trace);
}

// What the page sent is quoted short however long it was, and a line number is digits only.
TEST(Serve, ALongInputIsQuotedShortAndALineNumberIsOnlyDigits) {
  Served s;
  const std::string key(100000, 'K');
  EXPECT_EQ(
      s.Event({{"press", key}}, 400)["error"].get<std::string>().rfind(
          "press: \"" + std::string(49, 'K') + "\xE2\x80\xA6" + std::string(19, 'K') + "\" is no key of the panel", 0),
      0u);
  for (const std::string from : {"12abc", "-1", "", "%2012", "1e3", "0x10", "1234567890123456789012"}) {
    const json refused = s.Get("/api/trace?from=" + from, 400);
    EXPECT_EQ(refused["error"].get<std::string>().rfind("from: expected a line number, 0 or more, got \"", 0), 0u)
        << from << ": " << refused;
  }
  EXPECT_EQ(s.Get("/api/trace?from=12abc", 400)["error"], "from: expected a line number, 0 or more, got \"12abc\"");
  EXPECT_EQ(s.Get("/api/trace?from=0")["from"], 0);
}

// A save is never written over what the session writes itself: its trace and its snapshots' pictures.
TEST(Serve, ASaveNeverTakesTheNameOfTheSessionsTraceOrPictures) {
  Served s;
  s.Advance(1000);
  s.Post("/api/end", json::object());
  const std::filesystem::path trace = s.dir / "out" / "trace.jsonl";
  const auto before = TraceFile(trace);
  ASSERT_FALSE(before.empty());
  for (const char* name : {"trace.jsonl", "Trace.JSONL", "01-x.png", "shot.PNG"}) {
    const std::string error = s.Post("/api/save", {{"name", name}}, 400)["error"].get<std::string>();
    EXPECT_EQ(error.rfind("save: ", 0), 0u) << name << ": " << error;
    EXPECT_NE(error.find("choose another name"), std::string::npos) << error;
  }
  EXPECT_EQ(TraceFile(trace), before);
  EXPECT_FALSE(std::filesystem::exists(s.dir / "out" / "01-x.png"));
  EXPECT_FALSE(std::filesystem::exists(s.dir / "out" / "shot.PNG"));
  EXPECT_EQ(s.Post("/api/save", {{"name", "trace.json"}})["file"], (s.dir / "out" / "trace.json").string());
}

// A press whose wait never returns would hold the server for ever: endWaitMs after the action began the
// session ends there, the trace as far as it got is written, and the page is told why.
TEST(Serve, AnActionWhoseWaitNeverReturnsEndsTheSessionWithItsTrace) {
  // Uses the parity corpus and its own file area instead of the example line, so the start
  // scenario is put together here and handed over as JSON.
  std::ifstream in(kSource / "tests" / "parity" / "corpus" / "close-wait-never-ends.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json start = nlohmann::ordered_json::parse(text.str());
  start["fileArea"] = (kSource / "tests" / "parity" / "area").string();
  while (start["events"].size() > 3) start["events"].erase(start["events"].size() - 1);  // up to the opening press
  Served s(start);
  s.Advance(1500);
  const std::string error = s.Event({{"press", "SchrittFunkKey"}}, 400)["error"].get<std::string>();
  // A search from the back that may start only at position 0 finds the text only at the very
  // beginning. The rest of the message is left open.
  EXPECT_EQ(error.rfind("the control was still inside a call 1000 ms after 1500 ms (a wait without end time?): "
                        "the session has ended",
                        0),
            0u)
      << error;
  EXPECT_NE(s.Advance(100, 400)["error"].get<std::string>().find("the session has ended"), std::string::npos);
  const auto trace = TraceFile(s.dir / "out" / "trace.jsonl");
  EXPECT_EQ(Of(trace, "postMessage").size(), 1u) << "the close was asked for";
  EXPECT_TRUE(Of(trace, "windowClosed").empty());
  EXPECT_EQ(s.session->End(), s.dir / "out" / "trace.jsonl") << "ending it again does nothing more";
}

// What a command prints, read while it runs.
class SharedText : public std::streambuf {
 public:
  // The first line that starts with `prefix`, once it is whole; "" when none comes in five seconds.
  std::string Line(const std::string& prefix) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::string line;
    changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      const std::size_t at = text_.rfind(prefix, 0) == 0 ? 0 : text_.find("\n" + prefix);
      if (at == std::string::npos) return false;
      const std::size_t from = at == 0 ? 0 : at + 1, end = text_.find('\n', from);
      if (end == std::string::npos) return false;
      line = text_.substr(from, end - from);
      return true;
    });
    return line;
  }
  std::string text() {
    std::lock_guard<std::mutex> lock(mutex_);
    return text_;
  }

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    std::lock_guard<std::mutex> lock(mutex_);
    text_.append(s, static_cast<std::size_t>(n));
    changed_.notify_all();
    return n;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char one = traits_type::to_char_type(c);
    xsputn(&one, 1);
    return c;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string text_;
};

// SIGTERM while an action waits for ever (a close with EndTime 0 of a window that never goes, endWaitMs a
// week): the action's request is answered, the workers end, the session ends there under its lock with its
// trace written whole, and the exit says why.
TEST(Serve, ASignalDuringAnActionThatWaitsAnswersItEndsTheSessionThereAndSaysWhy) {
  testsupport::TempFolder dir{"serve-stop"};
  std::ifstream in(kSource / "tests" / "parity" / "corpus" / "close-wait-never-ends.json");
  std::stringstream text;
  text << in.rdbuf();
  nlohmann::ordered_json start = nlohmann::ordered_json::parse(text.str());
  start["fileArea"] = (kSource / "tests" / "parity" / "area").string();
  start["endWaitMs"] = 7LL * 24 * 3600 * 1000;
  while (start["events"].size() > 3) start["events"].erase(start["events"].size() - 1);  // up to the opening press
  std::ofstream(dir.path() / "start.json") << start.dump();

  // The signal comes from inside the wait, at 10 s of virtual time, which goes on once serve has stopped
  // listening (it has taken the signal then); this thread never takes it.
  sigset_t stop, before;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, &before);
  constexpr std::int64_t kSignalAt = 10000;
  std::atomic<int> port{0};
  RunHooks hooks;
  hooks.configure = [&port](sim::SimWorld& w) {
    w.clock.ScheduleBesideAt(kSignalAt, [&port] {
      kill(getpid(), SIGTERM);
      for (int i = 0; i < 10000 && httplib::Client("127.0.0.1", port).Get("/"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  };
  SharedText outText, errText;
  std::ostream out(&outText), err(&errText);
  const std::filesystem::path outDir = dir.path() / "out";
  int exit = -1;
  std::thread serving([&] {
    exit = ServeCommand((kSource / "tests" / "parity" / "area").string(), (dir.path() / "start.json").string(),
                        outDir.string(), "127.0.0.1", 0, hooks, out, err);
  });
  const std::string url = outText.Line("serving ");
  ASSERT_FALSE(url.empty()) << errText.text();
  const std::string base = url.substr(std::string("serving http://").size());
  port = std::stoi(base.substr(base.find(':') + 1));
  httplib::Client client("127.0.0.1", port);
  const httplib::Headers auth{{"X-Token", url.substr(url.find("token=") + 6)}};
  auto advanced = client.Post("/api/advance", auth, R"({"ms": 1500})", "application/json");
  ASSERT_TRUE(advanced && advanced->status == 200);
  auto pressed = client.Post("/api/event", auth, R"({"press": "SchrittFunkKey"})", "application/json");
  serving.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);

  // The wait goes on for a few polls while the signal reaches the stopping thread: the time is its own.
  std::int64_t endedAt = -1;
  auto withoutTime = [&](std::string said, const std::string& before) {
    const std::size_t at = said.find(before);
    if (at == std::string::npos) return said;
    const std::size_t digits = said.find_first_not_of("0123456789", at + before.size());
    endedAt = std::stoll(said.substr(at + before.size(), digits - at - before.size()));
    return said.replace(at + before.size(), digits - at - before.size(), "T");
  };
  ASSERT_TRUE(pressed) << "the request under way is answered";
  EXPECT_EQ(pressed->status, 400);
  EXPECT_EQ(withoutTime(json::parse(pressed->body)["error"], "inside a call, at "),
            "serve was stopped while the control was inside a call, at T ms: the session has ended there, its trace "
            "is in " +
                (outDir / "trace.jsonl").string());
  EXPECT_GE(endedAt, kSignalAt);
  EXPECT_EQ(exit, kExitProblems);
  EXPECT_EQ(withoutTime(errText.text(), "inside a call at "),
            "schrittleiste-sim: stopped by SIGTERM: the control was inside a call at T ms of virtual time: the session "
            "ended there, the trace is " +
                (outDir / "trace.jsonl").string() + "\n");
  EXPECT_GE(endedAt, kSignalAt);
  const auto trace = TraceFile(outDir / "trace.jsonl");
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(Of(trace, "postMessage").size(), 1u) << "the close was asked for";
  EXPECT_TRUE(Of(trace, "windowClosed").empty());
  for (const auto& e : std::filesystem::directory_iterator(outDir))
    EXPECT_EQ(e.path().filename(), "trace.jsonl") << "nothing half-written is left";
}

// The page fills its form from the state: it must be the world's at the current virtual time.
TEST(Serve, TheStateIsTheWorldsAtTheCurrentVirtualTime) {
  // The checks go through the times 0 and 1500 ms, on both sides of the scenario's event at 1 s,
  // and then change one value at a time.
  Served s("full-procedure.json");
  json state = s.Get("/api/state");
  EXPECT_EQ(state["variables"][kSchrittAm], 0);
  EXPECT_TRUE(state["host"]["start"].is_null()) << "nothing set before the scenario's first event";

  state = s.Advance(1500);
  EXPECT_EQ(state["variables"][kSchrittAm], 1001) << "the scenario's event at 1 s";
  EXPECT_EQ(state["variables"][kHandEin], 257);
  // Host flags are shown as -1 for true and 0 for false, so the false sent further down must come
  // back as 0. A property that nothing has set is null.
  EXPECT_EQ(state["host"]["start"], -1);
  EXPECT_EQ(state["host"]["HandOkErlaubt"], -1);
  EXPECT_EQ(state["host"]["BackColor"], 12632256);
  EXPECT_TRUE(state["host"]["AktuelleMaschine"].is_null());

  // One change, alone: the other values stay as the world has them, and the recording holds just it.
  state = s.Event({{"variables", {{kHandEin, 1}}}});
  EXPECT_EQ(state["variables"][kHandEin], 1);
  EXPECT_EQ(state["variables"][kSchrittAm], 1001);
  state = s.Event({{"set", {{"HandOkErlaubt", false}}}});
  EXPECT_EQ(state["host"]["HandOkErlaubt"], 0);
  EXPECT_EQ(state["host"]["start"], -1);
  state = s.Event({{"variables", {{"Ch1.extra<.value>", 7}}}});
  EXPECT_EQ(state["variables"]["Ch1.extra<.value>"], 7) << "a variable an event brought in";

  json recorded = s.Get("/api/scenario");
  std::vector<json> mine;
  // The time is 1500 ms by now, so events later than 1000 ms are the three this test sent; the
  // scenario's own event at 1 s is left out.
  for (const auto& e : recorded["events"])
    if (e["at"].get<std::int64_t>() > 1000) mine.push_back(e);
  ASSERT_EQ(mine.size(), 3u) << recorded.dump(1);
  EXPECT_EQ(mine[0]["variables"], json({{kHandEin, 1}}));
  EXPECT_EQ(mine[1]["set"], json({{"HandOkErlaubt", false}}));
}

TEST(Serve, AStoppedRecordingSavesWhatWasDoneUpToTheStopAndRecordingAgainTakesItUp) {
  Served s;
  s.Advance(200);
  s.Event({{"variables", {{kSchrittAm, 2003}, {kHandEin, 257}}}});
  s.Advance(600);
  json stopped = s.Post("/api/record", {{"on", false}});
  EXPECT_EQ(stopped["recording"], false);
  EXPECT_EQ(stopped["recordingEnd"], 799);  // everything before the stop, nothing at it
  // Played on but after the end of the recording.
  s.Event({{"press", "SchrittOkKey"}});
  s.Advance(500);

  std::filesystem::path early = s.Post("/api/save", {{"name", "early.json"}})["file"].get<std::string>();
  // The saved scenario's end must be the end of the recording and not the present time, which is
  // at least 500 ms further on.
  const json until = s.Get("/api/scenario")["until"];
  EXPECT_EQ(until, stopped["recordingEnd"]);
  std::vector<json> upToStop;
  // Cuts the live trace at 799 ms. The press came at 800 ms or later, so it must be missing here,
  // and the whole trace must be longer, or the comparison with the replay would not show that
  // anything was cut.
  for (const auto& l : s.Trace())
    if (l["t"] <= until) upToStop.push_back(l);
  EXPECT_TRUE(Of(upToStop, "press").empty());
  EXPECT_LT(upToStop.size(), s.Trace().size());
  EXPECT_EQ(s.Replay(early), upToStop);

  // Recording again removes the end that was set, and what was played in between belongs to the
  // recording after all: the next saved file holds the press and replays to the whole live trace.
  json again = s.Post("/api/record", {{"on", true}});
  EXPECT_EQ(again["recording"], true);
  EXPECT_TRUE(again["recordingEnd"].is_null());
  s.Advance(100);
  std::filesystem::path all = s.Post("/api/save", {{"name", "all.json"}})["file"].get<std::string>();
  auto live = s.Trace();
  EXPECT_EQ(Of(live, "press").size(), 1u);
  EXPECT_EQ(s.Replay(all), live);
  s.Post("/api/record", {{"on", "yes"}}, 400);
}

TEST(Serve, LookupGivesTheStepTextAndTheFunctionsDefinitionWithTheLoginKeyHidden) {
  Served s;
  struct Case {
    std::string query;
    json stepText;
    json section;
    bool definition;
  };
  // The section's name is made from the machine's designation and the function number, whether or
  // not the file has such a section: M1_Function_9 is named but has no definition. Function 0
  // gives no name at all.
  const std::vector<Case> cases = {
      {"machine=2&step=3&function=2", "Change the die and confirm with OK", "M2_Function_2", true},
      {"machine=2&step=2&function=0", nullptr, nullptr, false},  // no text for the step, no function
      {"machine=1&step=3&function=9", "Heat up", "M1_Function_9", false},
      {"machine=7&step=3&function=2", nullptr, nullptr, false},  // a machine without a designation
  };
  for (const auto& c : cases) {
    json l = s.Get("/api/lookup?" + c.query);
    EXPECT_EQ(l["stepText"], c.stepText) << c.query;
    EXPECT_EQ(l["section"], c.section) << c.query;
    EXPECT_EQ(l["definition"].is_array(), c.definition) << c.query;
  }
  json def = s.Get("/api/lookup?machine=2&function=2")["definition"];
  std::map<std::string, std::string> entries;
  for (const auto& e : def) entries[e["key"]] = e["value"];
  EXPECT_EQ(entries["Program"], "mstsc.exe");
  ASSERT_TRUE(entries.count("LoginKey"));
  // First the entry itself is checked, then the whole definition, because the key could also stand
  // in another entry.
  EXPECT_EQ(entries["LoginKey"].find("dummy-not-a-password"), std::string::npos) << entries["LoginKey"];
  EXPECT_EQ(def.dump().find("dummy-not-a-password"), std::string::npos);
  // A number must be digits from beginning to end: letters, a minus sign, trailing characters and
  // an empty value are refused.
  for (const char* bad : {"machine=x", "step=-1", "function=3a", "machine="}) s.Get(std::string("/api/lookup?") + bad, 400);
}

// A login key may also be a machine's designation, part of a variable's name, a text key or a window title:
// wherever the page shows or the session saves a name or a value, it is hidden.
TEST(Serve, TheLoginKeyIsHiddenInEveryNameAndValueThePageShowsAndTheSessionSaves) {
  const std::string secret = "Kennw0rt9";
  // The test adds to the area's files, so it works on a copy. The folder is declared before the
  // session and therefore outlives it.
  testsupport::TempFolder areaDir{"serve-area"};
  const std::filesystem::path area = areaDir.path() / "line";
  std::filesystem::copy(kSource / "examples" / "line", area, std::filesystem::copy_options::recursive);
  {
    // The inner block closes the stream, so that the added section is in the file before the
    // session reads the area.
    std::ofstream dat(area / "MaterialChange" / "MaterialChange.dat", std::ios::app);
    dat << "\n[" << secret << "_Function_1]\nProgram=mstsc.exe\nRemoteDeskTop=TRUE\nLoginKey=" << secret << "\n";
  }
  nlohmann::ordered_json start = DefaultStartScenario(area.string());
  // The login key becomes the designation of machine 1. Its section and its text keys are built
  // from the designation, so they contain the key as well.
  start["variables"]["parameter<.maschinenbez_1>"] = secret;
  start["variables"]["Ch1." + secret + "<.note>"] = secret + " too";
  start["texts"] = {{"@MaterialChange." + secret + ".3", "Type " + secret}};
  start["desktop"] = {{"windows", {{{"title", secret + " - Notepad"}}}}};
  Served s(start);
  // 1003 is step 3 of machine 1, whose text is looked up under the designation and the step
  // number. This brings the login key into the panel's text and into the trace, besides the places
  // where it was put above.
  s.Event({{"variables", {{kSchrittAm, 1003}, {kHandEin, 256 + 512}, {"Ch1.T_zyk_linie<.mw_funktion>", 1}}}});
  s.Advance(1000);

  const std::string hidden = "***";
  const json state = s.Get("/api/state");
  const json lookup = s.Get("/api/lookup?machine=1&step=3&function=1");
  const json trace = s.Get("/api/trace");
  const json recorded = s.Get("/api/scenario");
  const std::filesystem::path file = s.Post("/api/save", {{"name", "secret.json"}})["file"].get<std::string>();
  // Read as plain text, so that the search covers names as well as values anywhere in the file.
  std::ifstream in(file);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const json refused = s.Event({{"desktop", {{"close", secret + " elsewhere"}}}}, 400);

  // Gives the key of the first text lookup, or null if the trace has none; null then fails the
  // comparison.
  auto lookupTextKey = [&] {
    for (const auto& l : trace["lines"])
      if (l["ev"] == "lookupText") return l["key"];
    return json(nullptr);
  };
  // Each case makes two checks: the whole answer must be free of the login key, and one known
  // place must show the stars. The second proves that the entry was kept and masked, not left out.
  struct Case {
    const char* where;
    std::string text;
    json shown, expected;  // one place of it where the login key was, as it must stand there
  };
  const Case cases[] = {
      {"state: a variable's name and value", state.dump(), state["variables"]["Ch1.***<.note>"], "*** too"},
      {"state: a designation", state.dump(), state["variables"]["parameter<.maschinenbez_1>"], hidden},
      {"state: the panel's step text", state.dump(), state["panel"]["text"][0], "3:Type ***"},
      {"state: a window title", state.dump(), state["desktop"]["windows"][0]["title"], "*** - Notepad"},
      {"lookup: the text key", lookup.dump(), lookup["stepKey"], "@MaterialChange.***.3"},
      {"lookup: the section", lookup.dump(), lookup["section"], "***_Function_1"},
      {"trace: a text key", trace.dump(), lookupTextKey(), "@MaterialChange.***.3"},
      {"scenario: a text key", recorded.dump(), recorded["texts"].begin().key(), "@MaterialChange.***.3"},
      {"scenario: a variable's name", recorded.dump(), recorded["variables"].contains("Ch1.***<.note>"), true},
      {"saved scenario", saved, json::parse(saved)["variables"]["Ch1.***<.note>"], "*** too"},
      {"an error quoting a title", refused.dump(), refused["error"].get<std::string>().find(hidden) != std::string::npos,
       true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.text.find(secret), std::string::npos) << c.where << ": " << c.text;
    EXPECT_EQ(c.shown, c.expected) << c.where;
  }
}

TEST(Serve, TheStateShowsTheDesktopsWindowsAndTheProgramsStarted) {
  Served s("full-procedure.json");
  json before = s.Advance(3900)["desktop"];
  EXPECT_TRUE(before["programs"].empty());
  // Joins the titles into one string, so that a single search covers every window.
  auto titles = [](const json& desktop) {
    std::string all;
    for (const auto& w : desktop["windows"]) all += w["title"].get<std::string>() + "|";
    return all;
  };
  EXPECT_EQ(titles(before).find("Notepad"), std::string::npos) << titles(before);

  // 3900 + 2600 = 6500 ms, between the press at 4 s and the one at 7 s, so the editor must be open
  // here. The next step goes to 9500 ms, past the second press.
  json open = s.Advance(2600)["desktop"];  // the function key at 4 s starts the editor
  ASSERT_EQ(open["programs"].size(), 1u) << open.dump();
  EXPECT_NE(open["programs"][0]["cmdline"].get<std::string>().find("notepad.exe"), std::string::npos);
  EXPECT_EQ(open["programs"][0]["startedAt"], 4000);
  EXPECT_EQ(open["programs"][0]["ended"], false);
  EXPECT_NE(titles(open).find("Notepad"), std::string::npos) << titles(open);
  EXPECT_EQ(open["windows"][0]["foreground"], true);

  json closed = s.Advance(3000)["desktop"];  // the second press at 7 s closes it
  // A program that has ended stays in the list with its mark; its window is gone.
  EXPECT_EQ(closed["programs"][0]["ended"], true) << closed.dump();
  EXPECT_EQ(titles(closed).find("Notepad"), std::string::npos) << titles(closed);
}

TEST(Serve, BadRequestsAreAnsweredAndTheServerGoesOn) {
  Served s;
  struct Case {
    const char* path;
    std::string body;
  };
  // Covers broken JSON, an unknown key, an event that brings its own time, a body that is no
  // object, times that are negative or not numbers, and file names that leave the folder or begin
  // with a dot.
  const std::vector<Case> cases = {
      {"/api/event", "{not json"},
      {"/api/event", R"({"press": "Enter"})"},
      {"/api/event", R"({"at": 5, "press": "SchrittOkKey"})"},
      {"/api/event", R"([1, 2])"},
      {"/api/advance", R"({"ms": -3})"},
      {"/api/advance", R"({"ms": "soon"})"},
      {"/api/save", R"({"name": "../outside.json"})"},
      {"/api/save", R"({"name": ".hidden"})"},
  };
  for (const auto& c : cases) {
    auto r = s.client->Post(c.path, s.Auth(), c.body, "application/json");
    ASSERT_TRUE(r) << c.body;
    EXPECT_EQ(r->status, 400) << c.path << " " << c.body;
    EXPECT_TRUE(json::parse(r->body, nullptr, false).contains("error")) << r->body;
  }
  // A refusal must come before any effect: no file outside the output folder, and the virtual time
  // still at 0.
  EXPECT_FALSE(std::filesystem::exists(s.dir / "outside.json"));
  EXPECT_EQ(s.session->Now(), 0);

  // Garbage on a raw connection, and a connection closed halfway through a request.
  for (const char* raw : {"\x01\x02 garbage\r\n\r\n", "POST /api/event HTTP/1.1\r\nContent-Length: 100\r\n\r\n{"}) {
    httplib::Client once("127.0.0.1", s.port);
    // A plain socket, because an HTTP client would not send a malformed request or break one off.
    // The second text announces 100 bytes of body and sends one, so the server is left with an
    // unfinished request when the connection closes.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(s.port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_GT(send(fd, raw, std::strlen(raw), 0), 0);
    close(fd);
  }
  // Two clients at once.
  std::thread other([&] {
    httplib::Client second("127.0.0.1", s.port);
    for (int i = 0; i < 20; ++i) {
      auto r = second.Post("/api/advance", s.Auth(), R"({"ms": 10})", "application/json");
      EXPECT_TRUE(r && r->status == 200);
    }
  });
  for (int i = 0; i < 20; ++i) s.Advance(10);
  other.join();
  EXPECT_EQ(s.Get("/api/state")["now"], 400);

  // Nothing there to close or end: refused with a reason, not recorded.
  const std::size_t recorded = s.Get("/api/scenario")["events"].size();
  for (const auto& [event, reason] : std::vector<std::pair<json, std::string>>{
           {{{"desktop", {{"close", "Nothing here"}}}}, "no window \"Nothing here\" is open"},
           {{{"desktop", {{"close", "DCWINDOW"}}}}, "the host's window closes only with the host"},
           {{{"desktop", {{"end", "notepad.exe"}}}}, "no program \"notepad.exe\" is running"},
           {{{"desktop", json::object()}}, "expected {\"close\": WINDOW TITLE}"}}) {
    json refused = s.Event(event, 400);
    EXPECT_NE(refused["error"].get<std::string>().find(reason), std::string::npos) << refused;
  }
  EXPECT_EQ(s.Get("/api/scenario")["events"].size(), recorded);
  EXPECT_TRUE(Of(s.Trace(), "closeWindow").empty());
  EXPECT_TRUE(Of(s.Trace(), "endProgram").empty());
}

}  // namespace
}  // namespace ovrelt::simtool
