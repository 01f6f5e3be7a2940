/*
 * Checks the task scheduler, first without workers and then with real threads. A task is allocated
 * from a fixed pool, given a function and data, and added; the returned handle is what callers
 * wait on or query. Without workers, tasks run only inside the caller's own calls, which makes
 * their order and slot reuse predictable. The threaded tests push batches of squaring tasks
 * through SquareBatch and check every result, and the last one repeats start-up and shutdown.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/log.hpp"
#include "support/scheduler.hpp"

namespace kelv {
namespace {

// A task's record: where to write, what, and on which thread it ran.
struct Job {
  // The pointers are not owned: what they refer to must live until the task has run. ranOn may be
  // null when the thread does not matter.
  std::vector<int32_t>* order;
  int32_t value;
  std::thread::id* ranOn;
};

void RecordJob(void* data) {
  const Job& job = *static_cast<Job*>(data);
  // This append takes no lock, so jobs sharing a vector must not overlap. The tests that queue
  // several such jobs have no workers.
  job.order->push_back(job.value);
  if (job.ranOn) *job.ranOn = std::this_thread::get_id();
}

TaskHandle AddJob(Scheduler& scheduler, Job job) {
  // The function and data are filled in before AddTask, because from then on a worker may run the
  // task. Callers keep the handle and not the pointer, since a finished slot is reused.
  Task* task = scheduler.AllocTask();
  task->function = &RecordJob;
  *TaskData<Job>(task) = job;
  return scheduler.AddTask(task);
}

// With one hardware thread there are no workers: every task runs inside the caller's waits, so
// these tests are deterministic.
std::unique_ptr<Scheduler> MainThreadOnly() {
  auto scheduler = std::make_unique<Scheduler>();
  // The count includes the calling thread, so Start(1) leaves none for workers and Start(4) makes
  // three.
  EXPECT_TRUE(scheduler->Start(1));
  EXPECT_EQ(scheduler->WorkerCount(), 0u);
  return scheduler;
}

TEST(Scheduler, OneHardwareThreadRunsTasksInOrderInsideTheWait) {
  auto scheduler = MainThreadOnly();
  std::vector<int32_t> order;
  std::vector<std::thread::id> ranOn(5);
  std::vector<TaskHandle> handles;
  for (int32_t i = 0; i < 5; ++i) handles.push_back(AddJob(*scheduler, {&order, i, &ranOn[i]}));

  EXPECT_TRUE(order.empty());  // nothing runs until someone waits
  for (const TaskHandle& h : handles) EXPECT_FALSE(scheduler->IsDone(h));

  scheduler->Wait(handles[2]);  // runs 0, 1, 2 first in, first out, and stops there
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_TRUE(scheduler->IsDone(handles[0]));
  EXPECT_FALSE(scheduler->IsDone(handles[3]));

  // Handles 0 to 2 are already done, so this wait only has 3 and 4 left to run.
  scheduler->Wait(handles.data(), uint32_t(handles.size()));
  EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2, 3, 4}));
  for (const std::thread::id& id : ranOn) EXPECT_EQ(id, std::this_thread::get_id());

  scheduler->RunOne();  // an empty queue just yields
  EXPECT_EQ(order.size(), 5u);
}

TEST(Scheduler, StaleHandleStaysDoneAfterItsSlotIsReused) {
  auto scheduler = MainThreadOnly();
  std::vector<int32_t> order;

  Task* first = scheduler->AllocTask();
  first->function = &RecordJob;
  *TaskData<Job>(first) = {&order, 1, nullptr};
  EXPECT_EQ(first->parent, -1);
  const TaskHandle stale = scheduler->AddTask(first);
  scheduler->Wait(stale);
  EXPECT_TRUE(scheduler->IsDone(stale));

  // The finished slot is handed out again, zeroed, under a new generation.
  Task* second = scheduler->AllocTask();
  ASSERT_EQ(second, first);
  for (unsigned char byte : second->data) ASSERT_EQ(byte, 0);
  EXPECT_EQ(second->open.load(), 0);
  EXPECT_EQ(second->function, nullptr);
  second->function = &RecordJob;
  *TaskData<Job>(second) = {&order, 2, nullptr};
  const TaskHandle fresh = scheduler->AddTask(second);

  EXPECT_EQ(fresh.index, stale.index);
  // Reuse keeps the index and changes the generation. By index alone, the old handle would seem
  // unfinished again as soon as the second task was queued.
  EXPECT_NE(fresh.generation, stale.generation);
  EXPECT_TRUE(scheduler->IsDone(stale));  // the slot is busy with another task
  EXPECT_FALSE(scheduler->IsDone(fresh));
  scheduler->Wait(fresh);
  EXPECT_TRUE(scheduler->IsDone(fresh));
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2}));
}

TEST(Scheduler, HandlesPackIndexLowAndGenerationHigh) {
  auto scheduler = MainThreadOnly();
  std::vector<int32_t> order;
  const TaskHandle h = AddJob(*scheduler, {&order, 0, nullptr});
  uint64_t packed;
  static_assert(sizeof(packed) == sizeof(h));
  // Copying the bytes reads the handle without breaking aliasing rules. The index lands in the low
  // half because it comes first in memory on a little-endian machine.
  std::memcpy(&packed, &h, sizeof(h));
  EXPECT_EQ(uint32_t(packed), h.index);
  EXPECT_EQ(uint32_t(packed >> 32), h.generation);
  EXPECT_TRUE(scheduler->IsDone({MAX_TASKS, 1}));  // not a slot of the pool
  // order is destroyed before scheduler, so the queued job is run here while its pointer is still
  // valid.
  scheduler->Wait(h);
}

TEST(Scheduler, FullPoolRunsQueuedTasksToFreeASlot) {
  auto scheduler = MainThreadOnly();
  std::vector<int32_t> order;
  std::vector<TaskHandle> handles;
  for (uint32_t i = 0; i < MAX_TASKS; ++i) handles.push_back(AddJob(*scheduler, {&order, int32_t(i), nullptr}));
  EXPECT_TRUE(order.empty());

  const TaskHandle extra = AddJob(*scheduler, {&order, -1, nullptr});  // needs a slot: runs task 0
  // Only one task ran: allocation stops helping as soon as a slot is free, and the new task takes
  // the slot of task 0.
  EXPECT_EQ(order, (std::vector<int32_t>{0}));
  EXPECT_EQ(extra.index, handles[0].index);
  scheduler->Wait(extra);
  EXPECT_EQ(order.size(), MAX_TASKS + 1);
  EXPECT_EQ(order.back(), -1);
}

TEST(SchedulerDeathTest, AllSlotsAllocatedAndNoneAddedEndsTheProcess) {
  // This style runs the child by starting the test program afresh instead of just forking, which
  // suits code that uses threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto scheduler = MainThreadOnly();
  for (uint32_t i = 0; i < MAX_TASKS; ++i) scheduler->AllocTask();
  // The allocated tasks were never added, so there is nothing to run that could free a slot, and
  // waiting would never end. The empty pattern accepts any error output.
  EXPECT_DEATH(scheduler->AllocTask(), "");
}

class CaptureSink : public LogSink {
 public:
  void Log(const LogEntry& entry) override { entries.push_back({entry.severity, entry.text}); }
  std::vector<std::pair<int32_t, std::string>> entries;
};

TEST(Scheduler, UnknownHardwareThreadCountFailsWithAnError) {
  // The sink is not passed to the scheduler; it receives log entries just by existing, so it must
  // be declared before Start is called.
  CaptureSink sink;
  Scheduler scheduler;
  // 0 is what std::thread::hardware_concurrency returns when the count cannot be determined.
  EXPECT_FALSE(scheduler.Start(0));
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].first, Error);
  EXPECT_EQ(sink.entries[0].second, "Unable to get # hardware threads");
  EXPECT_EQ(scheduler.WorkerCount(), 0u);
}

TEST(Scheduler, CreateMakesTheGlobalSchedulerWithOneWorkerPerHardwareThreadButOne) {
  ASSERT_EQ(g_Scheduler, nullptr);
  ASSERT_TRUE(Scheduler::Create());
  ASSERT_NE(g_Scheduler, nullptr);
  const uint32_t threads = std::thread::hardware_concurrency();
  EXPECT_EQ(g_Scheduler->HardwareThreads(), threads);
  EXPECT_EQ(g_Scheduler->WorkerCount(), threads - 1);

  std::vector<int32_t> order;
  g_Scheduler->Wait(AddJob(*g_Scheduler, {&order, 7, nullptr}));
  EXPECT_EQ(order, (std::vector<int32_t>{7}));
  delete g_Scheduler;
  // Deleting does not clear the global; without this reset, a repeated run in the same process
  // would fail the null check at the top.
  g_Scheduler = nullptr;
}

// --- threads ------------------------------------------------------------------------------------

struct SquareJob {
  const int32_t* in;
  int32_t* out;
  std::atomic<int32_t>* runs;
};

void Square(void* data) {
  const SquareJob& job = *static_cast<SquareJob*>(data);
  *job.out = *job.in * *job.in;
  // Relaxed order is enough for a plain count. The result written above becomes visible through
  // the task's completion, not through this counter.
  job.runs->fetch_add(1, std::memory_order_relaxed);
}

// Adds `count` squaring tasks, waits for them from this thread and checks every result.
void SquareBatch(Scheduler& scheduler, int32_t count, int32_t seed) {
  // Both vectors get their full size here, so the element addresses given to the tasks stay valid.
  // No square is -1, so a task that never ran is noticed.
  std::vector<int32_t> in(count), out(count, -1);
  std::vector<TaskHandle> handles(count);
  std::atomic<int32_t> runs{0};
  for (int32_t i = 0; i < count; ++i) {
    in[i] = seed + i;
    Task* task = scheduler.AllocTask();
    task->function = &Square;
    *TaskData<SquareJob>(task) = {&in[i], &out[i], &runs};
    handles[i] = scheduler.AddTask(task);
  }
  scheduler.Wait(handles.data(), uint32_t(count));
  // Every result is visible once its handle reads as done.
  for (int32_t i = 0; i < count; ++i) ASSERT_EQ(out[i], in[i] * in[i]) << i;
  // A task run twice would still leave the right square; only this count reveals it.
  EXPECT_EQ(runs.load(), count);
}

TEST(SchedulerConcurrent, ManyTasksWaitedForFromTheMainThread) {
  auto scheduler = std::make_unique<Scheduler>();
  ASSERT_TRUE(scheduler->Start(4));  // three workers, even on a smaller machine
  // 12 batches of 2000 go round the ring and reuse every slot.
  for (int32_t batch = 0; batch < 12; ++batch) SquareBatch(*scheduler, 2000, batch * 100);
}

TEST(SchedulerConcurrent, SeveralThreadsAddAndWaitAtOnce) {
  auto scheduler = std::make_unique<Scheduler>();
  ASSERT_TRUE(scheduler->Start(3));
  std::vector<std::thread> producers;
  for (int32_t p = 0; p < 3; ++p) {
    producers.emplace_back([&, p] {
      // Each call has its own vectors and counter, so the producers share nothing but the
      // scheduler.
      for (int32_t batch = 0; batch < 5; ++batch) SquareBatch(*scheduler, 500, p * 1000 + batch);
    });
  }
  for (auto& producer : producers) producer.join();
}

TEST(SchedulerConcurrent, DestroyingWakesAndJoinsSleepingWorkers) {
  for (int32_t round = 0; round < 8; ++round) {
    auto scheduler = std::make_unique<Scheduler>();
    ASSERT_TRUE(scheduler->Start(4));
    // Odd rounds give the workers something to do first; even rounds destroy the scheduler
    // straight after Start, when some workers may not have gone to sleep yet.
    if (round % 2) SquareBatch(*scheduler, 50, round);
    scheduler.reset();  // returns only once every worker has been woken and joined
  }
}

}  // namespace
}  // namespace kelv
