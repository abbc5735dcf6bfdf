// serve under hostile local use: requests that are too deep, too long or too slow, many connections at
// once, ranges, and the page's trace over long virtual time. Everything on the loopback address.
#include "tools/sim/serve_gate.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <nlohmann/json.hpp>
#include <thread>

#include "backends/sim/sim_text.h"
#include "tests/support/temp_folder.h"
#include "tools/sim/serve_page.h"
#include "tools/sim/serve_server.h"
#include "tools/sim/serve_session.h"

namespace ovrelt::simtool {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The build passes in the source folder, so the example line is found from whatever directory the
// tests are started in.
const std::filesystem::path kSource = OVRELT_SOURCE_DIR;
// How long a test waits for what must come at once; nothing here is timed, this only bounds a failure.
constexpr int kPatienceMs = 5000;

// The gate's deadlines run on this clock: a test moves it, nothing waits for real.
struct VirtualClock {
  // Atomic because the test's thread moves it while the server's own threads read it through
  // Now().
  std::atomic<long long> ms{0};
  // Taken once, so the time the gate sees changes by exactly the milliseconds a test adds. That is
  // what allows a check one millisecond before a limit and another right at it.
  const ServeGate::Clock::time_point base = ServeGate::Clock::now();
  ServeGate::Clock::time_point Now() const { return base + std::chrono::milliseconds(ms.load()); }
};

// Returns a blocking TCP socket that the caller has to close, or -1. Raw sockets are used where a
// test sends broken or unfinished requests that an HTTP client would not produce.
int Connect(int port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// send may take only part of the text, so the rest is offered again until all is gone. False means
// that the connection failed, which several tests expect once the server has refused them.
bool SendAll(int fd, const std::string& text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
    // end the whole test program; with it, send just returns an error.
    ssize_t n = send(fd, text.data() + at, text.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return false;
    at += static_cast<std::size_t>(n);
  }
  return true;
}

// Everything the server sends until it closes the connection (or the patience ends: then "TIMEOUT" ends it).
std::string ReadToEnd(int fd) {
  std::string all;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // The patience counts for each wait, not for the whole answer. The marker is put after what
    // has already arrived, so a caller can still read the status and separately see that the
    // connection stayed open.
    if (poll(&p, 1, kPatienceMs) <= 0) return all + "TIMEOUT";
    char buffer[1 << 16];
    ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    // An orderly close gives 0 and a reset gives -1; both count as the end of the connection.
    if (n <= 0) return all;
    all.append(buffer, static_cast<std::size_t>(n));
  }
}

int StatusOf(const std::string& response) {
  // In "HTTP/1.1 413 ..." the code fills characters 9 to 11, hence the minimum of 12. Anything
  // else, such as an empty answer or a bare TIMEOUT, gives 0, which matches no expected status.
  if (response.rfind("HTTP/1.1 ", 0) != 0 || response.size() < 12) return 0;
  return std::stoi(response.substr(9, 3));
}

// A session on the example line behind the real server; its gate on a virtual clock.
struct Served {
  // `changeEveryMs`: the line changes a value that often for three hours, so that the trace has lines
  // beyond its idle ticks.
  explicit Served(GateLimits limits = {}, std::int64_t changeEveryMs = 0) {
    nlohmann::ordered_json start = DefaultStartScenario((kSource / "examples" / "line").string());
    for (std::int64_t at = changeEveryMs, n = 0; changeEveryMs > 0 && at < 3 * kLongestAdvanceMs; at += changeEveryMs)
      start["events"].push_back({{"at", at}, {"variables", {{"Ch1.T_zyk_linie<.mw_handein2>", ++n % 2}}}});
    scenario = ParseScenario(start.dump(), "start", "/", sim::SimText::Known);
    session = std::make_unique<ServeSession>(scenario, start, dir / "out", RunHooks{});
    server = std::make_unique<ServeServer>(*session, token, limits, [this] { return clock.Now(); });
    port = server->Bind("127.0.0.1", 0);
    EXPECT_GT(port, 0);
    thread = std::thread([this] { server->Run(); });
  }
  ~Served() {
    server->Stop();
    thread.join();
  }
  void Advance(std::chrono::milliseconds by) {
    clock.ms += by.count();
    server->Wake();
  }
  // The head lines the page's own requests carry: this server's address and the token.
  std::string Auth() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\nX-Token: " + token + "\r\n"; }
  httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(kPatienceMs / 1000, 0);
    headers.emplace("X-Token", token);
    return c.Get(path.c_str(), headers);
  }
  httplib::Result Post(const std::string& path, const std::string& body) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(kPatienceMs / 1000, 0);
    return c.Post(path.c_str(), {{"X-Token", token}}, body, "application/json");
  }

  testsupport::TempFolder dir{"serve-gate"};
  std::string token = NewToken();
  // Declared before the server and so destroyed after it, because the server reads the time from
  // here. The same order keeps the session alive for as long as the server.
  VirtualClock clock;
  Scenario scenario;
  std::unique_ptr<ServeSession> session;
  std::unique_ptr<ServeServer> server;
  int port = 0;
  std::thread thread;
};

