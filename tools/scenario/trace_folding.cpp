// Idle ticks folded into one line, and unfolded again.
#include "tools/scenario/trace_folding.h"

#include <cstring>

#include "tools/scenario/trace_writer.h"

namespace ovrelt::simtool {
namespace {

// Equal as written: numbers of one type and the same bits (0.0 and -0.0 are written differently).
bool Same(const nlohmann::json& a, const nlohmann::json& b) {
  // Types are compared first because json's own == calls the integer 1 and the float 1.0 equal,
  // although they are dumped as "1" and "1.0".
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case nlohmann::json::value_t::number_float: {
      const double x = a.get<double>(), y = b.get<double>();
      return std::memcmp(&x, &y, sizeof x) == 0;
    }
    case nlohmann::json::value_t::object: {
      const auto& x = a.get_ref<const nlohmann::json::object_t&>();
      const auto& y = b.get_ref<const nlohmann::json::object_t&>();
      if (x.size() != y.size()) return false;
      // The default object_t is a map sorted by name, so both iterators meet the same name at the
      // same step unless the objects differ. The equal sizes checked above keep j from running
      // past its end.
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !Same(i->second, j->second)) return false;
      return true;
    }
    case nlohmann::json::value_t::array: {
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!Same(a[i], b[i])) return false;
      return true;
    }
    default:
      return a == b;
  }
}

// A field named t or ev takes the place of the line's own: such a line is never folded.
bool Plain(const sim::TraceEvent& e) {
  return e.fields.is_null() || (e.fields.is_object() && !e.fields.contains("t") && !e.fields.contains("ev"));
}

// Break writes a held tick again from its time alone, so a tick with fields of its own must not be
// held back.
bool PlainTick(const sim::TraceEvent& e) { return e.fields.is_null() || (e.fields.is_object() && e.fields.empty()); }

sim::TraceEvent At(const sim::TraceEvent& e, std::int64_t t) {
  sim::TraceEvent copy = e;
  copy.t = t;
  return copy;
}

}  // namespace

void TraceFolder::Add(const sim::TraceEvent& e) {
  if (!IsWrittenKind(e.ev)) {
    Emit(e);
    return;
  }
  if (e.ev == "tick") {
    StartTick(e);
    return;
  }
  const bool read = e.ev == "read";
  if (state_ == State::kHolding) {
    // The tick's reads are plain (below): one with the same fields is too.
    if (read && e.t == heldTick_ && matched_ < previous_.reads.size() &&
        Same(e.fields, previous_.reads[matched_].fields)) {
      ++matched_;
      return;
    }
    // A line of a later time is no line of the tick's: the tick read all it read before and did nothing
    // more, so the run takes it as its last one and ends there.
    if (e.t != heldTick_ && matched_ == previous_.reads.size()) {
      SettleHeldTick();
      EndRun();
      state_ = State::kNone;
      Emit(e);
      return;
    }
    Break();
  }
  if (state_ == State::kPassing && collecting_) {
    if (read && e.t == next_.t && Plain(e))
      next_.reads.push_back(e);
    else
      collecting_ = false;
  }
  Emit(e);
}

void TraceFolder::StartTick(const sim::TraceEvent& tick) {
  // The held tick has to be judged against previous_ before previous_ is replaced. If it joined
  // the run, the state stays kHolding and previous_ still fits, as the reads were the same; if it
  // broke the run, next_ holds its own reads and takes over.
  SettleHeldTick();
  if (state_ == State::kPassing) {
    previous_ = std::move(next_);
    havePrevious_ = true;
  }
  if (havePrevious_ && PlainTick(tick)) {
    state_ = State::kHolding;
    heldTick_ = tick.t;
    matched_ = 0;
    return;
  }
  EndRun();
  Emit(tick);
  // Not idle itself, its reads are still what the next tick is compared with.
  state_ = State::kPassing;
  collecting_ = true;
  next_ = Tick{tick.t, {}};
}

