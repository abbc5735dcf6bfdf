// The incremental request reader of serve, and the plain answers given before any handler runs.
#include "tools/sim/serve_request.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

namespace ovrelt::simtool {
namespace {

// This bounds a chunk's size line with any extension after it. Head lines and trailers have no
// such limit of their own, since the byte count of the head already bounds them.
constexpr std::size_t kLongestChunkLine = 1024;
// A body of tiny chunks costs more on the wire than it holds; past this many bytes it is refused.
constexpr std::size_t kLongestChunkedWire = 2 * kLongestRequestBody + kLongestRequestHead;
// ChunkLine counts leading zeros too, so a size written with sixteen digits is refused even when
// its value is small.
constexpr int kMostHexDigits = 15;  // a chunk's size fits in 60 bits, far beyond any limit here

// Header names and fixed values are compared here without case. Lengths must match first, so a
// mere prefix does not count as equal.
bool SameText(const std::string& a, const char* b) {
  std::size_t n = std::char_traits<char>::length(b);
  if (a.size() != n) return false;
  // The casts matter because tolower has undefined behaviour for a negative char, which bytes from
  // 0x80 up can be.
  for (std::size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// Letters, digits and the listed signs may form a method or header name. A space is not among
// them, so "Host : x" is refused as a header line.
bool IsTokenChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  if (std::isalnum(u)) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// Strips spaces and tabs from both ends. A value made of nothing else gives an empty string,
// because the second loop stops at a.
std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
  return s.substr(a, b - a);
}

// The comma-separated elements of a header value, trimmed and in lower case.
std::vector<std::string> Elements(const std::string& value) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t comma = value.find(',', start);
    std::string e = Trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char c) { return std::tolower(c); });
    // Empty elements are dropped, so "Close, ,TE" yields "close" and "te".
    if (!e.empty()) out.push_back(e);
    if (comma == std::string::npos) return out;
    start = comma + 1;
  }
}

// Gives 0 to 15, or -1 for any other character, which callers use as the end of a number or a
// broken escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes query text: "a%41+b" becomes "aA b". A percent sign without two hex digits after it is
// kept as it stands, so "100%" stays "100%" and decoding cannot fail.
std::string PercentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

const char* ReasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 417: return "Expectation Failed";
    case 431: return "Request Header Fields Too Large";
    case 501: return "Not Implemented";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    case 505: return "HTTP Version Not Supported";
    default: return "Error";
  }
}

}  // namespace

// The pointer leads into headers, so it holds only as long as that vector is left unchanged. A
// missing header gives a null pointer.
const std::string* HttpRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (SameText(n, name.c_str())) return &v;
  return nullptr;
}

bool HttpRequest::Param(const std::string& name, std::string* value) const {
  const std::size_t q = target.find('?');
  if (q == std::string::npos) return false;
  // When there is no '#', find gives npos and the length becomes a huge number, which substr cuts
  // to the end of the target.
  const std::string query = target.substr(q + 1, target.find('#', q) - q - 1);
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t amp = query.find('&', start);
    const std::string pair = query.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
    const std::size_t eq = pair.find('=');
    // Names are decoded before they are compared, and the first match wins. For "/?token=ab&x",
    // "token" gives "ab", while "x" is found with an empty value.
    if (PercentDecoded(pair.substr(0, eq)) == name) {
      if (value) *value = eq == std::string::npos ? "" : PercentDecoded(pair.substr(eq + 1));
      return true;
    }
    if (amp == std::string::npos) break;
    start = amp + 1;
  }
  return false;
}

// Must run before the next request is fed, because Feed takes no bytes once the state is kDone or
// kFailed. It clears the byte counts too, so each request starts with its full limits.
void RequestReader::Reset() {
  state_ = State::kHead;
  body_ = Body::kNone;
  started_ = false;
  line_.clear();
  headBytes_ = 0;
  wireBytes_ = 0;
  remaining_ = 0;
  request_ = HttpRequest{};
  failStatus_ = 0;
  failReason_.clear();
}

// Returns false so that a parsing step can refuse and leave in one statement; Feed then breaks out
// of its loop.
bool RequestReader::Fail(int status, const std::string& reason) {
  state_ = State::kFailed;
  failStatus_ = status;
  failReason_ = reason;
  return false;
}

