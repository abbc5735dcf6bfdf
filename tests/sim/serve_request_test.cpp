// serve's request reader: what it gives for whole requests fed at once or a byte at a time, and where it
// refuses.
#include "tools/sim/serve_request.h"

#include <gtest/gtest.h>

namespace ovrelt::simtool {
namespace {

// One feeding's result. The used count tells how far the reader went into the text, so a test can
// see that the bytes of a following request were left alone.
struct Fed {
  RequestReader::State state;
  std::size_t used;
};

// Whole feeding is a single call of Feed. Byte feeding stops at kDone or kFailed, so the count
// ends where the reader ended; it relies on Feed taking the byte while the request is unfinished,
// since a return of 0 there would repeat without end.
Fed FeedAll(RequestReader& r, const std::string& text, bool byteByByte) {
  std::size_t used = 0;
  if (!byteByByte) {
    used = r.Feed(text.data(), text.size());
    return {r.state(), used};
  }
  while (used < text.size() && r.state() != RequestReader::State::kDone && r.state() != RequestReader::State::kFailed)
    used += r.Feed(text.data() + used, 1);
  return {r.state(), used};
}

TEST(RequestReader, GivesTheSameRequestFedWholeOrByteByByteAndLeavesTheNextOnesBytes) {
  struct Case {
    std::string text;
    std::string body;
    bool keepAlive;
  };
  // The second case has an empty line in front and bare \n line ends. The third joins two chunks
  // of one byte each, "{" and "}", past a chunk extension and a trailer line, to "{}". Without a
  // Connection header, 1.1 keeps the connection and 1.0 does not.
  const std::vector<Case> cases = {
      {"GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", "", true},
      {"\r\nPOST /e HTTP/1.1\nContent-Length: 2\n\n{}", "{}", true},
      {"POST /e HTTP/1.1\r\nTransfer-Encoding: Chunked\r\nConnection: close\r\n\r\n1\r\n{\r\n1;ext\r\n}\r\n0\r\nT: "
       "1\r\n\r\n",
       "{}", false},
      {"GET / HTTP/1.0\r\n\r\n", "", false},
      {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", "", true},
  };
  // Follows each case's text, so a reader that takes too much shows up as a used count above the
  // case's own length.
  const std::string next = "GET /next HTTP/1.1\r\n";
  for (const auto& c : cases) {
    for (bool byteByByte : {false, true}) {
      RequestReader r;
      const Fed fed = FeedAll(r, c.text + next, byteByByte);
      ASSERT_EQ(fed.state, RequestReader::State::kDone) << c.text << " " << r.failReason();
      EXPECT_EQ(fed.used, c.text.size()) << c.text;
      EXPECT_EQ(r.request().body, c.body) << c.text;
      EXPECT_EQ(r.request().keepAlive, c.keepAlive) << c.text;
    }
  }
}

TEST(RequestReader, RefusesWhatExceedsALimitBeforeKeepingTheExcess) {
  struct Case {
    std::string text;
    int status;
  };
  // The chunked case below announces hex 100000, which is 1048576 bytes, so its framing fits this
  // string only while kLongestRequestBody has that value. The chunk after it then asks for one
  // byte more.
  const std::string big(kLongestRequestBody, 'x');
  // A length one over the limit is 413, but a number too large for 64 bits is malformed and gives
  // 400. In the chunk "2\r\nabc" the c stands where the line end must be. A size of 2000 zeros is
  // worth nothing and is still refused for its form.
  const std::vector<Case> cases = {
      {"POST / HTTP/1.1\r\nContent-Length: " + std::to_string(kLongestRequestBody + 1) + "\r\n\r\n", 413},
      {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n100000\r\n" + big + "\r\n1\r\n", 413},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffffffff\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(2000, '0') + "\r\n", 400},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: identity\r\n\r\n", 501},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n", 501},
      {"POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: " + std::string(kLongestRequestHead, 'a') + "\r\n\r\n", 431},
      {"GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nBad Name: a\r\n\r\n", 400},
      {"GET / HTTP/1.1\r\nX: a\x01\r\n\r\n", 400},
      {"GET noslash HTTP/1.1\r\n\r\n", 400},
      {"GET / HTTP/1.1 extra\r\n\r\n", 400},
      {"GET / HTTP/9.9\r\n\r\n", 505},
      {"GET / HTTP/1.1\r\nExpect: something\r\n\r\n", 417},
  };
  for (const auto& c : cases) {
    RequestReader r;
    const Fed fed = FeedAll(r, c.text, false);
    EXPECT_EQ(fed.state, RequestReader::State::kFailed) << c.text.substr(0, 90);
    EXPECT_EQ(r.failStatus(), c.status) << c.text.substr(0, 90) << ": " << r.failReason();
    EXPECT_LE(r.request().body.size(), kLongestRequestBody);
  }
}

TEST(RequestReader, FindsHeadersWithoutCaseAndDecodesQueryParameters) {
  RequestReader r;
  // Two headers differ in case alone: the first one is found, with the spaces around its value
  // removed. In the query %2F becomes a slash and the plus a space.
  const std::string text = "GET /api?x=1&token=a%2Fb+c&empty HTTP/1.1\r\nx-token:  t1 \r\nX-Token: t2\r\n\r\n";
  ASSERT_EQ(FeedAll(r, text, false).state, RequestReader::State::kDone);
  ASSERT_NE(r.request().Header("X-TOKEN"), nullptr);
  EXPECT_EQ(*r.request().Header("X-Token"), "t1");
  std::string value;
  EXPECT_TRUE(r.request().Param("token", &value));
  EXPECT_EQ(value, "a/b c");
  // A parameter without an equals sign counts as present, and the value left from the call before
  // is overwritten.
  EXPECT_TRUE(r.request().Param("empty", &value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(r.request().Param("missing", &value));
}

}  // namespace
}  // namespace ovrelt::simtool