void TraceFolder::SettleHeldTick() {
  if (state_ != State::kHolding) return;
  if (matched_ == previous_.reads.size()) {
    if (runTicks_ == 0) runFirst_ = heldTick_;
    runLast_ = heldTick_;
    ++runTicks_;
  } else {
    Break();
  }
}

// With previous reads A and B and a tick held at 300 that has matched A, a differing read gives
// out the run so far, the tick at 300 and A with its time set to 300. The matched reads were only
// counted, so they are copied from previous_.
void TraceFolder::Break() {
  EndRun();
  Emit(sim::TraceEvent{heldTick_, "tick", nlohmann::json::object()});
  next_ = Tick{heldTick_, {}};
  for (std::size_t i = 0; i < matched_; ++i) {
    next_.reads.push_back(At(previous_.reads[i], heldTick_));
    Emit(next_.reads.back());
  }
  state_ = State::kPassing;
  collecting_ = true;
}

void TraceFolder::EndRun() {
  if (runTicks_ == 0) return;
  // A run of one tick is written as an idle event too, with "last" equal to "t" and "ticks" 1.
  Emit(sim::TraceEvent{runFirst_, kIdleKind, {{"last", runLast_}, {"ticks", static_cast<std::uint64_t>(runTicks_)}}});
  runTicks_ = 0;
}

void TraceFolder::Finish() {
  SettleHeldTick();
  EndRun();
  if (state_ == State::kPassing) {
    previous_ = std::move(next_);
    havePrevious_ = true;
  }
  // With nothing held and no run open, a second Finish emits nothing.
  state_ = State::kNone;
}

std::vector<sim::TraceEvent> FoldTrace(const std::vector<sim::TraceEvent>& events) {
  std::vector<sim::TraceEvent> out;
  TraceFolder folder([&out](const sim::TraceEvent& e) { out.push_back(e); });
  for (const auto& e : events) folder.Add(e);
  folder.Finish();
  return out;
}

bool UnfoldTraceLines(const std::vector<nlohmann::json>& lines, std::vector<nlohmann::json>& out, std::string* error) {
  std::vector<nlohmann::json> reads;  // of the last tick
  bool haveTick = false, inTick = false;
  std::int64_t tickTime = 0;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const nlohmann::json& line = lines[n];
    const std::string ev = line.value("ev", std::string());
    if (ev == kIdleKind) {
      const auto first = line.value("t", std::int64_t{0}), last = line.value("last", std::int64_t{0});
      const auto ticks = line.value("ticks", std::int64_t{0});
      if (!haveTick || ticks < 1 || last < first || (ticks == 1 && last != first)) {
        if (error) *error = "line " + std::to_string(n + 1) + ": an idle line without a tick before it, or malformed";
        return false;
      }
      for (std::int64_t k = 0; k < ticks; ++k) {
        // First 0, last 100 and 4 ticks give 0, 33, 66 and 100: integer division rounds the middle
        // ones, the ends are exact. A single tick is handled apart, since ticks - 1 would divide
        // by zero.
        const std::int64_t t = ticks == 1 ? first : first + (last - first) * k / (ticks - 1);
        out.push_back({{"t", t}, {"ev", "tick"}});
        for (const auto& r : reads) {
          nlohmann::json copy = r;
          copy["t"] = t;
          out.push_back(std::move(copy));
        }
      }
      // The reads stay as they are, so a further idle line repeats them, but later read lines are
      // no longer added to them.
      inTick = false;
      continue;
    }
    if (ev == "tick") {
      haveTick = inTick = true;
      tickTime = line.value("t", std::int64_t{0});
      reads.clear();
    } else if (inTick && ev == "read" && line.value("t", std::int64_t{0}) == tickTime) {
      reads.push_back(line);
    } else {
      inTick = false;
    }
    out.push_back(line);
  }
  return true;
}

}  // namespace ovrelt::simtool