std::size_t RequestReader::Feed(const char* data, std::size_t size) {
  std::size_t used = 0;
  // Leaving the loop at kDone keeps bytes of a following request unread, and the returned count
  // tells the caller where they begin.
  while (used < size && (state_ == State::kHead || state_ == State::kBody)) {
    // Body data is taken in blocks. Everything else goes byte by byte below, since the end of a
    // line decides what comes next.
    if (state_ == State::kBody && (body_ == Body::kLength || body_ == Body::kChunkData)) {
      used += FeedBody(data + used, size - used);
      continue;
    }
    const char c = data[used++];
    started_ = true;
    // Trailers count against the head's limit, although the state is kBody while they are read.
    const bool inHead = state_ == State::kHead || body_ == Body::kTrailer;
    if (inHead && ++headBytes_ > kLongestRequestHead) {
      Fail(431, "the request's head is longer than " + std::to_string(kLongestRequestHead) + " bytes");
      break;
    }
    if (!inHead && ++wireBytes_ > kLongestChunkedWire) {
      Fail(413, "the request's body is longer than " + std::to_string(kLongestRequestBody) + " bytes");
      break;
    }
    if (c != '\n') {
      line_ += c;
      if (!inHead && line_.size() > kLongestChunkLine) {
        Fail(400, "a chunk's size line is too long");
        break;
      }
      continue;
    }
    // One carriage return before the line feed is dropped, so lines may end in CRLF or in a bare
    // LF.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    std::string line = std::move(line_);
    // A moved-from string has no promised content, so it is emptied before the next line is
    // gathered.
    line_.clear();
    if (state_ == State::kHead ? !HeadLine(line) : !ChunkLine(line)) break;
  }
  return used;
}

std::size_t RequestReader::FeedBody(const char* data, std::size_t size) {
  // Never takes more than is left, so bytes after the body stay with the caller. EndOfHead and
  // ChunkLine enter these body states only with remaining_ above zero, so each call makes
  // progress.
  const std::size_t n = std::min(size, remaining_);
  request_.body.append(data, n);
  remaining_ -= n;
  // Chunk data is added to the wire count here; Feed compares the sum with its limit at the next
  // byte outside the data.
  if (body_ == Body::kChunkData) wireBytes_ += n;
  if (remaining_ == 0) {
    if (body_ == Body::kLength)
      state_ = State::kDone;
    else
      body_ = Body::kChunkDataEnd;
  }
  return n;
}

// Handles the lines around chunk data in a cycle: a size line, the data through FeedBody, then the
// empty line that closes the chunk. Size zero leaves the cycle for the trailers, and an empty line
// there completes the request.
bool RequestReader::ChunkLine(const std::string& line) {
  switch (body_) {
    case Body::kChunkDataEnd:
      if (!line.empty()) return Fail(400, "a chunk does not end where its size says");
      body_ = Body::kChunkSize;
      return true;
    case Body::kChunkSize: {
      std::size_t size = 0;
      int digits = 0;
      std::size_t i = 0;
      for (; i < line.size() && HexDigit(line[i]) >= 0; ++i) {
        if (++digits > kMostHexDigits) return Fail(400, "a chunk's size is not a number");
        // Each digit shifts the sum by four bits: "1a;x" gives 1, then 1 * 16 + 10 = 26, and stops
        // at the semicolon. What follows the size is ignored.
        size = size * 16 + static_cast<std::size_t>(HexDigit(line[i]));
      }
      if (digits == 0 || (i < line.size() && line[i] != ';' && line[i] != ' ' && line[i] != '\t'))
        return Fail(400, "a chunk's size is not a number");
      // Subtracting from the limit avoids an overflow that adding to size might cause. The
      // difference cannot wrap, because earlier chunks passed this same check.
      if (size > kLongestRequestBody - request_.body.size())
        return Fail(413, "the request's body is longer than " + std::to_string(kLongestRequestBody) + " bytes");
      if (size == 0) {
        body_ = Body::kTrailer;
      } else {
        remaining_ = size;
        body_ = Body::kChunkData;
      }
      return true;
    }
    case Body::kTrailer:
      // Trailer lines are read and dropped; they do not join the request's headers.
      if (line.empty()) state_ = State::kDone;
      return true;
    default: return Fail(400, "the request cannot be read");
  }
}

