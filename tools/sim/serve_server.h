#pragma once
// The HTTP side of `schrittleiste-sim serve`: one page and a small JSON API over a ServeSession, each
// request refused without the token of this start or from another site. The gate reads the requests;
// httplib routes them.
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>

#include "tools/sim/runner.h"
#include "tools/sim/serve_gate.h"
#include "tools/sim/serve_session.h"

namespace ovrelt::simtool {

// 32 hex digits from the system's random source.
std::string NewToken();
// Compares in time that depends only on the lengths.
bool SameToken(const std::string& given, const std::string& expected);

class ServeRouter;

// The longest virtual time one request plays: a request holds the one world while it plays.
inline constexpr std::int64_t kLongestAdvanceMs = 3600LL * 1000;

class ServeServer {
 public:
  ServeServer(ServeSession& session, std::string token, GateLimits limits = {},
              std::function<ServeGate::Clock::time_point()> now = {});
  ~ServeServer();
  // Binds `address`:`port` (0: a free port) and returns the port; -1 when it cannot.
  int Bind(const std::string& address, int port, std::string* error = nullptr);
  // Serves until Stop (from any thread); returns once the requests under way are answered and the workers
  // have ended.
  void Run();
  // Takes no new request and refuses the actions not begun; the call the control is inside now is cut
  // short (ServeSession::Interrupt), so that its request is answered at once.
  void Stop();
  // The session's end, as the page's: under the session's lock. After Run, when no worker is left.
  std::filesystem::path End();
  // The gate's clock moved (tests on virtual time).
  void Wake() { gate_.Wake(); }
  std::size_t connections() const { return gate_.connections(); }
  std::uint64_t bytesRead() const { return gate_.bytesRead(); }
  std::uint64_t keptAnswers() const { return gate_.keptAnswers(); }
  std::string Url(const std::string& address) const;
  // The answer to one whole request, as the gate's workers give it.
  std::string Answer(HttpRequest& request, bool* close);
  bool HasToken(const HttpRequest& request) const;
  // What the gate refuses a request with: no token, or a Host, Origin or Referer not this server's own.
  ServeGate::Refusal Admit(const HttpRequest& request) const;

 private:
  void Routes();
  ServeSession& session_;
  std::mutex mutex_;  // the session is one world: one request at a time
  std::atomic<bool> stopping_{false};
  std::string token_;
  std::string address_;  // as Bind was given it
  int port_ = -1;
  std::unique_ptr<ServeRouter> http_;
  ServeGate gate_;
};

// serve: `scenarioFile` "" = DefaultStartScenario(fileArea); `outDir` "" = out/serve. Prints the URL line
// to `out` and serves until SIGINT or SIGTERM.
int ServeCommand(const std::string& fileArea, const std::string& scenarioFile, std::string outDir,
                 const std::string& listen, int port, const RunHooks& hooks, std::ostream& out, std::ostream& err);

}  // namespace ovrelt::simtool
