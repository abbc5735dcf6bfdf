// Implements MessagePump on virtual time.
#include "backends/sim/sim_clock.h"

#include <algorithm>

namespace ovrelt::sim {

SimClock::TaskId SimClock::ScheduleAt(std::int64_t at, std::function<void()> task) {
  TaskId id = nextId_++;
  tasks_.emplace(std::make_pair(std::max(at, now_), id), std::move(task));
  return id;
}

void SimClock::Cancel(TaskId id) {
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      tasks_.erase(it);
      return;
    }
  }
}

std::int64_t SimClock::NextDue() const { return tasks_.begin()->first.first; }

bool SimClock::RunOneDue() {
  if (tasks_.empty() || tasks_.begin()->first.first > now_) return false;
  auto node = tasks_.extract(tasks_.begin());
  node.mapped()();
  return true;
}

void SimClock::DoEvents() {
  ++doEventsCalls_;
  // Only what is due when the loop starts runs now; a task that posts another for now runs next time.
  std::int64_t limitId = static_cast<std::int64_t>(nextId_);
  while (!tasks_.empty() && tasks_.begin()->first.first <= now_) {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) {
      return t.first.first <= now_ && static_cast<std::int64_t>(t.first.second) < limitId;
    });
    if (it == tasks_.end() || it->first.first > now_) break;
    auto node = tasks_.extract(it);
    node.mapped()();
  }
}

void SimClock::Sleep(Long milliseconds) {
  if (milliseconds > 0) now_ += milliseconds;
}

void SimClock::FastForwardTo(std::int64_t at) {
  while (!tasks_.empty() && tasks_.begin()->first.first <= at) {
    now_ = std::max(now_, tasks_.begin()->first.first);
    RunOneDue();
  }
  now_ = std::max(now_, at);
}

void SimClock::FastForwardBy(std::int64_t ms) { FastForwardTo(now_ + ms); }

void SimClock::RunUntilIdle() {
  while (RunOneDue()) {
  }
}

}  // namespace ovrelt::sim