// 200,000 brackets are still a body of acceptable size, so the answer must be 400 for the depth
// and not 413. The nesting is tried both at the top and under a key.
TEST(ServeHostile, ANestedBodyIsRefusedAtTheDepthLimitOnEveryEndpoint) {
  Served s;
  constexpr int kDepth = 100000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');
  const std::string deepObject = R"({"press": )" + deep + "}";
  for (const char* path : {"/api/event", "/api/advance", "/api/record", "/api/save"}) {
    for (const std::string& body : {deep, deepObject}) {
      auto r = s.Post(path, body);
      // That an answer comes at all is half of the test: a parser recursing 100000 levels deep
      // could exhaust the stack and take the process with it.
      ASSERT_TRUE(r) << path << ": " << httplib::to_string(r.error());
      EXPECT_EQ(r->status, 400) << path;
      EXPECT_NE(r->body.find("nested deeper than 64 levels"), std::string::npos) << r->body;
    }
  }
  auto after = s.Get("/api/state");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  // The refused requests, /api/advance among them, have not moved the virtual time.
  EXPECT_EQ(json::parse(after->body)["now"], 0);
}

TEST(ServeHostile, AChunkedBodyIsCutAtTheLimitWhileItIsBeingRead) {
  Served s;
  int fd = Connect(s.port);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(SendAll(fd, "POST /api/event HTTP/1.1\r\n" + s.Auth() +
                              "Transfer-Encoding: chunked\r\nContent-Type: application/json\r\n\r\n"));
  // Up to 64 MB in chunks of 64 kB, as long as the server takes them and has not answered.
  const std::string chunk = "10000\r\n" + std::string(0x10000, ' ') + "\r\n";
  std::size_t sent = 0;
  for (int i = 0; i < 1024; ++i) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) break;
    if (!SendAll(fd, chunk)) break;
    sent += chunk.size();
  }
  const std::string answer = ReadToEnd(fd);
  close(fd);
  EXPECT_EQ(StatusOf(answer), 413) << answer.substr(0, 200);
  EXPECT_LT(sent, std::size_t{16} << 20) << "the server went on reading";
  EXPECT_EQ(answer.find("TIMEOUT"), std::string::npos) << "the connection stays open";
}

