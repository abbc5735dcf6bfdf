// Implements MessagePump on virtual time.
#include "backends/sim/sim_clock.h"

#include <algorithm>
#include <utility>

namespace ovrelt::sim {

SimClock::TaskId SimClock::ScheduleAt(std::int64_t at, std::function<void()> task) {
  return Schedule(at, std::move(task), false);
}

SimClock::TaskId SimClock::ScheduleBesideAt(std::int64_t at, std::function<void()> task) {
  return Schedule(at, std::move(task), true);
}

SimClock::TaskId SimClock::Schedule(std::int64_t at, std::function<void()> task, bool beside) {
  const std::int64_t due = std::max(at, now_);
  // Nothing was scheduled since the cancelled task, and no message loop running now began after it: in its
  // place this one runs in the same order among the others as it would under a new id.
  if (withdrawn_ && (*withdrawn_)->first.first == due && (*withdrawn_)->first.second >= loopLimit_) {
    const auto it = *std::exchange(withdrawn_, std::nullopt);
    it->second = Task{std::move(task), beside};
    return it->first.second;
  }
  Settle();
  TaskId id = nextId_++;
  const auto key = std::make_pair(due, id);
  if (spare_) {
    spare_.key() = key;
    spare_.mapped() = Task{std::move(task), beside};
    tasks_.insert(std::move(spare_));
  } else {
    tasks_.emplace(key, Task{std::move(task), beside});
  }
  return id;
}

void SimClock::Cancel(TaskId id) {
  Settle();
  for (auto it = tasks_.begin(); it != tasks_.end(); ++it) {
    if (it->first.second == id) {
      if (id + 1 == nextId_) {
        withdrawn_ = it;
        return;
      }
      // The control disables its timer and enables it again on every tick: the node serves the next one.
      spare_ = tasks_.extract(it);
      spare_.mapped() = Task{};
      return;
    }
  }
}

void SimClock::Settle() {
  if (!withdrawn_) return;
  spare_ = tasks_.extract(*std::exchange(withdrawn_, std::nullopt));
  spare_.mapped() = Task{};
}

std::int64_t SimClock::NextDue() const {
  auto it = tasks_.begin();
  if (withdrawn_ && it == *withdrawn_) ++it;
  return it->first.first;
}

bool SimClock::RunOneDue() {
  Settle();
  if (tasks_.empty() || tasks_.begin()->first.first > now_) return false;
  Run(tasks_.extract(tasks_.begin()));
  return true;
}

void SimClock::SetDeadline(std::int64_t at, std::function<void()> passed) {
  deadline_ = at;
  deadlinePassed_ = std::move(passed);
}

void SimClock::DoEvents() {
  ++doEventsCalls_;
  if (deadlinePassed_ && now_ >= deadline_) deadlinePassed_();
  Settle();
  // Only what is due when the loop starts runs now; a task that posts another for now runs next time.
  std::int64_t limitId = static_cast<std::int64_t>(nextId_);
  struct Loop {
    TaskId& limit;
    TaskId outer;
    ~Loop() { limit = outer; }
  } loop{loopLimit_, std::exchange(loopLimit_, nextId_)};
  for (;;) {
    Settle();
    if (tasks_.empty() || tasks_.begin()->first.first > now_) break;
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) {
      return t.first.first <= now_ && static_cast<std::int64_t>(t.first.second) < limitId;
    });
    if (it == tasks_.end() || it->first.first > now_) break;
    Run(tasks_.extract(it));
  }
}

void SimClock::Run(Tasks::node_type node) {
  node.mapped().run();
  // The timer schedules its next tick as each one runs: the node it came in carries the one after.
  node.mapped() = Task{};
  spare_ = std::move(node);
}

void SimClock::Sleep(Long milliseconds) {
  if (milliseconds <= 0) return;
  const std::int64_t until = now_ + milliseconds;
  // The thread sleeps; other programs go on, each thing at its own time.
  for (;;) {
    Settle();
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const auto& t) { return t.second.beside; });
    if (it == tasks_.end() || it->first.first > until) break;
    now_ = std::max(now_, it->first.first);
    Run(tasks_.extract(it));
  }
  now_ = until;
}

void SimClock::FastForwardTo(std::int64_t at) {
  for (;;) {
    Settle();
    if (tasks_.empty() || tasks_.begin()->first.first > at) break;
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
