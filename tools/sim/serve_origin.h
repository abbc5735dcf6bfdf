#pragma once
// Whether a request to serve comes to the address it serves and from its own page. A page of another site
// reaches a loopback server through DNS rebinding (its own name in Host) or a cross-site request (its own
// Origin, Referer or Sec-Fetch-Site), and may have learnt the token: such requests are refused whatever
// token they carry, as loopback development servers refuse them.
#include <string>

#include "tools/sim/serve_request.h"

namespace ovrelt::simtool {

struct ForeignRefusal {
  int status = 0;  // 0: the request is the served page's own; 400 for a Host that is missing or malformed
  std::string text;
};

// `listen` is the address as serve was told it (a name or a literal, "0.0.0.0" or "::" for every
// address), `port` the port it serves.
ForeignRefusal ForeignRequest(const HttpRequest& request, const std::string& listen, int port);

}  // namespace ovrelt::simtool