TEST(ServeHostile, BodiesAndHeadsBeyondTheLimitsOrOfUnknownFramingAreRefusedAndClosed) {
  Served s;
  const std::string auth = s.Auth();
  struct Case {
    std::string request;
    int status;
  };
  const std::vector<Case> cases = {
      {"POST /api/event HTTP/1.1\r\n" + auth + "Content-Length: 2000000\r\n\r\n{", 413},
      {"POST /api/event HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\n200000\r\n", 413},
      {"POST /api/event HTTP/1.1\r\n" + auth + "Transfer-Encoding: gzip, chunked\r\n\r\n", 501},
      {"POST /api/event HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\n", 400},
      {"POST /api/event HTTP/1.1\r\n" + auth + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"POST /api/event HTTP/1.1\r\n" + auth + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"GET /api/state HTTP/1.1\r\n" + auth + "X-Long: " + std::string(20000, 'a') + "\r\n\r\n", 431},
      {"GET /api/state HTTP/1.1\r\n" + auth + "NoColonHere\r\n\r\n", 400},
      {"GET /api/state HTTP/1.1\r\n" + auth +
           [] {
             std::string many;
             for (int i = 0; i < 70; ++i) many += "X-" + std::to_string(i) + ": 1\r\n";
             return many;
           }() +
           "\r\n",
       431},
      {"GET /api/state HTTP/2.0\r\n" + auth + "\r\n", 505},
  };
  for (const auto& c : cases) {
    int fd = Connect(s.port);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(SendAll(fd, c.request));
    const std::string answer = ReadToEnd(fd);
    close(fd);
    EXPECT_EQ(StatusOf(answer), c.status) << c.request.substr(0, 80);
    EXPECT_EQ(answer.find("TIMEOUT"), std::string::npos) << c.request.substr(0, 80);
  }
  // A chunked body within the limit is read whole, extensions and trailers included.
  int fd = Connect(s.port);
  ASSERT_TRUE(
      SendAll(fd, "POST /api/advance HTTP/1.1\r\n" + auth +
                      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n3;x=y\r\n{\"m\r\n7\r\ns\": 25}\r\n0\r\n"
                      "X-Trailer: 1\r\n\r\n"));
  const std::string answer = ReadToEnd(fd);
  close(fd);
  EXPECT_EQ(StatusOf(answer), 200) << answer;
  EXPECT_NE(answer.find("\"now\":25"), std::string::npos) << answer;
}

TEST(ServeHostile, ARangeHeaderNeverMakesTheAnswerLargerThanThePage) {
  Served s;
  // 8 kB: 2,700 times the whole page.
  std::string ranges = "bytes=0-";
  for (int i = 1; i < 2700; ++i) ranges += ",0-";
  auto r = s.Get("/", {{"Range", ranges}});
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  // 200 and not 206: the Range header is disregarded and the page goes out once, whole.
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body.size(), ServePageHtml().size());
  EXPECT_EQ(r->get_header_value("Content-Type").find("multipart"), std::string::npos);
}

// The two POST requests promise a body that is not sent. An answer without a timeout shows that
// the token is checked as soon as the head is complete.
TEST(ServeHostile, RequestsWithoutTheTokenAreRefusedAndClosedAtTheirHead) {
  Served s;
  for (const std::string& request :
       {std::string("GET /api/state HTTP/1.1\r\n\r\n"), std::string("GET /?token=0 HTTP/1.1\r\n\r\n"),
        // The body is never waited for.
        std::string("POST /api/event HTTP/1.1\r\nContent-Length: 1000\r\n\r\n"),
        std::string("POST /api/event HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n")}) {
    int fd = Connect(s.port);
    ASSERT_TRUE(SendAll(fd, request));
    const std::string answer = ReadToEnd(fd);
    close(fd);
    EXPECT_EQ(StatusOf(answer), 403) << request;
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;
    EXPECT_EQ(answer.find("TIMEOUT"), std::string::npos) << request;
  }
  // A percent-encoded token is the token.
  std::string encoded;
  // Each character becomes a percent sign and two hexadecimal digits, high half first: 'a', 0x61,
  // turns into %61. No X-Token header goes with this request, so the query has to be decoded for
  // it to pass.
  for (char c : s.token) encoded += "%" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 15];
  httplib::Client c("127.0.0.1", s.port);
  auto r = c.Get(("/api/state?token=" + encoded).c_str());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
}

TEST(ServeHostile, AGoodRequestIsAnsweredWhileTwoHundredConnectionsIdleOrDrip) {
  Served s;
  std::vector<int> hostile;
  for (int i = 0; i < 200; ++i) {
    int fd = Connect(s.port);
    ASSERT_GE(fd, 0);
    // Half idle, half in the middle of a head that never ends; with and without the token.
    if (i % 2) {
      const std::string token = i % 4 == 1 ? "X-Token: " + s.token + "\r\n" : "";
      ASSERT_TRUE(SendAll(fd, "GET /api/state HTTP/1.1\r\nX-Drip: 1\r\n" + token));
    }
    hostile.push_back(fd);
  }
  for (int round = 0; round < 3; ++round) {
    // The result is ignored because the server may already have closed some of these connections.
    for (std::size_t i = 1; i < hostile.size(); i += 2) SendAll(hostile[i], "X-Drip: 1\r\n");
    auto r = s.Get("/api/state");
    ASSERT_TRUE(r) << "round " << round << ": " << httplib::to_string(r.error());
    EXPECT_EQ(r->status, 200);
  }
  EXPECT_LE(s.server->connections(), GateLimits{}.mostConnections);
  for (int fd : hostile) close(fd);
}

