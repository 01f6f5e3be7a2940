#pragma once
// Worker-thread task scheduler: a fixed pool of task slots, a ring queue as long as the pool, and
// one worker per hardware thread but one. The main thread joins in by running queued tasks while it
// waits, so nothing blocks:
//
//   Task* task = g_Scheduler->AllocTask();
//   task->function = &UpdateRing;
//   *TaskData<RingJob*>(task) = job;            // a record from the scratch memory
//   TaskHandle handle = g_Scheduler->AddTask(task);
//   ...
//   g_Scheduler->Wait(handle);                  // RunOne() until IsDone(handle)
//
// A handle is a slot index and the generation the slot had when the task was added. A slot is
// stamped with a new generation when its task finishes, so a handle kept after that reads as done
// even once the slot runs another task. No allocation after construction.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace kelv {

constexpr uint32_t MAX_TASKS = 0x4000;  // pool slots, and ring entries
constexpr uint32_t TASK_DATA_SIZE = 152;

using TaskFunction = void (*)(void* data);

// One slot of the pool.
struct Task {
  Task* next;                        // free-list link; meaningless while the slot is in use
  std::atomic<uint32_t> generation;  // stamped when handed out and again when the task finishes
  std::atomic<int32_t> open;         // 1 from AddTask until the function has returned
  int32_t parent;                    // always -1: tasks are never linked
  alignas(8) unsigned char data[TASK_DATA_SIZE];  // arguments, zeroed when the slot is handed out
  TaskFunction function;             // called with a pointer to data
};

// Low 32 bits the slot index, high 32 bits the generation (the layout of a 64-bit handle).
struct TaskHandle {
  uint32_t index;
  uint32_t generation;
};
static_assert(sizeof(TaskHandle) == 8);

// The argument area of a task viewed as T (a plain value that fits).
template <typename T>
T* TaskData(Task* task) {
  static_assert(sizeof(T) <= TASK_DATA_SIZE && alignof(T) <= 8 && std::is_trivially_copyable_v<T>);
  return reinterpret_cast<T*>(task->data);
}

class Scheduler {
 public:
  Scheduler();   // links the pool; no threads yet
  ~Scheduler();  // stops, wakes and joins the workers; tasks still queued are not run
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // Start-up: constructs g_Scheduler if the application has not, and starts its workers from the
  // platform's hardware-thread count. False (and logged) when that count is unavailable.
  static bool Create();

  // Starts hardwareThreads - 1 workers; with one hardware thread every task runs inside the
  // waits of the thread that added it. 0 stands for an unknown count and fails. Call once.
  bool Start(uint32_t hardwareThreads);

  // A fresh slot: zeroed data, parent -1, a new generation. Any thread. When every slot is taken,
  // runs queued tasks until one finishes (all slots allocated and none added is a fault, and ends
  // the process with a message rather than handing out a slot twice).
  Task* AllocTask();

  // Queues a task whose function and data are set; wakes one sleeping worker.
  TaskHandle AddTask(Task* task);

  // True once the task has finished, or the slot has moved on to another generation.
  bool IsDone(TaskHandle handle) const;

  // Runs the oldest queued task on the calling thread; with none queued, yields the time slice.
  void RunOne();

  // Runs queued tasks until the task of the handle is done; never sleeps.
  void Wait(TaskHandle handle);
  void Wait(const TaskHandle* handles, uint32_t count);

  uint32_t WorkerCount() const { return uint32_t(_workers.size()); }
  uint32_t HardwareThreads() const { return _hardwareThreads; }

 private:
  void WorkerLoop();
  Task* TakeQueued();  // under the queue lock: the task at head, or null
  void Run(Task* task);
  uint32_t Stamp() { return uint32_t(++_generationCounter); }

  std::vector<std::thread> _workers;
  uint32_t _hardwareThreads = 0;

  Task* _freeHead;
  Task _pool[MAX_TASKS];
  Task* _ring[MAX_TASKS];
  uint32_t _capacity = MAX_TASKS;
  int32_t _count = 0;
  uint32_t _head = 0;
  uint32_t _tail = 0;

  std::atomic<int32_t> _stop{0};
  std::atomic<int32_t> _generationCounter{0};
  std::atomic<int32_t> _pending{0};  // added and not yet finished

  std::mutex _freeLock;
  std::mutex _queueLock;
  std::condition_variable _wake;
};

// The application's scheduler: created in start-up, deleted (and cleared) at shutdown.
extern Scheduler* g_Scheduler;

}  // namespace kelv
