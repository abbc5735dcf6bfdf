// The served address and the page's own site, against a request's Host, Origin, Referer and
// Sec-Fetch-Site.
#include "tools/sim/serve_origin.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>

#include "tools/sim/text_helpers.h"

namespace ovrelt::simtool {
namespace {

constexpr int kDefaultHttpPort = 80;
constexpr std::size_t kLongestPort = 5;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

bool IsIpLiteral(const std::string& name) {
  unsigned char address[16];
  return inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
}

bool IsEveryAddress(const std::string& listen) { return listen.empty() || listen == "0.0.0.0" || listen == "::"; }

bool IsLoopbackName(const std::string& name) { return name == "localhost" || name == "127.0.0.1" || name == "::1"; }

// "name", "name:port" or "[v6]:port", without case; false when it is none of them.
bool SplitHost(const std::string& host, std::string* name, int* port) {
  std::string rest;
  if (!host.empty() && host[0] == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    *name = host.substr(1, close - 1);
    rest = host.substr(close + 1);
  } else {
    const std::size_t colon = host.find(':');
    if (colon != host.rfind(':')) return false;  // an IPv6 literal without brackets
    *name = host.substr(0, colon);
    if (colon != std::string::npos) rest = host.substr(colon);
  }
  if (name->empty()) return false;
  *name = Lower(*name);
  if (rest.empty()) {
    *port = kDefaultHttpPort;
    return true;
  }
  if (rest[0] != ':' || rest.size() < 2 || rest.size() > kLongestPort + 1 ||
      !std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  *port = std::stoi(rest.substr(1));
  return true;
}

// The names a browser uses for the served address: the one serve was told, localhost for a loopback or
// every address, and for every address any literal (which no DNS can rebind).
bool IsServedName(const std::string& name, std::string listen) {
  listen = Lower(listen);
  if (listen.size() > 2 && listen.front() == '[' && listen.back() == ']') listen = listen.substr(1, listen.size() - 2);
  if (name == listen) return true;
  if ((IsLoopbackName(listen) || IsEveryAddress(listen)) && IsLoopbackName(name)) return true;
  return IsEveryAddress(listen) && IsIpLiteral(name);
}

ForeignRefusal Foreign(const std::string& header, const std::string& value) {
  return {403, "forbidden: a request from another site (" + header + " \"" + Shortened(value) +
                   "\"): only the page this server serves may ask"};
}

}  // namespace

ForeignRefusal ForeignRequest(const HttpRequest& request, const std::string& listen, int port) {
  std::size_t hosts = 0;
  for (const auto& [name, value] : request.headers) hosts += Lower(name) == "host";
  if (hosts > 1) return {400, "more than one Host header"};
  const std::string* host = request.Header("Host");
  if (!host) {
    if (request.version == "HTTP/1.0") return {};  // before Host was asked for; no browser sends one so
    return {400, "an HTTP/1.1 request without a Host header"};
  }
  std::string name;
  int asked = 0;
  if (!SplitHost(*host, &name, &asked)) return {400, "the Host header \"" + Shortened(*host) + "\" is no host"};
  if (asked != port || !IsServedName(name, listen))
    return {403, "forbidden: Host \"" + Shortened(*host) + "\" is not the address this server serves"};

  // The page's own site is the one its Host names.
  const std::string site = "http://" + Lower(*host);
  if (const std::string* origin = request.Header("Origin"); origin && Lower(*origin) != site)
    return Foreign("Origin", *origin);
  if (const std::string* referer = request.Header("Referer")) {
    const std::string from = Lower(*referer);
    if (from != site && from.rfind(site + "/", 0) != 0) return Foreign("Referer", *referer);
  }
  if (const std::string* fetch = request.Header("Sec-Fetch-Site");
      fetch && Lower(*fetch) != "same-origin" && Lower(*fetch) != "none")
    return Foreign("Sec-Fetch-Site", *fetch);
  return {};
}

}  // namespace ovrelt::simtool
