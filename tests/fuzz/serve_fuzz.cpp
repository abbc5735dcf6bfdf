// serve's request handling. One input is the bytes of one connection, fed to the request reader in pieces
// whose sizes its first byte picks; each whole request is answered as a worker would. Properties: the
// reader never takes more than it is given, never keeps a body over the limit or more headers than
// allowed, and ends every request in a verdict; an answer is one HTTP response; only the token lets a
// request reach the session.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "backends/sim/sim_text.h"
#include "tests/fuzz/fuzz_target.h"
#include "tools/sim/serve_request.h"
#include "tools/sim/serve_server.h"
#include "tools/sim/serve_session.h"

namespace ovrelt::fuzz {
namespace {

// The token of the seeds.
constexpr const char* kToken = "0123456789abcdef0123456789abcdef";

struct World {
  World() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ovrelt-serve-fuzz-XXXXXX").string();
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, pattern);
    folder = pattern;
    std::filesystem::create_directories(folder / "area" / "MaterialChange");
    nlohmann::ordered_json start = simtool::DefaultStartScenario((folder / "area").string());
    scenario = simtool::ParseScenario(start.dump(), "start", "/", sim::SimText::Known);
    session = std::make_unique<simtool::ServeSession>(scenario, start, folder / "out", simtool::RunHooks{});
    server = std::make_unique<simtool::ServeServer>(*session, kToken);
  }
  ~World() {
    server.reset();
    session.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  std::filesystem::path folder;
  simtool::Scenario scenario;
  std::unique_ptr<simtool::ServeSession> session;
  std::unique_ptr<simtool::ServeServer> server;
};

}  // namespace

int FuzzServe(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  std::size_t left = size - 1;
  simtool::RequestReader reader;
  while (left > 0) {
    const std::size_t given = std::min(piece, left);
    const std::size_t used = reader.Feed(bytes, given);
    FUZZ_CHECK(used <= given, "used more than given");
    FUZZ_CHECK(reader.request().body.size() <= simtool::kLongestRequestBody, "a body over the limit is kept");
    FUZZ_CHECK(reader.request().headers.size() <= simtool::kMostRequestHeaders, "too many headers kept");
    bytes += used;
    left -= used;
    if (reader.state() == simtool::RequestReader::State::kFailed) {
      const int status = reader.failStatus();
      FUZZ_CHECK(status >= 400 && status < 600, std::to_string(status));
      FUZZ_CHECK(!reader.failReason().empty(), "a refusal without a reason");
      return 0;
    }
    if (reader.state() == simtool::RequestReader::State::kDone) {
      simtool::HttpRequest& r = reader.request();
      const std::int64_t before = world.session->Now();
      const bool admitted = world.server->HasToken(r);
      bool close = !r.keepAlive;
      const std::string answer = world.server->Answer(r, &close);
      FUZZ_CHECK(answer.rfind("HTTP/1.1 ", 0) == 0, answer.substr(0, 80));
      FUZZ_CHECK(answer.find("\r\n\r\n") != std::string::npos, "an answer without the end of its head");
      if (!admitted) {
        // The gate answers these itself; the router behind it refuses them too.
        FUZZ_CHECK(answer.rfind("HTTP/1.1 4", 0) == 0, answer.substr(0, 80));
        FUZZ_CHECK(world.session->Now() == before, "a request without the token played time");
      }
      FUZZ_CHECK(world.session->Now() - before <= simtool::kLongestAdvanceMs + 1, "one request played too long");
      reader.Reset();
    } else {
      FUZZ_CHECK(used == given, "the reader left bytes while it waits for more");
    }
  }
  return 0;
}

}  // namespace ovrelt::fuzz

OVRELT_FUZZ_TARGET(FuzzServe)
