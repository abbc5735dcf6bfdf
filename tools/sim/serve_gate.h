#pragma once
// The connections of `schrittleiste-sim serve`: one thread reads every connection's requests without
// blocking, within a bounded number of connections and time limits, refuses what it may not serve (no
// token, another site) at the end of its head, and hands only whole admitted requests to a few workers.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/sim/serve_request.h"

namespace ovrelt::simtool {

struct GateLimits {
  std::size_t mostConnections = 64;  // a new one beyond this closes the one waiting longest for its request
  int workers = 2;
  std::chrono::milliseconds idle{2000};    // no byte of a request since the connection or the last answer
  std::chrono::milliseconds head{3000};    // from the request's first byte to the end of its head
  std::chrono::milliseconds body{10000};   // from the end of the head to the end of the body
  std::chrono::milliseconds write{10000};  // an answer taken whole by the client
  std::chrono::milliseconds drain{1000};   // reading what still comes after a refusal, so it arrives whole
};

class ServeGate {
 public:
  using Clock = std::chrono::steady_clock;
  // Answers a whole request: the response's bytes; `close` set when the connection ends after it.
  using Handler = std::function<std::string(HttpRequest& request, bool* close)>;
  // What a request is refused with, decided on its head alone; status 0 lets it go on to a worker.
  struct Refusal {
    int status = 0;
    std::string text;  // one line
  };
  using Admit = std::function<Refusal(const HttpRequest& request)>;

  ServeGate(Handler handler, Admit admit, GateLimits limits = {}, std::function<Clock::time_point()> now = {});
  ~ServeGate();
  ServeGate(const ServeGate&) = delete;
  ServeGate& operator=(const ServeGate&) = delete;

  // Binds `address`:`port` (0: a free port); the port, or -1 with `error` set.
  int Bind(const std::string& address, int port, std::string* error);
  // Serves until Stop (from any thread, also before Run). Stopped, it takes no new connection or request,
  // writes the answers of the requests under way (a Connection: close after the answer), and returns once
  // they are written and its workers have ended.
  void Run();
  void Stop();
  // Looks at the clock again now (a test's virtual clock moved).
  void Wake();
  std::size_t connections() const { return open_.load(); }
  // Every byte taken from the connections so far.
  std::uint64_t bytesRead() const { return read_.load(); }
  // Answers written whole on connections that stay open, each then waiting for its next request.
  std::uint64_t keptAnswers() const { return kept_.load(); }

 private:
  enum class Phase { kReading, kWorking, kWriting, kDraining };
  struct Connection {
    int fd = -1;
    std::uint64_t id = 0;
    Phase phase = Phase::kReading;
    RequestReader reader;
    bool admitted = false;
    bool closeAfter = false;
    std::string pending;  // bytes of the next request, read with this one
    std::string out;
    std::size_t written = 0;
    Clock::time_point deadline;
    std::uint64_t waitingSince = 0;  // order of entering the wait for a request
  };
  struct Job {
    std::uint64_t id;
    HttpRequest request;
  };
  struct Answer {
    std::uint64_t id;
    std::string bytes;
    bool close;
  };

  void Accept();
  void BeginClosing();
  void Read(Connection& c);
  void Advance(Connection& c);
  void Respond(Connection& c, std::string bytes, bool close);
  void Write(Connection& c);
  void WaitForRequest(Connection& c);
  void Close(std::uint64_t id);
  bool Evict();
  void Collect();
  void Work();

  Handler handler_;
  Admit admit_;
  GateLimits limits_;
  std::function<Clock::time_point()> now_;
  int listen_ = -1;
  int wake_[2] = {-1, -1};
  std::atomic<bool> stopping_{false};
  std::atomic<std::size_t> open_{0};
  std::atomic<std::uint64_t> read_{0};
  std::atomic<std::uint64_t> kept_{0};
  std::map<std::uint64_t, Connection> connections_;
  std::uint64_t nextId_ = 1;
  std::uint64_t nextWait_ = 1;

  std::mutex mutex_;
  std::condition_variable work_;
  std::deque<Job> jobs_;
  std::vector<Answer> answers_;
  std::vector<std::thread> workers_;
};

}  // namespace ovrelt::simtool
