#pragma once
// Implements MessagePump on virtual time: Sleep advances the clock and runs what other programs do meanwhile,
// DoEvents runs what is due.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "src/platform/ports/os.h"

namespace ovrelt::sim {

class SimClock : public MessagePump {
 public:
  using TaskId = std::uint64_t;

  std::int64_t Now() const { return now_; }

  // Runs `task` from a message loop once the clock has reached `at`. Same due time: in order of scheduling.
  TaskId ScheduleAt(std::int64_t at, std::function<void()> task);
  TaskId ScheduleAfter(std::int64_t delay, std::function<void()> task) { return ScheduleAt(now_ + delay, std::move(task)); }
  // What another program does on its own (a window appears or goes, a program ends): it happens at its time
  // also while the control's thread sleeps, as another process does not wait for that thread.
  TaskId ScheduleBesideAt(std::int64_t at, std::function<void()> task);
  TaskId ScheduleBesideAfter(std::int64_t delay, std::function<void()> task) {
    return ScheduleBesideAt(now_ + delay, std::move(task));
  }
  // A cancelled task that is the newest keeps its place until the clock is next used: scheduled again for
  // the same time, as the control's timer is when the control disables and enables it within one tick, it
  // takes that place back, and no other task can tell.
  void Cancel(TaskId id);
  bool HasPending() const { return tasks_.size() > (withdrawn_ ? 1u : 0u); }
  std::int64_t NextDue() const;  // only when HasPending()

  // MessagePump.
  void DoEvents() override;
  void Sleep(Long milliseconds) override;

  // Test verbs: advance the clock, running each task when its time comes (nested waits included).
  void FastForwardBy(std::int64_t ms);
  void FastForwardTo(std::int64_t at);
  // Runs tasks until none is due by now (does not advance the clock).
  void RunUntilIdle();

  std::uint64_t DoEventsCalls() const { return doEventsCalls_; }

  // A message loop that runs at or after `at` calls `passed` first, which may throw to end the wait it is in:
  // only the control runs message loops, so one that is still running then is inside a call of it.
  void SetDeadline(std::int64_t at, std::function<void()> passed);
  void ClearDeadline() { deadlinePassed_ = nullptr; }

 private:
  struct Task {
    std::function<void()> run;
    bool beside = false;  // runs during a Sleep too
  };
  using Tasks = std::map<std::pair<std::int64_t, TaskId>, Task>;
  TaskId Schedule(std::int64_t at, std::function<void()> task, bool beside);
  bool RunOneDue();
  void Run(Tasks::node_type node);
  // Takes a task that kept its place after its cancellation out of the queue.
  void Settle();

  std::int64_t now_ = 0;
  TaskId nextId_ = 1;
  Tasks tasks_;
  Tasks::node_type spare_;  // of a task that has run, for the next one: a tick then allocates nothing
  std::optional<Tasks::iterator> withdrawn_;
  TaskId loopLimit_ = 0;  // the innermost running DoEvents runs tasks older than this
  std::uint64_t doEventsCalls_ = 0;
  std::int64_t deadline_ = 0;
  std::function<void()> deadlinePassed_;
};

}  // namespace ovrelt::sim
