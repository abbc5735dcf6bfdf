#pragma once
// Implements no port: the one ordered record of everything the control did to the simulated world.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace ovrelt::sim {

struct TraceEvent {
  std::int64_t t = 0;  // virtual milliseconds
  std::string ev;
  nlohmann::json fields;  // an object
};

// Events are numbered from 0 in the order they were added; Mark, Count and Of take and give those numbers,
// also once the oldest events are no longer kept.
class Trace {
 public:
  explicit Trace(std::function<std::int64_t()> now) : now_(std::move(now)) {}

  void Add(std::string ev, nlohmann::json fields = nlohmann::json::object());
  // Off, nothing is recorded: the benchmarks measure the port work without the record of it.
  void SetRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }
  // Counts a burst: adds {count: 1}, or counts up the last event when it is of this kind at this time and
  // not yet handed to the sink.
  void AddOrMerge(const std::string& ev);

  // The events kept in memory: all of them by default, the newest ones with a window.
  const std::vector<TraceEvent>& events() const { return events_; }
  std::size_t size() const { return dropped_ + events_.size(); }  // every event so far
  std::size_t dropped() const { return dropped_; }                // the number of events()[0]

  std::size_t Mark() const { return size(); }
  // Counts and lists among the kept events from number `since` on.
  std::size_t Count(const std::string& ev, std::size_t since = 0) const;
  std::vector<TraceEvent> Of(const std::string& ev, std::size_t since = 0) const;

  // Called for every event as it is added (the simulator's progress uses it).
  void SetListener(std::function<void(const TraceEvent&)> listener) { listener_ = std::move(listener); }
  // Gets every event once, in order, when nothing can change it any more: when the next one is added or
  // at Settle. A long run streams its trace through it instead of keeping it.
  void SetSink(std::function<void(const TraceEvent&)> sink) { sink_ = std::move(sink); }
  // Hands the last event to the sink now.
  void Settle();
  // Keeps at least the newest `events` and at most twice as many; 0 keeps everything.
  void SetWindow(std::size_t events) { window_ = events; }
  // The fields of an event no longer kept, to be filled again (whatever they held), or an empty object: a
  // long run's reads then cost no allocation.
  nlohmann::json SpareFields();

 private:
  std::function<std::int64_t()> now_;
  std::vector<TraceEvent> events_;
  std::size_t dropped_ = 0;
  std::size_t handed_ = 0;  // events given to the sink
  std::size_t window_ = 0;
  std::vector<nlohmann::json> spare_;  // fields of dropped events
  std::function<void(const TraceEvent&)> listener_;
  std::function<void(const TraceEvent&)> sink_;
  bool recording_ = true;
};

// Drops the oldest once `items` holds twice `keep` (0 keeps everything): a long run's records stay bounded
// at little cost.
template <class T>
void KeepNewest(std::vector<T>& items, std::size_t keep) {
  if (keep && items.size() >= 2 * keep) items.erase(items.begin(), items.end() - static_cast<std::ptrdiff_t>(keep));
}

}  // namespace ovrelt::sim