bool RequestReader::HeadLine(const std::string& line) {
  // The line end is already gone here, so a carriage return left inside the line is refused as
  // well. Tabs and bytes from 0x80 up pass.
  for (unsigned char c : line)
    if ((c < 0x20 && c != '\t') || c == 0x7F) return Fail(400, "a control character in the request's head");
  // An empty method means that the request line has not been read yet.
  if (request_.method.empty()) {
    if (line.empty()) return true;  // blank lines before a request are allowed
    const std::size_t a = line.find(' ');
    // In "GET /api/state HTTP/1.1" a is 3 and b is 14, so the target takes the 10 characters
    // between them. A third space is refused.
    const std::size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos || line.find(' ', b + 1) != std::string::npos)
      return Fail(400, "the request line is not METHOD TARGET VERSION");
    request_.method = line.substr(0, a);
    request_.target = line.substr(a + 1, b - a - 1);
    request_.version = line.substr(b + 1);
    if (!std::all_of(request_.method.begin(), request_.method.end(), IsTokenChar) || request_.target.empty() ||
        request_.target[0] != '/')
      return Fail(400, "the request line is not METHOD TARGET VERSION");
    if (request_.version != "HTTP/1.1" && request_.version != "HTTP/1.0") {
      if (request_.version.rfind("HTTP/", 0) == 0) return Fail(505, "only HTTP/1.0 and HTTP/1.1 are spoken here");
      return Fail(400, "the request line is not METHOD TARGET VERSION");
    }
    return true;
  }
  if (line.empty()) return EndOfHead();
  if (line[0] == ' ' || line[0] == '\t') return Fail(400, "a folded header line");
  const std::size_t colon = line.find(':');
  if (colon == 0 || colon == std::string::npos ||
      !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), IsTokenChar))
    return Fail(400, "a header line is not NAME: VALUE");
  // Checked before the line is stored, so the 65th header line is the one refused.
  if (request_.headers.size() >= kMostRequestHeaders)
    return Fail(431, "more than " + std::to_string(kMostRequestHeaders) + " header lines");
  request_.headers.emplace_back(line.substr(0, colon), Trim(line.substr(colon + 1)));
  return true;
}

// Settles how the body is framed once the empty line after the headers has come. All headers are
// checked before the state changes, so a refused head never starts a body.
bool RequestReader::EndOfHead() {
  HttpRequest& r = request_;
  const bool http10 = r.version == "HTTP/1.0";
  bool chunked = false, hasLength = false;
  std::uint64_t length = 0;
  for (const auto& [name, value] : r.headers) {
    if (SameText(name, "Transfer-Encoding")) {
      const auto codings = Elements(value);
      // A second Transfer-Encoding header is refused, and so is "gzip, chunked", which has two
      // elements.
      if (chunked || codings.size() != 1 || codings[0] != "chunked")
        return Fail(501, "only the chunked transfer coding is understood");
      chunked = true;
    } else if (SameText(name, "Content-Length")) {
      const std::string v = Trim(value);
      // Eighteen digits fit in 64 bits, so stoull cannot throw. Signs and lists such as "5, 5"
      // fail the digit test.
      if (v.empty() || v.size() > 18 || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Fail(400, "Content-Length is not a number");
      const std::uint64_t n = std::stoull(v);
      // Repeated headers with the same number are accepted.
      if (hasLength && n != length) return Fail(400, "two different Content-Length headers");
      hasLength = true;
      length = n;
    } else if (SameText(name, "Connection")) {
      for (const auto& e : Elements(value)) {
        if (e == "close") r.keepAlive = false;
      }
    } else if (SameText(name, "Expect")) {
      if (!SameText(Trim(value), "100-continue")) return Fail(417, "only Expect: 100-continue is understood");
      r.expectsContinue = !http10;
    }
  }
  // HTTP/1.0 closes unless the client asks for keep-alive, so this replaces what the loop above
  // decided.
  if (http10) {
    bool keep = false;
    if (const std::string* c = r.Header("Connection"))
      for (const auto& e : Elements(*c)) keep = keep || e == "keep-alive";
    r.keepAlive = keep;
  }
  // Two framings at once would leave it unclear where the body ends and the next request starts.
  if (chunked && (hasLength || http10)) return Fail(400, "a chunked body with a length, or in HTTP/1.0");
  if (hasLength && length > kLongestRequestBody)
    return Fail(413, "the request's body is longer than " + std::to_string(kLongestRequestBody) + " bytes");
  // The trailers of a chunked body get a fresh count, apart from what the head used.
  headBytes_ = 0;
  if (chunked) {
    state_ = State::kBody;
    body_ = Body::kChunkSize;
  } else if (hasLength && length > 0) {
    state_ = State::kBody;
    body_ = Body::kLength;
    remaining_ = static_cast<std::size_t>(length);
  } else {
    // No body follows, so there is nothing for the client to hold back until "100 Continue".
    r.expectsContinue = false;
    state_ = State::kDone;
  }
  return true;
}

// The length is counted in bytes of text, which must match what is sent for a connection that
// stays open.
std::string PlainResponse(int status, const std::string& text, bool close) {
  return "HTTP/1.1 " + std::to_string(status) + " " + ReasonPhrase(status) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " + std::to_string(text.size()) +
         "\r\nCache-Control: no-store\r\n" + (close ? "Connection: close\r\n" : "") + "\r\n" + text;
}

}  // namespace ovrelt::simtool
