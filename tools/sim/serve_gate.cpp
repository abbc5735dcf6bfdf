// serve's connections: a poll loop over every socket, deadlines from the gate's clock, a few workers.
#include "tools/sim/serve_gate.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ovrelt::simtool {
namespace {

constexpr int kListenBacklog = 128;
constexpr std::size_t kReadPiece = 16 << 10;
// 4 MiB: a client still sending beyond this after its last answer is cut off before the drain time
// is up.
constexpr std::size_t kMostDrained = 4 << 20;
// The loop looks at the clock at least this often, also when nothing happens.
constexpr std::chrono::milliseconds kLongestPoll{500};
constexpr const char* kContinue = "HTTP/1.1 100 Continue\r\n\r\n";

}  // namespace

// Deadlines are measured with `now`, while poll waits in real time. A clock the caller moves by
// hand is therefore noticed at the next wake-up, at the latest after kLongestPoll.
ServeGate::ServeGate(Handler handler, Admit admit, GateLimits limits, std::function<Clock::time_point()> now)
    : handler_(std::move(handler)), admit_(std::move(admit)), limits_(limits), now_(std::move(now)) {
  if (!now_) now_ = [] { return Clock::now(); };
  // Both ends are non-blocking: the loop can read the pipe until it is empty, and Wake cannot hang
  // on a full one.
  if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) throw std::runtime_error("serve: no pipe to wake the server");
}

ServeGate::~ServeGate() {
  Stop();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.clear();
  }
  work_.notify_all();
  for (auto& t : workers_) t.join();
  for (auto& [id, c] : connections_) ::close(c.fd);
  if (listen_ >= 0) ::close(listen_);
  ::close(wake_[0]);
  ::close(wake_[1]);
}

// Returns the port really bound, or -1 with a reason in `error`. The first resolved address that
// can be both bound and listened on wins; listen_ is set only then.
int ServeGate::Bind(const std::string& address, int port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (int e = getaddrinfo(address.c_str(), service.c_str(), &hints, &found); e != 0) {
    if (error) *error = address + ": cannot be resolved: " + gai_strerror(e);
    return -1;
  }
  int fd = -1;
  std::string why = "no address";
  for (addrinfo* a = found; a && fd < 0; a = a->ai_next) {
    fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    // Lets a restarted server bind its port while connections of the previous one still linger in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, a->ai_addr, a->ai_addrlen) != 0 || ::listen(fd, kListenBacklog) != 0) {
      // errno is read before the close below, which could overwrite it.
      why = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  if (fd < 0) {
    if (error) *error = why;
    return -1;
  }
  // Asked for port 0, the system picks a free one, so the number is read back from the socket
  // instead of returning `port`.
  sockaddr_storage bound{};
  socklen_t n = sizeof bound;
  getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &n);
  listen_ = fd;
  return ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                           : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);
}

// Does not wait: the closing itself happens on the thread in Run. The flag is set before the
// wake-up, or the loop could wake, find nothing to do and sleep again.
void ServeGate::Stop() {
  stopping_ = true;
  work_.notify_all();
  Wake();
}

void ServeGate::Wake() {
  const char byte = 1;
  // The result may be ignored: a write fails on a full pipe, but then the pipe is readable and the
  // loop wakes anyway.
  [[maybe_unused]] ssize_t n = ::write(wake_[1], &byte, 1);
}

