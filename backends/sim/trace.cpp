// Implements no port: the simulated world's trace.
#include "backends/sim/trace.h"

namespace ovrelt::sim {
namespace {

// Enough for the events dropped at once from a small window.
constexpr std::size_t kSpareFields = 64;

}  // namespace

void Trace::Add(std::string ev, nlohmann::json fields) {
  if (!recording_) return;
  Settle();
  // Trimmed in halves, so that a window costs no more than a copy of it now and then.
  if (window_ && events_.size() >= 2 * window_) {
    const std::size_t drop = events_.size() - window_;
    for (std::size_t i = 0; i < drop && spare_.size() < kSpareFields; ++i)
      if (events_[i].fields.is_object()) spare_.push_back(std::move(events_[i].fields));
    events_.erase(events_.begin(), events_.begin() + static_cast<std::ptrdiff_t>(drop));
    dropped_ += drop;
  }
  events_.push_back(TraceEvent{now_(), std::move(ev), std::move(fields)});
  if (listener_) listener_(events_.back());
}

nlohmann::json Trace::SpareFields() {
  if (spare_.empty()) return nlohmann::json::object();
  nlohmann::json fields = std::move(spare_.back());
  spare_.pop_back();
  return fields;
}

void Trace::AddOrMerge(const std::string& ev) {
  if (!recording_) return;
  if (!events_.empty() && handed_ < size() && events_.back().ev == ev && events_.back().t == now_()) {
    events_.back().fields["count"] = events_.back().fields.value("count", 0) + 1;
    return;
  }
  Add(ev, {{"count", 1}});
}

void Trace::Settle() {
  if (handed_ == size()) return;
  handed_ = size();
  if (sink_) sink_(events_.back());
}

std::size_t Trace::Count(const std::string& ev, std::size_t since) const {
  std::size_t n = 0;
  for (std::size_t i = since > dropped_ ? since - dropped_ : 0; i < events_.size(); ++i) n += events_[i].ev == ev;
  return n;
}

std::vector<TraceEvent> Trace::Of(const std::string& ev, std::size_t since) const {
  std::vector<TraceEvent> out;
  for (std::size_t i = since > dropped_ ? since - dropped_ : 0; i < events_.size(); ++i)
    if (events_[i].ev == ev) out.push_back(events_[i]);
  return out;
}

}  // namespace ovrelt::sim
