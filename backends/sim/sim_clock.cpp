// Implements MessagePump on virtual time.
#include "backends/sim/sim_clock.h"

#include <algorithm>

namespace ovrelt::sim {

SimClock::TaskId SimClock::ScheduleAt(std::int64_t at, std::function<void()> task) {
  TaskId id = nextId_++;
  const auto key = std::make_pair(std::max(at, now_), id);
  if (spare_) {
    spare_.key() = key;
    spare_.mapped() = std::move(task);
    tasks_.insert(std::move(spare_));
  } else {
    tasks_.emplace(key, std::move(task));
  }
  return id;
}

void SimClock::Cancel(TaskId id) {
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      // The control disables its timer and enables it again on every tick: the node serves the next one.
      spare_ = tasks_.extract(it);
      spare_.mapped() = nullptr;
      return;
    }
  }
}

std::int64_t SimClock::NextDue() const { return tasks_.begin()->first.first; }

bool SimClock::RunOneDue() {
  if (tasks_.empty() || tasks_.begin()->first.first > now_) return false;
  Run(tasks_.extract(tasks_.begin()));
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
    Run(tasks_.extract(it));
  }
}

void SimClock::Run(Tasks::node_type node) {
  node.mapped()();
  // The timer schedules its next tick as each one runs: the node it came in carries the one after.
  node.mapped() = nullptr;
  spare_ = std::move(node);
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
