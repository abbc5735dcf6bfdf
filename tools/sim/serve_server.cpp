/*
 * Serves one simulated session to a browser page over HTTP. The gate reads a request and asks
 * Admit about it; Answer checks it once more and writes it out as HTTP text for httplib, whose
 * routes call the endpoint that works on the session. The endpoints share that session, a mutex
 * and a stopping flag, so actions run one at a time and none begins once a stop is seen.
 * ServeCommand ties this together: it builds the session, binds before printing the address, runs
 * the server beside a thread that waits for signals, and ends the session afterwards to report its
 * trace.
 */
#include "tools/sim/serve_server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "backends/sim/sim_text.h"
#include "tools/sim/commands.h"
#include "tools/scenario/json_input.h"
#include "tools/sim/serve_origin.h"
#include "tools/sim/serve_page.h"
#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {

// httplib's routing and answers over a request the gate has read whole.
class ServeRouter : public httplib::Server {
 public:
  // Deriving from httplib::Server is what gives access to its protected process_request. The
  // result is the complete answer as it goes on the wire, status line and headers included.
  std::string Answer(const HttpRequest& request, bool close);
};

namespace {

constexpr const char* kJson = "application/json";
// Shared by Admit and CheckToken, so a bad token reads the same whichever of them refuses it.
constexpr const char* kNoToken = "forbidden: the address printed by schrittleiste-sim serve has the token";

// The request as httplib reads it, and its answer.
class MemoryStream : public httplib::Stream {
 public:
  explicit MemoryStream(std::string in) : in_(std::move(in)) {}
  bool is_readable() const override { return true; }
  bool is_writable() const override { return true; }
  // Hands out what is left, then 0, which httplib takes as the end of the input. With 10 bytes
  // held and reads of 8, the calls return 8, 2 and 0.
  ssize_t read(char* ptr, size_t size) override {
    const std::size_t n = std::min(size, in_.size() - at_);
    std::memcpy(ptr, in_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }
  ssize_t write(const char* ptr, size_t size) override {
    out.append(ptr, size);
    return static_cast<ssize_t>(size);
  }
  // There is no peer behind this stream: httplib records these fixed values as the remote address,
  // so a handler cannot learn the real client from it.
  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    ip = "127.0.0.1";
    port = 0;
  }
  // No descriptor exists to wait on; the whole request is in memory before httplib starts.
  socket_t socket() const override { return INVALID_SOCKET; }
  std::string out;

 private:
  std::string in_;
  std::size_t at_ = 0;
};

// Framing is the gate's: the body comes decoded with its length. Ranges are never answered, so no
// request can have the page copied into thousands of parts.
bool PassedOn(const std::string& name) {
  // The lengths are compared first, so strncasecmp decides on the whole name: "range" is dropped,
  // "Ranges" is passed on.
  for (const char* dropped :
       {"Transfer-Encoding", "Content-Length", "Expect", "Range", "If-Range", "Connection", "Keep-Alive", "TE"})
    if (name.size() == std::strlen(dropped) && strncasecmp(name.c_str(), dropped, name.size()) == 0) return false;
  return true;
}

void Reply(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
  res.status = status;
  // With the replace handler, bytes that are not valid UTF-8 become the replacement character; the
  // default handler would throw and lose the answer.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJson);
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  Reply(res, status, {{"error", message}});
}

// Bounded in size by the gate and in depth here, as `run` bounds its scenarios.
nlohmann::json Body(const httplib::Request& req) { return ParseJsonInput(req.body, "the request body").root; }

// The caller holds the session's mutex, so that all these values belong to the same moment.
nlohmann::ordered_json State(ServeSession& s) {
  return {{"area", s.Shown(s.AreaName())},
          {"screen", {{"widthPixels", s.Screen().widthPixels}, {"heightPixels", s.Screen().heightPixels}}},
          {"now", s.Now()},
          {"alive", s.Alive()},
          {"ended", s.Ended()},
          {"traceSize", s.TraceSize()},
          {"traceOmitted", s.TraceOmitted()},
          {"twipsPerPixel", s.TwipsPerPixel()},
          {"recording", s.Recording()},
          {"recordingEnd", s.RecordingEnd()},
          {"panel", s.Panel()},
          {"variables", s.Variables()},
          {"host", s.Host()},
          {"desktop", s.Desktop()}};
}

}  // namespace

