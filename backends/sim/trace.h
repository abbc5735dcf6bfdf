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

class Trace {
 public:
  explicit Trace(std::function<std::int64_t()> now) : now_(std::move(now)) {}

  void Add(std::string ev, nlohmann::json fields = nlohmann::json::object());
  // Off, nothing is recorded: the benchmarks measure the port work without the record of it.
  void SetRecording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }
  // Counts a burst: adds {count: 1}, or counts up the last event when it is of this kind at this time.
  void AddOrMerge(const std::string& ev);
  const std::vector<TraceEvent>& events() const { return events_; }
  std::size_t size() const { return events_.size(); }
  // Drops what is kept so far (a long run keeps only what it looks at); marks start again at 0.
  void Forget() { events_.clear(); }

  // Index to pass to the queries below, so a test looks only at what happened after it.
  std::size_t Mark() const { return events_.size(); }
  std::size_t Count(const std::string& ev, std::size_t since = 0) const;
  std::vector<TraceEvent> Of(const std::string& ev, std::size_t since = 0) const;

  // Called for every event as it is added (the simulator's progress and writer use it).
  void SetListener(std::function<void(const TraceEvent&)> listener) { listener_ = std::move(listener); }

 private:
  std::function<std::int64_t()> now_;
  std::vector<TraceEvent> events_;
  std::function<void(const TraceEvent&)> listener_;
  bool recording_ = true;
};

}  // namespace ovrelt::sim