// The thread in here owns connections_ and does all socket work. Workers see only jobs_ and
// answers_, both under mutex_, and refer to a connection by its id.
void ServeGate::Run() {
  for (int i = 0; i < std::max(1, limits_.workers); ++i) workers_.emplace_back([this] { Work(); });
  std::vector<pollfd> fds;
  std::vector<std::uint64_t> ids;
  bool closing = false;
  for (;;) {
    if (stopping_ && !closing) {
      closing = true;
      BeginClosing();
    }
    // Stopped, the answers under way are still written, each within its own time limit.
    if (closing && std::none_of(connections_.begin(), connections_.end(),
                                [](const auto& entry) { return entry.second.phase != Phase::kReading; }))
      break;
    const Clock::time_point now = now_();
    // Collected first and closed after the loop, since Close erases from the map being walked.
    std::vector<std::uint64_t> late;
    Clock::time_point next = now + kLongestPoll;
    for (auto& [id, c] : connections_) {
      // A request being handled has no deadline; its connection waits as long as the handler
      // takes.
      if (c.phase == Phase::kWorking) continue;
      if (now >= c.deadline)
        late.push_back(id);
      else
        next = std::min(next, c.deadline);
    }
    for (std::uint64_t id : late) Close(id);

    fds.clear();
    ids.clear();
    fds.push_back({wake_[0], POLLIN, 0});
    if (listen_ >= 0) fds.push_back({listen_, POLLIN, 0});
    for (auto& [id, c] : connections_) {
      short events = 0;
      if (c.phase == Phase::kReading || c.phase == Phase::kDraining) events = POLLIN;
      if (c.phase == Phase::kWriting) events = POLLOUT;
      // A connection with a worker is not polled, so a client that hangs up meanwhile is noticed
      // only when its answer is written.
      if (!events) continue;
      fds.push_back({c.fd, events, 0});
      ids.push_back(id);
    }
    // With the nearest deadline 120 ms away poll waits at most 120 ms; with it 800 ms away, `next`
    // is still only 500 ms ahead.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::clamp<long long>(wait, 0, kLongestPoll.count())));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    if (fds[0].revents) {
      char drain[64];
      // Emptied before Collect takes the answers: one queued after that writes a new byte and
      // wakes the next poll. The other way round its byte could be swallowed and the answer left
      // lying.
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
      Collect();
    }
    const std::size_t first = listen_ >= 0 ? 2 : 1;
    if (listen_ >= 0 && fds[1].revents) Accept();
    for (std::size_t i = first; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      // fds holds the pipe, then the listener if there is one, then the connections, so with first
      // = 2 fds[2] belongs to ids[0]. Looked up by id because Accept may just have evicted this
      // connection, and a new one may already have its descriptor number.
      auto it = connections_.find(ids[i - first]);
      if (it == connections_.end()) continue;
      Connection& c = it->second;
      if (c.phase == Phase::kWriting)
        Write(c);
      else
        Read(c);
    }
  }
  std::vector<std::uint64_t> all;
  for (auto& [id, c] : connections_) all.push_back(id);
  for (std::uint64_t id : all) Close(id);
  // The workers have nothing left to do; whoever ends the session after Run meets none of them.
  work_.notify_all();
  for (auto& t : workers_) t.join();
  // Emptied so that the destructor does not join the same threads again.
  workers_.clear();
}

void ServeGate::BeginClosing() {
  if (listen_ >= 0) ::close(listen_);
  listen_ = -1;
  std::vector<std::uint64_t> waiting;
  for (auto& [id, c] : connections_)
    if (c.phase == Phase::kReading) waiting.push_back(id);
  for (std::uint64_t id : waiting) Close(id);
  // Requests no worker has taken yet are refused; the one a worker is answering is answered.
  std::deque<Job> untaken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Taken under the lock, each job goes either to a worker or to the refusals below, never to
    // both.
    untaken.swap(jobs_);
  }
  for (const auto& job : untaken)
    if (auto it = connections_.find(job.id); it != connections_.end())
      Respond(it->second, PlainResponse(503, "serve is stopping\n", true), true);
}

