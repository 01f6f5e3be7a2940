#include "support/scheduler.hpp"

#include <cstdlib>

#include "core/log.hpp"

namespace kelv {

Scheduler* g_Scheduler = nullptr;

Scheduler::Scheduler() {
  for (uint32_t i = 0; i < MAX_TASKS; ++i) _pool[i].next = i + 1 < MAX_TASKS ? &_pool[i + 1] : nullptr;
  _freeHead = &_pool[0];
}

Scheduler::~Scheduler() {
  {
    // Set under the queue lock: a worker between its stop test and its sleep holds that lock, so
    // it either sees the flag or is asleep when the wake-up comes.
    std::lock_guard guard(_queueLock);
    _stop = 1;
  }
  _wake.notify_all();
  for (std::thread& worker : _workers) worker.join();
}

bool Scheduler::Create() {
  if (!g_Scheduler) g_Scheduler = new Scheduler();
  return g_Scheduler->Start(std::thread::hardware_concurrency());
}

bool Scheduler::Start(uint32_t hardwareThreads) {
  _hardwareThreads = hardwareThreads;
  if (hardwareThreads == 0) {
    LOG_ERROR << "Unable to get # hardware threads";
    return false;
  }
  _workers.reserve(hardwareThreads - 1);
  for (uint32_t i = 0; i + 1 < hardwareThreads; ++i) _workers.emplace_back([this] { WorkerLoop(); });
  return true;
}

Task* Scheduler::AllocTask() {
  Task* task = nullptr;
  for (;;) {
    // Read before the free list: a finishing task gives its slot back before it stops counting as
    // pending, so "none pending and no free slot" really means every slot is held unqueued.
    const int32_t pending = _pending.load();
    {
      std::lock_guard guard(_freeLock);
      task = _freeHead;
      if (task) _freeHead = task->next;
    }
    if (task) break;
    // Every slot is in use. Tasks in flight will give theirs back; help them along.
    if (pending == 0) {
      LOG_ERROR << "Scheduler: all " << MAX_TASKS << " task slots allocated and none added";
      std::abort();
    }
    RunOne();
  }
  task->generation = 0;
  task->open = 0;
  task->parent = -1;
  std::memset(task->data, 0, sizeof(task->data));
  task->function = nullptr;
  task->generation = Stamp();
  return task;
}

TaskHandle Scheduler::AddTask(Task* task) {
  task->open = 1;
  ++_pending;
  const TaskHandle handle{uint32_t(task - _pool), task->generation.load()};
  {
    std::lock_guard guard(_queueLock);
    ++_count;
    _ring[_tail] = task;
    _tail = (_tail + 1) % _capacity;
  }
  _wake.notify_one();
  return handle;
}

bool Scheduler::IsDone(TaskHandle handle) const {
  if (handle.index >= MAX_TASKS) return true;  // not a handle of this pool
  const Task& task = _pool[handle.index];
  return task.generation.load() != handle.generation || task.open.load() == 0;
}

Task* Scheduler::TakeQueued() {
  if (_count <= 0) return nullptr;
  Task* task = _ring[_head];
  --_count;
  _head = (_head + 1) % _capacity;
  return task;
}

void Scheduler::RunOne() {
  Task* task;
  {
    std::lock_guard guard(_queueLock);
    task = TakeQueued();
  }
  if (task) {
    Run(task);
  } else {
    std::this_thread::yield();
  }
}

void Scheduler::Wait(TaskHandle handle) {
  while (!IsDone(handle)) RunOne();
}

void Scheduler::Wait(const TaskHandle* handles, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) Wait(handles[i]);
}

void Scheduler::Run(Task* task) {
  task->function(task->data);
  if (task->open.fetch_sub(1) == 1) {
    task->generation = Stamp();
    {
      std::lock_guard guard(_freeLock);
      task->next = _freeHead;
      _freeHead = task;
    }
    --_pending;
  }
}

void Scheduler::WorkerLoop() {
  std::unique_lock lock(_queueLock);
  while (!_stop) {
    Task* task = TakeQueued();
    if (!task) {
      _wake.wait(lock);
      continue;
    }
    lock.unlock();
    Run(task);
    lock.lock();
  }
}

}  // namespace kelv
