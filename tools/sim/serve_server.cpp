#include "tools/sim/serve_server.h"

#include <httplib.h>
#include <pthread.h>
#include <signal.h>
#include <sys/random.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/sim/commands.h"
#include "tools/sim/serve_page.h"

namespace ovrelt::simtool {
namespace {

constexpr std::size_t kLongestRequestBody = 1 << 20;
constexpr std::int64_t kLongestAdvanceMs = 24LL * 3600 * 1000;
constexpr const char* kJson = "application/json";

void Reply(httplib::Response& res, int status, const nlohmann::ordered_json& body) {
  res.status = status;
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJson);
}

void Refuse(httplib::Response& res, int status, const std::string& message) {
  Reply(res, status, {{"error", message}});
}

nlohmann::json Body(const httplib::Request& req) {
  nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
  if (body.is_discarded()) throw InputError("the request body is not JSON");
  return body;
}

nlohmann::ordered_json State(ServeSession& s) {
  return {{"now", s.Now()},
          {"alive", s.Alive()},
          {"traceSize", s.TraceSize()},
          {"twipsPerPixel", s.TwipsPerPixel()},
          {"recording", s.Recording()},
          {"recordingEnd", s.RecordingEnd()},
          {"panel", s.Panel()},
          {"variables", s.Variables()},
          {"host", s.Host()},
          {"desktop", s.Desktop()}};
}

}  // namespace

std::string NewToken() {
  unsigned char bytes[16];
  std::size_t got = 0;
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

bool SameToken(const std::string& given, const std::string& expected) {
  if (given.size() != expected.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < expected.size(); ++i)
    diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

ServeServer::ServeServer(ServeSession& session, std::string token)
    : session_(session), token_(std::move(token)), http_(std::make_unique<httplib::Server>()) {
  Routes();
}

ServeServer::~ServeServer() = default;

int ServeServer::Bind(const std::string& address, int port) {
  if (port == 0)
    port_ = http_->bind_to_any_port(address);
  else
    port_ = http_->bind_to_port(address, port) ? port : -1;
  return port_;
}

void ServeServer::Run() { http_->listen_after_bind(); }
void ServeServer::Stop() { http_->stop(); }

std::string ServeServer::Url(const std::string& address) const {
  std::string host = address.find(':') != std::string::npos ? "[" + address + "]" : address;
  return "http://" + host + ":" + std::to_string(port_) + "/?token=" + token_;
}

void ServeServer::Routes() {
  httplib::Server& h = *http_;
  h.set_payload_max_length(kLongestRequestBody);
  h.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    // The token, not the origin, is what tells the engineer's page from any other local client.
    std::string given = req.has_header("X-Token") ? req.get_header_value("X-Token") : req.get_param_value("token");
    res.set_header("Cache-Control", "no-store");
    res.set_header("Referrer-Policy", "no-referrer");
    if (SameToken(given, token_)) return httplib::Server::HandlerResponse::Unhandled;
    res.status = 403;
    res.set_content("forbidden: the address printed by schrittleiste-sim serve has the token\n", "text/plain");
    return httplib::Server::HandlerResponse::Handled;
  });
  h.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Refuse(res, 500, "internal error");
  });

  h.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Security-Policy", "default-src 'self'; img-src 'self'; style-src 'unsafe-inline'; "
                                              "script-src 'unsafe-inline'");
    res.set_content(ServePageHtml(), "text/html; charset=utf-8");
  });
  h.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    Reply(res, 200, State(session_));
  });
  h.Get("/api/trace", [this](const httplib::Request& req, httplib::Response& res) {
    std::size_t from = 0;
    try {
      if (req.has_param("from")) from = std::stoul(req.get_param_value("from"));
    } catch (const std::exception&) {
      return Refuse(res, 400, "from: expected a line number");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    nlohmann::ordered_json lines = nlohmann::ordered_json::array();
    for (auto& line : session_.TraceLines(from)) lines.push_back(std::move(line));
    Reply(res, 200, {{"from", from}, {"next", session_.TraceSize()}, {"lines", lines}});
  });
  h.Get("/api/panel.png", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error;
    std::string png = session_.PanelPng(&error);
    if (png.empty()) return Refuse(res, 404, error);
    res.set_content(png, "image/png");
  });
  h.Post("/api/event", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      session_.Perform(Body(req));
    } catch (const InputError& e) {
      return Refuse(res, 400, session_.Shown(e.what()));
    }
    Reply(res, 200, State(session_));
  });
  h.Post("/api/advance", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      nlohmann::json body = Body(req);
      if (!body.is_object() || !body.contains("ms") || !body["ms"].is_number_integer() ||
          body["ms"].get<std::int64_t>() < 1 || body["ms"].get<std::int64_t>() > kLongestAdvanceMs)
        throw InputError("ms: expected the virtual milliseconds to play, 1 to a day");
      session_.Advance(body["ms"].get<std::int64_t>());
    } catch (const InputError& e) {
      return Refuse(res, 400, session_.Shown(e.what()));
    }
    Reply(res, 200, State(session_));
  });
  h.Get("/api/lookup", [this](const httplib::Request& req, httplib::Response& res) {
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
      if (used == 0 || used != text.size() || values[i] < 0 || values[i] > 99999)
        return Refuse(res, 400, std::string(names[i]) + ": expected a number from 0 to 99999");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    Reply(res, 200, session_.Lookup(values[0], values[1], values[2]));
  });
  h.Post("/api/record", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      nlohmann::json body = Body(req);
      if (!body.is_object() || !body.contains("on") || !body["on"].is_boolean())
        throw InputError("on: expected true (record) or false (stop)");
      session_.Record(body["on"].get<bool>());
    } catch (const InputError& e) {
      return Refuse(res, 400, session_.Shown(e.what()));
    }
    Reply(res, 200, State(session_));
  });
  h.Get("/api/scenario", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    Reply(res, 200, session_.Recorded());
  });
  h.Post("/api/save", [this](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard<std::mutex> lock(mutex_);
    try {
      nlohmann::json body = Body(req);
      std::string name = body.is_object() && body.contains("name") && body["name"].is_string()
                             ? body["name"].get<std::string>()
                             : "";
      std::filesystem::path file = session_.Save(name);
      Reply(res, 200, {{"file", file.string()}});
    } catch (const InputError& e) {
      Refuse(res, 400, session_.Shown(e.what()));
    } catch (const OutputError& e) {
      Refuse(res, 500, session_.Shown(e.what()));
    }
  });
}