// Expects a request whose body is already decoded: the text is built with a plain length, whatever
// framing the client used.
std::string ServeRouter::Answer(const HttpRequest& request, bool close) {
  std::string text = request.method + " " + request.target + " HTTP/1.1\r\n";
  for (const auto& [name, value] : request.headers)
    if (PassedOn(name)) text += name + ": " + value + "\r\n";
  // A POST gets its length even when the body is empty, as "Content-Length: 0", so httplib need
  // not guess where the body ends. A GET without a body gets none.
  if (!request.body.empty() || request.method == "POST")
    text += "Content-Length: " + std::to_string(request.body.size()) + "\r\n";
  // The client's own Connection header was dropped above; this one carries the gate's decision
  // instead.
  if (close) text += "Connection: close\r\n";
  text += "\r\n" + request.body;
  MemoryStream stream(std::move(text));
  bool closed = false;
  // What httplib reports in `closed` is not used, as the real connection is the gate's.
  process_request(stream, close, closed, nullptr);
  // A member is not moved implicitly on return; without std::move the whole answer would be
  // copied.
  return std::move(stream.out);
}

// Gives 16 random bytes as 32 hex digits, high half first: the byte 0xA7 becomes "a7".
std::string NewToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
  // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop goes
  // on from `got` until all 16 are there. Any other error throws, so serve never runs with a
  // partly filled token.
  while (got < sizeof bytes) {
    ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("no random source for the access token");
    }
    got += static_cast<std::size_t>(n);
  }
  static const char kHex[] = "0123456789abcdef";
  std::string token;
  for (unsigned char b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// Differences are gathered over the full length instead of stopping at the first, so the time
// taken does not tell how many leading characters matched. A different length is refused at once,
// and an empty expected token matches nothing, not even an empty given one.
bool SameToken(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

// Keeps a reference to the session, which must outlive the server. The gate's callbacks capture
// `this`, so the server must stay where it was built.
ServeServer::ServeServer(ServeSession& session, std::string token, GateLimits limits,
                         std::function<ServeGate::Clock::time_point()> now)
    : session_(session),
      token_(std::move(token)),
      http_(std::make_unique<ServeRouter>()),
      gate_([this](HttpRequest& r, bool* close) { return Answer(r, close); },
            [this](const HttpRequest& r) { return Admit(r); }, limits, std::move(now)) {
  Routes();
}

// Defined here, where ServeRouter is a complete type: unique_ptr needs that to delete it.
ServeServer::~ServeServer() = default;

// Keeps the port the gate reports, not the one asked for; Url and Admit use it, so this comes
// before either. A negative result means failure, with the cause in `error`.
int ServeServer::Bind(const std::string& address, int port, std::string* error) {
  address_ = address;
  port_ = gate_.Bind(address, port, error);
  return port_;
}

void ServeServer::Run() { gate_.Run(); }

void ServeServer::Stop() {
  // The order matters: the flag is up before the running call is cut short, so an action waiting
  // for the mutex finds it set when its turn comes. Interrupt is called without the mutex, since
  // the call to be interrupted is holding it.
  stopping_ = true;
  session_.Interrupt();
  gate_.Stop();
}

std::filesystem::path ServeServer::End() {
  // Waits for an endpoint still at work on the session.
  std::lock_guard<std::mutex> lock(mutex_);
  return session_.End();
}

std::string ServeServer::Answer(HttpRequest& request, bool* close) {
  // The gate admits what comes here; whoever else hands a request in gets the same refusal.
  if (const ServeGate::Refusal refusal = Admit(request); refusal.status != 0) {
    *close = true;
    return PlainResponse(refusal.status, refusal.text + "\n", true);
  }
  return http_->Answer(request, *close);
}

// Status 0 admits the request. More than one X-Token header gives 400, a missing or wrong token
// 403; after that ForeignRequest judges it against the bound address and port, and its status is
// passed on as it is.
ServeGate::Refusal ServeServer::Admit(const HttpRequest& request) const {
  // Two tokens could be read one way here and the other way by the router behind: one only.
  std::size_t tokens = 0;
  // Each match adds 1. The length test must come first, as std::equal reads as many characters of
  // "x-token" as the name has.
  for (const auto& [name, value] : request.headers)
    tokens += name.size() == 7 && std::equal(name.begin(), name.end(), "x-token", [](char a, char b) {
                // Only the sent name is lowered, so the literal has to stay in lower case. The
                // cast keeps bytes above 127 from reaching tolower as negative numbers.
                return std::tolower(static_cast<unsigned char>(a)) == b;
              });
  if (tokens > 1) return {400, "a request carries one X-Token header, this one carries " + std::to_string(tokens)};
  if (!HasToken(request)) return {403, kNoToken};
  const ForeignRefusal foreign = ForeignRequest(request, address_, port_);
  return {foreign.status, foreign.text};
}

// A header decides alone: if it is wrong, a right token in the query does not help. With neither,
// `given` stays empty and SameToken refuses it.
bool ServeServer::HasToken(const HttpRequest& request) const {
  // The token, not the origin, is what tells the engineer's page from any other local client.
  std::string given;
  if (const std::string* header = request.Header("X-Token"))
    given = *header;
  else
    request.Param("token", &given);
  return SameToken(given, token_);
}

// An address with a colon is IPv6 and gets brackets, else its last group would run into the port.
// The result carries the token, so whoever is shown it is given the token too.
std::string ServeServer::Url(const std::string& address) const {
  std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

namespace {

// What every endpoint works on: the one world, one request at a time; once serve stops, no action begins.
struct World {
  ServeSession& session;
  std::mutex& mutex;
  // Atomic because Stop sets it without taking the mutex.
  const std::atomic<bool>& stopping;
};

constexpr const char* kStopping = "serve is stopping: the session ends as the container closes";
using Endpoint = void (*)(World, const httplib::Request&, httplib::Response&);

// Runs ahead of httplib's routing: Unhandled lets the request go on to its route, Handled ends it
// with the 403 set here.
httplib::Server::HandlerResponse CheckToken(const std::string& token, const httplib::Request& req,
                                            httplib::Response& res) {
  // The token, not the origin, is what tells the engineer's page from any other local client.
  std::string given = req.has_header("X-Token") ? req.get_header_value("X-Token") : req.get_param_value("token");
  // Set before the token is judged, so refusals carry them too. The page's address contains the
  // token: no-referrer keeps the browser from passing that address on with further requests.
  res.set_header("Cache-Control", "no-store");
  res.set_header("Referrer-Policy", "no-referrer");
  if (SameToken(given, token)) return httplib::Server::HandlerResponse::Unhandled;
  res.status = 403;
  res.set_content(std::string(kNoToken) + "\n", "text/plain");
  return httplib::Server::HandlerResponse::Handled;
}

// Needs no World, as the page is the same whatever the session's state. The policy allows inline
// script and style and holds other loads to this origin.
void GetPage(const httplib::Request&, httplib::Response& res) {
  res.set_header("Content-Security-Policy",
                 "default-src 'self'; img-src 'self'; style-src 'unsafe-inline'; "
                 "script-src 'unsafe-inline'");
  res.set_content(ServePageHtml(), "text/html; charset=utf-8");
}

// Answers even while serve is stopping; the flag holds back actions and saves, not this reading.
void GetState(World w, const httplib::Request&, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(w.mutex);
  Reply(res, 200, State(w.session));
}

void GetTrace(World w, const httplib::Request& req, httplib::Response& res) {
  std::size_t from = 0;
  if (req.has_param("from")) {
    const std::string text = req.get_param_value("from");
    // Digits only: "12abc" is no line 12, nor " 12" or "-1".
    constexpr std::size_t kLongestNumber = 18;
    // At most 18 digits always fit 64 bits, so stoull below cannot overflow and throw.
    if (text.empty() || text.size() > kLongestNumber ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return Refuse(res, 400, w.session.Shown("from: expected a line number, 0 or more, got \"" + text + "\""));
    from = std::stoull(text);
  }
  std::lock_guard<std::mutex> lock(w.mutex);
  nlohmann::ordered_json lines = nlohmann::ordered_json::array();
  std::vector<nlohmann::json> words, actions;
  for (auto& line : w.session.TraceLines(from, &words, &actions)) lines.push_back(std::move(line));
  const std::size_t omitted = w.session.TraceOmitted();
  // `from` is where the lines really begin: asked from 0 with 40 lines omitted, it answers 40. All
  // the numbers are read under the one lock, so they fit the lines sent.
  Reply(res, 200,
        {{"from", std::max(from, omitted)},
         {"next", w.session.TraceSize()},
         {"omitted", omitted},
         {"lines", lines},
         {"words", words},
         {"actions", actions}});
}

void GetPanelPng(World w, const httplib::Request&, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(w.mutex);
  std::string error;
  std::string png = w.session.PanelPng(&error);
  // An empty image means there is none to show; the session's reason becomes the 404's text.
  if (png.empty()) return Refuse(res, 404, error);
  res.set_content(png, "image/png");
}

// One action on the session: bad input is refused in the session's words, else the new state is the answer.
template <class Action>
void Act(World w, httplib::Response& res, Action&& action) {
  // The lock is taken before the flag is read: a request that waited behind an interrupted call
  // then sees the stop that came meanwhile and gets 503.
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.stopping) return Refuse(res, 503, kStopping);
  try {
    // The action parses its own body in here, so an InputError from a check of that body becomes a
    // 400 as one from the session does. Exceptions of other types go on to the handler set in
    // Routes.
    action();
  } catch (const InputError& e) {
    return Refuse(res, 400, w.session.Shown(e.what()));
  } catch (const OutputError& e) {
    // The session ended in the call, and its trace could not be written.
    return Refuse(res, 500, w.session.Shown(e.what()));
  }
  // Still under the lock, so the state is the one this action left, not a later one's.
  Reply(res, 200, State(w.session));
}

void PostEvent(World w, const httplib::Request& req, httplib::Response& res) {
  Act(w, res, [&] { w.session.Perform(Body(req)); });
}

void PostAdvance(World w, const httplib::Request& req, httplib::Response& res) {
  Act(w, res, [&] {
    nlohmann::json body = Body(req);
    // The type is tested before the value is taken, as get on a string would throw json's own
    // error and end as a 500. Thus 0, 1.5 and "100" are all refused with the message below.
    if (!body.is_object() || !body.contains("ms") || !body["ms"].is_number_integer() ||
        body["ms"].get<std::int64_t>() < 1 || body["ms"].get<std::int64_t>() > kLongestAdvanceMs)
      throw InputError("ms: expected the virtual milliseconds to play, 1 to " + std::to_string(kLongestAdvanceMs) +
                       " (an hour)");
    w.session.Advance(body["ms"].get<std::int64_t>());
  });
}

// A number left out of the query goes to Lookup as 0.
void GetLookup(World w, const httplib::Request& req, httplib::Response& res) {
  int values[3] = {0, 0, 0};
  const char* names[3] = {"machine", "step", "function"};
  for (int i = 0; i < 3; ++i) {
    if (!req.has_param(names[i])) continue;
    const std::string text = req.get_param_value(names[i]);
    std::size_t used = 0;
    try {
      values[i] = std::stoi(text, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // `used` is how far stoi got: "12abc" stops at 2 of 5 characters and is refused. Text without
    // a number, or one too big for int, throws and leaves 0.
    if (used == 0 || used != text.size() || values[i] < 0 || values[i] > 99999)
      return Refuse(res, 400, std::string(names[i]) + ": expected a number from 0 to 99999");
  }
  std::lock_guard<std::mutex> lock(w.mutex);
  Reply(res, 200, w.session.Lookup(values[0], values[1], values[2]));
}

void PostRecord(World w, const httplib::Request& req, httplib::Response& res) {
  Act(w, res, [&] {
    nlohmann::json body = Body(req);
    // contains comes before the brackets, which on a changeable json object would insert a null
    // for a missing key. 1 and "true" are refused, as neither is a boolean.
    if (!body.is_object() || !body.contains("on") || !body["on"].is_boolean())
      throw InputError("on: expected true (record) or false (stop)");
    w.session.Record(body["on"].get<bool>());
  });
}

// The container closes: the body must be an empty object, as every action comes as a request of its own.
void PostEnd(World w, const httplib::Request& req, httplib::Response& res) {
  // Not built on Act, as the answer has the trace's path besides the state. The mutex is held from
  // here on, so the session's own End is called below: ServeServer::End would lock the same mutex
  // again.
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.stopping) return Refuse(res, 503, kStopping);
  try {
    nlohmann::json body = Body(req);
    if (!body.is_object() || !body.empty()) throw InputError("end: expected an empty object");
    // A second end gets a 400 instead of ending the session twice.
    if (w.session.Ended()) throw InputError("end: the session has ended already");
    const std::filesystem::path file = w.session.End();
    // Read after End, so the page sees the session as ended.
    nlohmann::ordered_json state = State(w.session);
    state["trace"] = file.string();
    Reply(res, 200, state);
  } catch (const InputError& e) {
    Refuse(res, 400, w.session.Shown(e.what()));
  } catch (const OutputError& e) {
    Refuse(res, 500, w.session.Shown(e.what()));
  }
}

void GetScenario(World w, const httplib::Request&, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(w.mutex);
  Reply(res, 200, w.session.Recorded());
}

void PostSave(World w, const httplib::Request& req, httplib::Response& res) {
  std::lock_guard<std::mutex> lock(w.mutex);
  if (w.stopping) return Refuse(res, 503, kStopping);
  try {
    nlohmann::json body = Body(req);
    // A body that is no object, or has no string as its name, reaches Save with an empty name
    // instead of being refused here.
    std::string name =
        body.is_object() && body.contains("name") && body["name"].is_string() ? body["name"].get<std::string>() : "";
    std::filesystem::path file = w.session.Save(name);
    // Answers with the file and not with the state, which is why this does not go through Act.
    Reply(res, 200, {{"file", file.string()}});
  } catch (const InputError& e) {
    Refuse(res, 400, w.session.Shown(e.what()));
  } catch (const OutputError& e) {
    Refuse(res, 500, w.session.Shown(e.what()));
  }
}

}  // namespace

void ServeServer::Routes() {
  httplib::Server& h = *http_;
  // The same limit as the reader's, so a body the gate let through is not refused here for its
  // size.
  h.set_payload_max_length(kLongestRequestBody);
  h.set_keep_alive_timeout(1);
  // Called before any route is looked up, so a request without the token gets the same 403 for a
  // known path as for an unknown one.
  h.set_pre_routing_handler(
      [this](const httplib::Request& req, httplib::Response& res) { return CheckToken(token_, req, res); });
  // Catches what the endpoints let through; the fixed text keeps the exception's details from the
  // client.
  h.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) { Refuse(res, 500, "internal error"); });

  // Each handler keeps its own copy of this World, so it outlives Routes; the references inside
  // point to the session and to this server's members.
  const World world{session_, mutex_, stopping_};
  // Turns an Endpoint into the two-argument handler httplib calls, with the World bound in.
  auto on = [world](Endpoint endpoint) {
    return [world, endpoint](const httplib::Request& req, httplib::Response& res) { endpoint(world, req, res); };
  };
  h.Get("/", GetPage);
  h.Get("/api/state", on(GetState));
  h.Get("/api/trace", on(GetTrace));
  h.Get("/api/panel.png", on(GetPanelPng));
  h.Post("/api/event", on(PostEvent));
  h.Post("/api/advance", on(PostAdvance));
  h.Get("/api/lookup", on(GetLookup));
  h.Post("/api/record", on(PostRecord));
  h.Post("/api/end", on(PostEnd));
  h.Get("/api/scenario", on(GetScenario));
  h.Post("/api/save", on(PostSave));
}

// Returns kExitBadInput for a bad folder or scenario or when it cannot listen, kExitProblems when
// output fails or the control had to be cut short, else kExitOk.
int ServeCommand(const std::string& fileArea, const std::string& scenarioFile, std::string outDir,
                 const std::string& listen, int port, const RunHooks& hooks, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  // With `ec`, a path that cannot be examined counts as no folder instead of throwing.
  if (!std::filesystem::is_directory(fileArea, ec)) {
    err << Printable(fileArea) << ": no such file area folder\n";
    return kExitBadInput;
  }
  const std::string area = std::filesystem::absolute(fileArea).lexically_normal().string();
  if (outDir.empty()) outDir = "out/serve";

  std::unique_ptr<ServeSession> session;
  try {
    nlohmann::ordered_json start;
    std::string name = fileArea;
    if (scenarioFile.empty()) {
      start = DefaultStartScenario(area);
    } else {
      // Called for its checks alone, the result is dropped; the file is then read again as plain
      // JSON so that its file area can be replaced.
      LoadScenario(scenarioFile, sim::SimText::Known);  // its own messages, relative to its own folder
      std::ifstream in(scenarioFile, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      start = nlohmann::ordered_json::parse(text.str());
      // The folder given on the command line wins over the one named in the scenario.
      start["fileArea"] = area;
      name = scenarioFile;
    }
    // Parsed from the changed JSON, so the scenario and the `start` handed to the session agree on
    // the file area.
    Scenario scenario = ParseScenario(start.dump(), name, "/", sim::SimText::Known);
    session = std::make_unique<ServeSession>(scenario, start, outDir, hooks);
  } catch (const InputError& e) {
    err << Printable(e.what()) << "\n";
    return kExitBadInput;
  } catch (const OutputError& e) {
    err << "schrittleiste-sim: " << Printable(e.what()) << "\n";
    return kExitProblems;
  }

  // The signals go to one thread that stops the server; the server's threads never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // New threads inherit the mask, so this has to come before the server and the stopper are made.
  // sigwait also needs the signals blocked, else their default action would end the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ServeServer server(*session, NewToken());
  std::string why;
  // A failure can simply return here, as the stopper thread does not run yet.
  if (server.Bind(listen, port, &why) < 0) {
    err << "schrittleiste-sim: " << Printable("cannot listen on " + listen + ":" + std::to_string(port) + ": " + why)
        << "\n";
    return kExitBadInput;
  }
  // endl flushes, so a program reading the output through a pipe has the address before Run
  // blocks.
  out << "serving " << server.Url(listen) << std::endl;
  // The first signal stops the server, cutting short a call the control is inside; a later one cuts short
  // the container's end too, which else waits endWaitMs for the control as `run`'s end does.
  std::atomic<int> stoppedBy{0};
  std::atomic<bool> finished{false};
  std::thread stopper([&] {
    // `finished` is tested after each wake-up, so the SIGTERM sent by Joined ends the loop and is
    // not taken for a stop. For SIGINT followed by SIGTERM, exchange first returns 0 and Stop
    // runs; then it returns SIGINT and the session is interrupted.
    for (int signal = 0; sigwait(&stopSignals, &signal) == 0 && !finished;) {
      if (stoppedBy.exchange(signal) == 0)
        server.Stop();
      else
        session->Interrupt();
    }
  });
  // Ends the stopper on every way out, exceptions included: destroying a thread that is still
  // joinable terminates the process. Declared after the server and the thread, it is destroyed
  // before them, while what the thread uses still exists.
  struct Joined {
    std::thread& stopper;
    std::atomic<bool>& finished;
    ~Joined() {
      // Must be set before the signal, or the woken thread would take it for a real stop.
      // pthread_kill addresses that one thread, where sigwait collects the blocked signal.
      finished = true;
      pthread_kill(stopper.native_handle(), SIGTERM);
      stopper.join();
    }
  } joined{stopper, finished};
  server.Run();
  // Stays empty when no signal came, so the messages below then begin without a cause.
  const std::string stopped =
      stoppedBy == 0 ? "" : std::string("stopped by ") + (stoppedBy == SIGINT ? "SIGINT" : "SIGTERM") + ": ";
  // A stop ends the session as the page's end does, unless that came first.
  const bool endedBefore = session->Ended();
  try {
    // Called even if the page has ended the session already, as the trace's path is needed for the
    // messages; `endedBefore` is read ahead of it because the session has ended in either case
    // afterwards.
    const std::filesystem::path trace = server.End();
    if (session->EndedByInterrupt()) {
      err << "schrittleiste-sim: "
          << Printable(stopped + "the control was inside a call at " + std::to_string(session->EndedAt()) +
                       " ms of virtual time: the session ended there, the trace is " + trace.string())
          << "\n";
      // The trace is written, yet the exit code tells scripts that the control did not come to its
      // end by itself.
      return kExitProblems;
    }
    if (!endedBefore)
      out << Printable(stopped + "the session ended at " + std::to_string(session->Now()) +
                       " ms of virtual time: the trace is " + trace.string())
          << "\n";
  } catch (const OutputError& e) {
    err << "schrittleiste-sim: " << Printable(stopped + e.what()) << "\n";
    return kExitProblems;
  } catch (const InputError& e) {
    // The control's end did not return: the session ended there, its trace written.
    err << "schrittleiste-sim: " << Printable(stopped + session->Shown(e.what())) << "\n";
    return kExitProblems;
  }
  return kExitOk;
}

}  // namespace ovrelt::simtool