TEST(ServeHostile, IdleSlowAndUnreadConnectionsAreClosedAtTheirTimeLimits) {
  const GateLimits limits;
  struct Case {
    const char* what;
    std::string sent;
    std::chrono::milliseconds before, after;  // still open after `before`, closed after `after`
  };
  const std::vector<Case> cases = {
      {"idle from the start", "", limits.idle - 1ms, limits.idle},
      {"a head that never ends", "GET /api/state HTTP/1.1\r\n", limits.head - 1ms, limits.head},
      {"a body that never ends", "POST /api/event HTTP/1.1\r\nAUTHContent-Length: 10\r\n\r\n{", limits.body - 1ms,
       limits.body},
      {"idle after an answer", "GET /api/state HTTP/1.1\r\nAUTH\r\n", limits.idle - 1ms, limits.idle},
  };
  for (const auto& c : cases) {
    Served s;
    int fd = Connect(s.port);
    std::string sent = c.sent;
    if (auto at = sent.find("AUTH"); at != std::string::npos) sent.replace(at, 4, s.Auth());
    ASSERT_TRUE(SendAll(fd, sent));
    std::string answered;
    if (sent.find("\r\n\r\n") != std::string::npos && sent.find("Content-Length") == std::string::npos) {
      // Wait for the answer itself before the clock moves.
      char buffer[1 << 16];
      pollfd p{fd, POLLIN, 0};
      ASSERT_GT(poll(&p, 1, kPatienceMs), 0);
      answered.assign(buffer, static_cast<std::size_t>(std::max<ssize_t>(0, recv(fd, buffer, sizeof buffer, 0))));
      ASSERT_EQ(StatusOf(answered), 200) << c.what;
    }
    // The gate takes the connection and what was sent in before the clock moves, and an answered connection
    // is waiting again: the answer reaches the client a moment before its idle time starts.
    const std::uint64_t kept = answered.empty() ? 0 : 1;
    for (int i = 0; i < kPatienceMs && (s.server->connections() == 0 || s.server->bytesRead() < sent.size() ||
                                        s.server->keptAnswers() < kept);
         ++i)
      std::this_thread::sleep_for(1ms);
    s.Advance(c.before);
    pollfd p{fd, POLLIN, 0};
    EXPECT_EQ(poll(&p, 1, 100), 0) << c.what << ": closed too early";
    s.Advance(c.after - c.before);
    EXPECT_EQ(ReadToEnd(fd).find("TIMEOUT"), std::string::npos) << c.what << ": still open";
    close(fd);
  }
}