int ServeCommand(const std::string& fileArea, const std::string& scenarioFile, std::string outDir,
                 const std::string& listen, int port, const RunHooks& hooks, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  if (!std::filesystem::is_directory(fileArea, ec)) {
    err << fileArea << ": no such file area folder\n";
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
      LoadScenario(scenarioFile);  // its own messages, relative to its own folder
      std::ifstream in(scenarioFile, std::ios::binary);
      std::stringstream text;
      text << in.rdbuf();
      start = nlohmann::ordered_json::parse(text.str());
      start["fileArea"] = area;
      name = scenarioFile;
    }
    Scenario scenario = ParseScenario(start.dump(), name, "/");
    session = std::make_unique<ServeSession>(scenario, start, outDir, hooks);
  } catch (const InputError& e) {
    err << e.what() << "\n";
    return kExitBadInput;
  } catch (const OutputError& e) {
    err << "schrittleiste-sim: " << e.what() << "\n";
    return kExitProblems;
  }

  // The signals go to one thread that stops the server; the server's threads never see them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ServeServer server(*session, NewToken());
  if (server.Bind(listen, port) < 0) {
    err << "schrittleiste-sim: cannot listen on " << listen << ":" << port << "\n";
    return kExitBadInput;
  }
  out << "serving " << server.Url(listen) << std::endl;
  std::atomic<bool> signalled{false};
  std::thread stopper([&] {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    signalled = true;
    server.Stop();
  });
  server.Run();
  if (!signalled) pthread_kill(stopper.native_handle(), SIGTERM);
  stopper.join();
  return kExitOk;
}

}  // namespace ovrelt::simtool
