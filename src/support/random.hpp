#pragma once
// Precomputed random numbers. Six tables are filled once, before main, from one linear
// congruential generator in a fixed state, so every run draws the same numbers in the same order.
// Each user walks a table with a cursor of its own:
//
//   int32_t _randomCursor = 0;
//   float u = DrawRandom(Random().uniform, _randomCursor);

#include <atomic>
#include <cstdint>

namespace kelv {

// Entries a cursor cycles through. Each table has one entry more, which stays 0 and is never read.
constexpr int32_t RANDOM_TABLE_SIZE = 21347;

struct RandomTables {
  float uniform[RANDOM_TABLE_SIZE + 1];   // uniform in [0, 1]
  float spread01[RANDOM_TABLE_SIZE + 1];  // mean of 50 uniform draws in [-0.1, 0.1]
  float spread05[RANDOM_TABLE_SIZE + 1];  // ... in [-0.5, 0.5]
  float spread15[RANDOM_TABLE_SIZE + 1];  // ... in [-1.5, 1.5]
  float spread25[RANDOM_TABLE_SIZE + 1];  // ... in [-2.5, 2.5]
  int32_t integers[RANDOM_TABLE_SIZE + 1];  // raw generator outputs, 0 .. 32767
};

// The process's tables, filled during static initialisation (and on first use, should another
// static initialiser get here first).
const RandomTables& Random();

// Runs the generator from its start state and fills every table. Used once by Random(); exposed
// so the filling can be measured and checked against a fresh generator.
void FillRandomTables(RandomTables& tables);

// Scale from a generator output 0 .. 32767 to 0 .. 1: the float nearest 1/32767 (32769 x 2^-30).
constexpr float RANDOM_SCALE = 32769.0f / 1073741824.0f;

// The cursor after one draw.
inline int32_t NextRandomCursor(int32_t cursor) { return (cursor + 1) % RANDOM_TABLE_SIZE; }

// Reads the entry at the cursor and advances the cursor.
template <typename T>
T DrawRandom(const T (&table)[RANDOM_TABLE_SIZE + 1], int32_t& cursor) {
  const T value = table[cursor];
  cursor = NextRandomCursor(cursor);
  return value;
}

// Whether work that shares a cursor between tasks must draw in a fixed order. Off, the tasks run at
// once and the draws each gets depend on the threads' timing; on (a capture, which must come out
// the same on every run), such work runs one task after another in a fixed order.
void SetFixedDrawOrder(bool fixed);
bool FixedDrawOrder();

// The same for a cursor that tasks running at the same time share: every draw gets its own entry.
template <typename T>
T DrawRandom(const T (&table)[RANDOM_TABLE_SIZE + 1], std::atomic<int32_t>& cursor) {
  int32_t at = cursor.load(std::memory_order_relaxed);
  while (!cursor.compare_exchange_weak(at, NextRandomCursor(at), std::memory_order_relaxed)) {
  }
  return table[at];
}

}  // namespace kelv
