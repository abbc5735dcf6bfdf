#pragma once
// The one reader of serve's HTTP requests: fed the bytes of a connection as they come, it gives whole
// requests with their bodies decoded (by length or chunked), refusing with an HTTP status whatever is
// longer than its limits while reading, before the excess is kept.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ovrelt::simtool {

inline constexpr std::size_t kLongestRequestHead = 16 << 10;  // request line, headers and chunk trailers
inline constexpr std::size_t kMostRequestHeaders = 64;
inline constexpr std::size_t kLongestRequestBody = 1 << 20;

struct HttpRequest {
  std::string method, target, version;
  std::vector<std::pair<std::string, std::string>> headers;  // names as sent
  std::string body;
  bool keepAlive = true;
  bool expectsContinue = false;  // the client waits for "100 Continue" before the body

  // The first value of a header, matched without case; "" when there is none.
  const std::string* Header(const std::string& name) const;
  // The query parameter's value, percent-decoded; nullptr when the target has none of that name.
  bool Param(const std::string& name, std::string* value) const;
};

class RequestReader {
 public:
  enum class State { kHead, kBody, kDone, kFailed };

  // Takes what it can of `data`; returns how many bytes it used (the rest belongs to the next request).
  std::size_t Feed(const char* data, std::size_t size);
  State state() const { return state_; }
  bool headDone() const { return state_ == State::kBody || state_ == State::kDone; }
  // Whether any byte of this request has come.
  bool started() const { return started_; }
  // After kDone.
  HttpRequest& request() { return request_; }
  // After kFailed: the status to answer (400, 413, 417, 431, 501, 505) and why.
  int failStatus() const { return failStatus_; }
  const std::string& failReason() const { return failReason_; }
  // Ready for the next request on the same connection.
  void Reset();

 private:
  bool Fail(int status, const std::string& reason);
  bool HeadLine(const std::string& line);
  bool EndOfHead();
  std::size_t FeedBody(const char* data, std::size_t size);
  bool ChunkLine(const std::string& line);

  enum class Body { kNone, kLength, kChunkSize, kChunkData, kChunkDataEnd, kTrailer };
  State state_ = State::kHead;
  Body body_ = Body::kNone;
  bool started_ = false;
  std::string line_;  // the line being read
  std::size_t headBytes_ = 0;
  std::size_t wireBytes_ = 0;  // of a chunked body, sizes and line ends included
  std::size_t remaining_ = 0;  // of the body by length, or of the chunk
  HttpRequest request_;
  int failStatus_ = 0;
  std::string failReason_;
};

// An answer the reader's caller writes itself (refusals before any handler runs).
std::string PlainResponse(int status, const std::string& text, bool close);

}  // namespace ovrelt::simtool