void ServeGate::Accept() {
  for (;;) {
    int fd = ::accept4(listen_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;  // none left (or out of descriptors: the backlog keeps them)
    // When full, a waiting or draining connection gives way. If all are being handled or written
    // to, Evict finds none and the newcomer is closed unanswered.
    if (connections_.size() >= limits_.mostConnections && !Evict()) {
      ::close(fd);
      continue;
    }
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Connection& c = connections_[nextId_];
    c.fd = fd;
    c.id = nextId_++;
    ++open_;
    WaitForRequest(c);
  }
}

// The connection waiting longest for (the rest of) a request makes room; one being answered is kept.
bool ServeGate::Evict() {
  const Connection* oldest = nullptr;
  for (auto& [id, c] : connections_)
    if ((c.phase == Phase::kReading || c.phase == Phase::kDraining) &&
        (!oldest || c.waitingSince < oldest->waitingSince))
      oldest = &c;
  if (!oldest) return false;
  Close(oldest->id);
  return true;
}

void ServeGate::WaitForRequest(Connection& c) {
  c.phase = Phase::kReading;
  c.reader.Reset();
  c.admitted = false;
  c.out.clear();
  c.written = 0;
  // A running number, not a time; the lowest has waited longest. If connections hold 5 and 6 and
  // the first is answered and kept, it takes 7, and 6 is now the first to be evicted.
  c.waitingSince = nextWait_++;
  c.deadline = now_() + limits_.idle;
  // The client may have sent its next request along with the last one. Those bytes are already out
  // of the socket, so poll would not report them.
  if (!c.pending.empty()) Advance(c);
}

void ServeGate::Read(Connection& c) {
  char buffer[kReadPiece];
  const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Zero is the client's end of stream, also halfway through a request. Close erases `c`, so
  // nothing may use it afterwards.
  if (n <= 0) return Close(c.id);
  if (c.phase == Phase::kDraining) {
    read_ += static_cast<std::uint64_t>(n);
    // While draining, `written` counts the bytes dropped, not those sent.
    c.written += static_cast<std::size_t>(n);
    if (c.written > kMostDrained) Close(c.id);
    return;
  }
  c.pending.append(buffer, static_cast<std::size_t>(n));
  Advance(c);
  // Counted once acted on, so that whoever sees the count also sees the deadlines the bytes set.
  read_ += static_cast<std::uint64_t>(n);
}

// Feeds what has come to the reader and acts on where it got.
void ServeGate::Advance(Connection& c) {
  const bool wasStarted = c.reader.started();
  const bool hadHead = c.reader.headDone();
  const std::size_t used = c.reader.Feed(c.pending.data(), c.pending.size());
  c.pending.erase(0, used);
  const Clock::time_point now = now_();
  // Set once when a request starts, not with each piece, so a client sending byte by byte gains no
  // time. If the head is complete in the same piece, the body's limit replaces this one below.
  if (!wasStarted && c.reader.started()) c.deadline = now + limits_.head;
  if (!hadHead && c.reader.headDone()) {
    // Refused, nothing more is read and no worker is asked.
    if (const Refusal refusal = admit_(c.reader.request()); refusal.status != 0)
      return Respond(c, PlainResponse(refusal.status, refusal.text + "\n", true), true);
    c.admitted = true;
    c.deadline = now + limits_.body;
    // Only while the body is still awaited; if it came together with the head, the reader is
    // already past kBody.
    if (c.reader.request().expectsContinue && c.reader.state() == RequestReader::State::kBody) [[maybe_unused]]
      ssize_t sent = ::send(c.fd, kContinue, std::strlen(kContinue), MSG_NOSIGNAL);
  }
  switch (c.reader.state()) {
    case RequestReader::State::kFailed:
      return Respond(c, PlainResponse(c.reader.failStatus(), c.reader.failReason() + "\n", true), true);
    case RequestReader::State::kDone: {
      c.phase = Phase::kWorking;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back({c.id, std::move(c.reader.request())});
      }
      work_.notify_one();
      return;
    }
    default: return;
  }
}

// Tries to send at once; what the socket does not take goes out when poll reports room. The
// connection may be closed and erased on return, so callers must not touch `c` again.
void ServeGate::Respond(Connection& c, std::string bytes, bool close) {
  c.phase = Phase::kWriting;
  c.out = std::move(bytes);
  c.written = 0;
  c.closeAfter = close || stopping_;
  c.deadline = now_() + limits_.write;
  Write(c);
}

void ServeGate::Write(Connection& c) {
  while (c.written < c.out.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise SIGPIPE,
    // which by default ends the process.
    const ssize_t n = ::send(c.fd, c.out.data() + c.written, c.out.size() - c.written, MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Close(c.id);
    c.written += static_cast<std::size_t>(n);
  }
  if (!c.closeAfter) {
    WaitForRequest(c);
    ++kept_;
    return;
  }
  // What the client still sends is read and dropped for a moment: closing with it unread would reset the
  // connection and could lose the answer on its way.
  ::shutdown(c.fd, SHUT_WR);
  // Draining ends when the client closes, after kMostDrained bytes, at the deadline below, or by
  // eviction.
  c.phase = Phase::kDraining;
  c.pending.clear();
  c.written = 0;
  c.deadline = now_() + limits_.drain;
}

void ServeGate::Close(std::uint64_t id) {
  auto it = connections_.find(id);
  if (it == connections_.end()) return;
  ::close(it->second.fd);
  connections_.erase(it);
  --open_;
}

void ServeGate::Collect() {
  std::vector<Answer> answers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    answers.swap(answers_);
  }
  for (auto& a : answers) {
    auto it = connections_.find(a.id);
    if (it != connections_.end()) Respond(it->second, std::move(a.bytes), a.close);
  }
}

void ServeGate::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // Checked before the queue: once stopped, jobs still queued are left for BeginClosing to
      // refuse.
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    bool close = !job.request.keepAlive;
    std::string bytes;
    try {
      // Called without the lock, so with several workers the handler runs on several threads at
      // once and must allow for that.
      bytes = handler_(job.request, &close);
    } catch (const std::exception&) {
      bytes = PlainResponse(500, "internal error\n", true);
      close = true;
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The handler can ask for the connection to be closed, but cannot keep open one whose
      // request did not ask for keep-alive.
      answers_.push_back({job.id, std::move(bytes), close || !job.request.keepAlive});
    }
    // After the answer is queued, so that the woken loop finds it.
    Wake();
  }
}

}  // namespace ovrelt::simtool
