/*
 * Checks the precomputed random tables and the cursors that walk them. GeneratorOutputs replays
 * the raw draws, and the tests index into that sequence to show which draw ended up in which table
 * entry. Random() hands out the shared tables, and FillRandomTables must produce the same contents
 * in a fresh object. DrawRandom is then tested with a plain cursor and with an atomic one shared
 * by several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "support/random.hpp"

namespace kelv {
namespace {

// The generator as the C library documents it, written out again so the tables are checked against
// an independent source: outputs[n] is the (n + 1)th draw from state 1.
std::vector<int32_t> GeneratorOutputs(size_t count) {
  std::vector<int32_t> outputs;
  uint32_t state = 1;
  for (size_t n = 0; n < count; ++n) {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. From state 1 the first
    // state is 214013 + 2531011 = 2745024, and shifting it right by 16 gives 41.
    state = state * 214013u + 2531011u;
    outputs.push_back(int32_t((state >> 16) & 0x7FFF));
  }
  return outputs;
}

TEST(RandomTables, GeneratorStartsWithTheDocumentedOutputs) {
  const std::vector<int32_t> first = GeneratorOutputs(4);
  EXPECT_EQ(first, (std::vector<int32_t>{41, 18467, 6334, 26500}));
  EXPECT_EQ(RANDOM_SCALE, 1.0f / 32767.0f);  // the nearest float, and exactly 32769 x 2^-30
}

TEST(RandomTables, EntriesFollowTheDrawOrder) {
  // Per entry: 1 uniform draw, 4 x 50 spread draws, 1 integer draw.
  const std::vector<int32_t> r = GeneratorOutputs(3 * 202);
  const RandomTables& t = Random();
  EXPECT_EQ(t.uniform[0], float(41) * RANDOM_SCALE);
  EXPECT_EQ(t.integers[0], r[201]);
  EXPECT_EQ(t.uniform[1], float(r[202]) * RANDOM_SCALE);
  EXPECT_EQ(t.integers[1], r[403]);
  EXPECT_EQ(t.uniform[2], float(r[404]) * RANDOM_SCALE);

  struct Case {
    const float* table;
    float spread;
    size_t firstDraw;  // index into r of the first of the 50 draws of entry 0
  };
  const Case cases[] = {{t.spread01, 0.1f, 1}, {t.spread05, 0.5f, 51}, {t.spread15, 1.5f, 101}, {t.spread25, 2.5f, 151}};
  for (const Case& c : cases) {
    double sum = 0.0;
    for (size_t n = c.firstDraw; n < c.firstDraw + 50; ++n) {
      const float u = float(r[n]) * RANDOM_SCALE;
      // u - (1 - u) maps [0, 1] to [-1, 1]. The comparison below is exact, so the form of this
      // expression, the sum in double and the factor 0.02 (1/50) all matter: an equivalent formula
      // could round differently.
      sum += double((u - (1.0f - u)) * c.spread);
    }
    EXPECT_EQ(c.table[0], float(sum * 0.02)) << "spread " << c.spread;
  }
}

TEST(RandomTables, FillingIsDeterministicAndMatchesTheStaticTables) {
  auto fresh = std::make_unique<RandomTables>();
  // Equal contents show that a fill always starts from the same generator state and does not carry
  // on from an earlier fill.
  FillRandomTables(*fresh);
  const RandomTables& t = Random();
  EXPECT_TRUE(std::equal(std::begin(fresh->uniform), std::end(fresh->uniform), std::begin(t.uniform)));
  EXPECT_TRUE(std::equal(std::begin(fresh->spread25), std::end(fresh->spread25), std::begin(t.spread25)));
  EXPECT_TRUE(std::equal(std::begin(fresh->integers), std::end(fresh->integers), std::begin(t.integers)));
}

TEST(RandomTables, ValuesStayInTheirRangesAndTheSpareEntryIsZero) {
  const RandomTables& t = Random();
  struct Case {
    const float* table;
    float spread;
  };
  const Case cases[] = {{t.spread01, 0.1f}, {t.spread05, 0.5f}, {t.spread15, 1.5f}, {t.spread25, 2.5f}};
  for (const Case& c : cases) {
    double sum = 0.0, squares = 0.0;
    for (int32_t i = 0; i < RANDOM_TABLE_SIZE; ++i) {
      ASSERT_GE(c.table[i], -c.spread) << i;
      ASSERT_LE(c.table[i], c.spread) << i;
      sum += c.table[i];
      squares += double(c.table[i]) * c.table[i];
    }
    const double mean = sum / RANDOM_TABLE_SIZE;
    const double deviation = std::sqrt(squares / RANDOM_TABLE_SIZE - mean * mean);
    EXPECT_NEAR(mean, 0.0, 0.01 * c.spread) << "spread " << c.spread;
    // A uniform value on [-1, 1] has deviation 1 / sqrt(3) = 0.577; averaging 50 of them divides
    // that by sqrt(50), which gives 0.0816.
    EXPECT_NEAR(deviation, 0.0816 * c.spread, 0.005 * c.spread) << "spread " << c.spread;
    // Index RANDOM_TABLE_SIZE is the spare element behind the drawn entries, so the arrays are one
    // longer than the constant.
    EXPECT_EQ(c.table[RANDOM_TABLE_SIZE], 0.0f);
  }

  const auto [minInt, maxInt] = std::minmax_element(t.integers, t.integers + RANDOM_TABLE_SIZE);
  EXPECT_GE(*minInt, 0);
  EXPECT_LE(*maxInt, 32767);
  EXPECT_EQ(t.integers[RANDOM_TABLE_SIZE], 0);

  // The largest uniform entry is 32766 x scale: no entry reaches 1.0, which the tubes rely on.
  const auto [minU, maxU] = std::minmax_element(t.uniform, t.uniform + RANDOM_TABLE_SIZE);
  EXPECT_GE(*minU, 0.0f);
  EXPECT_EQ(*maxU, float(32766) * RANDOM_SCALE);
  EXPECT_EQ(t.uniform[RANDOM_TABLE_SIZE], 0.0f);
}

TEST(RandomCursor, DrawsConsecutiveEntriesAndWrapsBeforeTheSpareEntry) {
  const RandomTables& t = Random();
  struct Case {
    int32_t start;
    int32_t after;
  };
  // The cursor names the entry to read next. Reading the last entry, RANDOM_TABLE_SIZE - 1, sends
  // it to 0, so the spare zero is never drawn.
  const Case cases[] = {{0, 1}, {100, 101}, {RANDOM_TABLE_SIZE - 2, RANDOM_TABLE_SIZE - 1}, {RANDOM_TABLE_SIZE - 1, 0}};
  for (const Case& c : cases) {
    int32_t cursor = c.start;
    EXPECT_EQ(DrawRandom(t.uniform, cursor), t.uniform[c.start]);
    EXPECT_EQ(cursor, c.after);
    cursor = c.start;
    EXPECT_EQ(DrawRandom(t.integers, cursor), t.integers[c.start]);
    EXPECT_EQ(cursor, c.after);
  }
  int32_t cursor = 0;
  for (int32_t i = 0; i < RANDOM_TABLE_SIZE; ++i) DrawRandom(t.spread05, cursor);
  EXPECT_EQ(cursor, 0);  // a full cycle
}

TEST(RandomCursorConcurrent, SharedCursorGivesEveryDrawItsOwnEntry) {
  // Four threads drawing from one cursor: no draw is lost or read twice.
  const RandomTables& t = Random();
  constexpr int32_t THREADS = 4, DRAWS = 2000;
  std::atomic<int32_t> cursor{RANDOM_TABLE_SIZE - 3000};  // crosses the wrap
  std::vector<std::vector<int32_t>> drawn(THREADS);
  std::vector<std::thread> threads;
  for (int32_t k = 0; k < THREADS; ++k) {
    threads.emplace_back([&, k] {
      // Each thread appends only to its own inner vector, and the outer one has its full size
      // before the threads start, so the cursor is the only shared data that changes.
      for (int32_t i = 0; i < DRAWS; ++i) drawn[k].push_back(DrawRandom(t.integers, cursor));
    });
  }
  for (auto& thread : threads) thread.join();

  // Which thread gets which entry varies from run to run, so both lists are sorted and compared as
  // multisets. The expected one comes from the same number of draws with a plain cursor, whose
  // final position must match as well.
  std::vector<int32_t> all, expected;
  for (const auto& d : drawn) all.insert(all.end(), d.begin(), d.end());
  int32_t c = RANDOM_TABLE_SIZE - 3000;
  for (int32_t i = 0; i < THREADS * DRAWS; ++i) expected.push_back(DrawRandom(t.integers, c));
  std::sort(all.begin(), all.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(all, expected);
  EXPECT_EQ(cursor.load(), c);
}

}  // namespace
}  // namespace kelv