// A page of another site that learnt the token reaches the loopback address through DNS rebinding (its own
// name in Host) or a cross-site request (its own Origin, Referer or Sec-Fetch-Site): refused, and nothing played.
TEST(ServeHostile, ARequestOfAnotherSiteIsRefusedWhateverTokenItCarries) {
  Served s;
  const std::string port = std::to_string(s.port), host = "Host: 127.0.0.1:" + port + "\r\n";
  const std::string site = "http://127.0.0.1:" + port;
  struct Case {
    std::string head;  // the lines beside the token
    int status;
    const char* version = "HTTP/1.1";
  };
  const std::vector<Case> cases = {
      {"Host: evil.example:" + port + "\r\n", 403},
      {"Host: 127.0.0.1:" + std::to_string(s.port + 1) + "\r\n", 403},
      {"Host: 127.0.0.1\r\n", 403},
      {"", 400},
      {host + host, 400},
      {"Host: [::1\r\n", 400},
      {host + "Origin: http://evil.example\r\n", 403},
      {host + "Origin: null\r\n", 403},
      {host + "Origin: https://127.0.0.1:" + port + "\r\n", 403},
      {host + "Referer: http://evil.example/page\r\n", 403},
      {host + "Referer: " + site + ".evil.example/\r\n", 403},
      {host + "Sec-Fetch-Site: cross-site\r\n", 403},
      {host + "Origin: " + site + "\r\nReferer: " + site + "/?token=x\r\nSec-Fetch-Site: same-origin\r\n", 200},
      {"Host: localhost:" + port + "\r\n", 200},
      {"Host: LOCALHOST:" + port + "\r\nOrigin: http://localhost:" + port + "\r\n", 200},
      {"", 200, "HTTP/1.0"},
      // A second token, which the router behind the gate would have read instead of the first.
      {host + "X-Token:\n", 400},
      {host + "x-token: " + s.token + "\r\n", 400},
  };
  std::int64_t played = 0;
  for (const auto& c : cases) {
    int fd = Connect(s.port);
    ASSERT_TRUE(SendAll(fd, "POST /api/advance " + std::string(c.version) + "\r\nX-Token: " + s.token + "\r\n" +
                                c.head + "Content-Length: 11\r\nConnection: close\r\n\r\n{\"ms\": 100}"));
    const std::string answer = ReadToEnd(fd);
    close(fd);
    EXPECT_EQ(StatusOf(answer), c.status) << c.head << answer;
    if (c.status == 403) {
      EXPECT_TRUE(answer.find("forbidden: a request from another site") != std::string::npos ||
                  answer.find("is not the address this server serves") != std::string::npos)
          << answer;
    }
    if (c.status == 200) played += 100;
  }
  EXPECT_EQ(s.session->Now(), played) << "a refused request played nothing";
}

// A full server makes room by closing the connection that has waited longest for a request: one that was
// just answered waits anew, so it is not that one.
TEST(ServeHostile, AFullServerClosesTheConnectionThatHasWaitedLongestForARequest) {
  GateLimits limits;
  limits.mostConnections = 3;
  Served s(limits);
  auto accepted = [&](std::size_t n) {
    for (int i = 0; i < kPatienceMs && s.server->connections() < n; ++i) std::this_thread::sleep_for(1ms);
    ASSERT_EQ(s.server->connections(), n);
  };
  const std::string request = "GET /api/state HTTP/1.1\r\n" + s.Auth() + "\r\n";
  // One whole answer on a connection that stays open.
  auto answer = [&](int fd) {
    std::string got;
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (poll(&p, 1, kPatienceMs) <= 0) return got + "TIMEOUT";
      char buffer[1 << 16];
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) return got;
      got.append(buffer, static_cast<std::size_t>(n));
      const std::size_t head = got.find("\r\n\r\n"), length = got.find("Content-Length: ");
      if (head != std::string::npos && length != std::string::npos &&
          got.size() >= head + 4 + std::stoul(got.substr(length + 16)))
        return got;
    }
  };
  const int first = Connect(s.port);
  accepted(1);
  const int second = Connect(s.port);
  accepted(2);
  const int third = Connect(s.port);
  accepted(3);
  ASSERT_TRUE(SendAll(first, request));
  ASSERT_EQ(StatusOf(answer(first)), 200);
  for (int i = 0; i < kPatienceMs && s.server->keptAnswers() < 1; ++i) std::this_thread::sleep_for(1ms);

  const int fourth = Connect(s.port);
  EXPECT_EQ(ReadToEnd(second), "") << "the second has waited longest: it is closed";
  for (int fd : {first, third, fourth}) {
    ASSERT_TRUE(SendAll(fd, request));
    EXPECT_EQ(StatusOf(answer(fd)), 200) << "connection " << (fd == first ? "first" : fd == third ? "third" : "fourth");
  }
  for (int fd : {first, second, third, fourth}) close(fd);
}

