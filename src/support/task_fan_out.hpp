#pragma once
// Fan-out of the landscape's per-frame work: one scheduler task per record, the records (and the
// handles) in the frame's scratch memory, then a wait that runs queued tasks on the calling thread
// until every task, in queue order, is done. Without a scheduler, or when the scratch memory cannot
// hold the records, the same work runs here on the calling thread instead of being dropped.

#include <cstddef>
#include <cstdint>

#include "core/scratch.hpp"
#include "support/scheduler.hpp"

namespace kelv {

template <typename Record, void (*Work)(const Record&)>
void RunRecordTask(void* data) {
  Work(**static_cast<const Record**>(data));
}

// Runs Work over count records made by make(i); returns true when the work went to tasks.
template <typename Record, void (*Work)(const Record&), typename Make>
bool RunAsTasks(int32_t count, Make make) {
  if (count <= 0) return true;
  Record* records = g_Scheduler != nullptr ? ScratchAllocArray<Record>(size_t(count)) : nullptr;
  TaskHandle* handles = records != nullptr ? ScratchAllocArray<TaskHandle>(size_t(count)) : nullptr;
  if (handles == nullptr) {
    for (int32_t i = 0; i < count; ++i) Work(make(i));
    return false;
  }
  for (int32_t i = 0; i < count; ++i) {
    records[i] = make(i);
    Task* task = g_Scheduler->AllocTask();
    task->function = &RunRecordTask<Record, Work>;
    *TaskData<const Record*>(task) = &records[i];
    handles[i] = g_Scheduler->AddTask(task);
  }
  for (int32_t i = 0; i < count; ++i) {
    while (!g_Scheduler->IsDone(handles[i])) g_Scheduler->RunOne();
  }
  return true;
}

}  // namespace kelv