TEST(ServeHostile, TheRefusalsOfOthersGoOnWhileEveryWorkerIsBusy) {
  // One worker, held by a request until the test lets it go.
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  std::atomic<int> answered{0};
  GateLimits limits;
  limits.workers = 1;
  ServeGate gate(
      [&](HttpRequest&, bool* close) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        ++answered;
        *close = true;
        return PlainResponse(200, "held\n", true);
      },
      [](const HttpRequest& r) {
        return r.Header("X-Token") ? ServeGate::Refusal{} : ServeGate::Refusal{403, "no token"};
      },
      limits);
  const int port = gate.Bind("127.0.0.1", 0, nullptr);
  ASSERT_GT(port, 0);
  std::thread run([&] { gate.Run(); });
  int held = Connect(port);
  ASSERT_TRUE(SendAll(held, "GET / HTTP/1.1\r\nX-Token: t\r\n\r\n"));
  for (int i = 0; i < 50; ++i) {
    int fd = Connect(port);
    ASSERT_TRUE(SendAll(fd, "GET / HTTP/1.1\r\n\r\n"));
    EXPECT_EQ(StatusOf(ReadToEnd(fd)), 403);
    close(fd);
  }
  EXPECT_EQ(answered, 0);
  {
    std::lock_guard<std::mutex> lock(m);
    release = true;
  }
  cv.notify_all();
  EXPECT_EQ(StatusOf(ReadToEnd(held)), 200);
  close(held);
  gate.Stop();
  run.join();
}

TEST(ServeHostile, KeepAliveAndPipelinedRequestsAreAnsweredInOrder) {
  Served s;
  int fd = Connect(s.port);
  const std::string auth = s.Auth();
  ASSERT_TRUE(SendAll(fd, "POST /api/advance HTTP/1.1\r\n" + auth + "Content-Length: 10\r\n\r\n{\"ms\": 10}" +
                              "POST /api/advance HTTP/1.1\r\n" + auth + "Content-Length: 10\r\n\r\n{\"ms\": 20}" +
                              "GET /api/state HTTP/1.1\r\n" + auth + "Connection: close\r\n\r\n"));
  const std::string all = ReadToEnd(fd);
  close(fd);
  EXPECT_EQ(all.find("TIMEOUT"), std::string::npos);
  const std::size_t first = all.find("\"now\":10"), second = all.find("\"now\":30"), third = all.rfind("\"now\":30");
  EXPECT_NE(first, std::string::npos) << all;
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

// A line that changes every two seconds fills the trace far beyond the window, while the answer to
// the page must stay bounded.
TEST(ServeHostile, ThePagesTraceIsAWindowOfTheNewestLinesAndOneRequestPlaysAtMostAnHour) {
  Served s({}, 2000);
  auto tooLong = s.Post("/api/advance", json{{"ms", 24 * 3600 * 1000}}.dump());
  ASSERT_TRUE(tooLong);
  // A whole day in one request is refused outright and not shortened; the check of Now() below
  // would show any part of it that had been played.
  EXPECT_EQ(tooLong->status, 400);
  for (int i = 0; i < 3; ++i) {
    auto r = s.Post("/api/advance", json{{"ms", kLongestAdvanceMs}}.dump());
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
  }
  EXPECT_EQ(s.session->Now(), 3 * kLongestAdvanceMs);
  auto r = s.Get("/api/trace?from=0");
  ASSERT_TRUE(r);
  const json t = json::parse(r->body);
  EXPECT_LE(t["lines"].size(), kServeTraceLines + 1);
  EXPECT_GT(t["omitted"].get<std::size_t>(), 10 * kServeTraceLines) << "three hours hold far more lines";
  EXPECT_EQ(t["from"], t["omitted"]);
  EXPECT_EQ(t["next"].get<std::size_t>(), t["omitted"].get<std::size_t>() + kServeTraceLines);
  // The newest line is the last one played (a run of idle ticks up to its last).
  const json& newest = t["lines"].back();
  // An idle line stands for a run of ticks and carries its end in "last"; other lines have their
  // time in "t". A missing field counts as 0 and fails the check.
  EXPECT_GE(newest.value(newest["ev"] == "idle" ? "last" : "t", std::int64_t{0}), 3 * kLongestAdvanceMs - 1000);
}

}  // namespace
}  // namespace ovrelt::simtool
