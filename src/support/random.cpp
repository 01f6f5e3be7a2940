#include "support/random.hpp"

namespace kelv {

namespace {

// The classic C library generator: 15 bits per draw from a 32-bit state that starts at 1.
struct Generator {
  uint32_t state = 1;

  int32_t Draw() {
    state = state * 214013u + 2531011u;
    return int32_t((state >> 16) & 0x7FFF);
  }
  float DrawUnit() { return float(Draw()) * RANDOM_SCALE; }
};

// The mean of 50 uniform draws in [-spread, spread]: roughly normal around 0, deviation about
// 0.0816 x spread, and never outside [-spread, spread]. The terms are single precision, the sum
// double, exactly so that the tables come out the same on every build.
float Spread(Generator& generator, float spread) {
  double sum = 0.0;
  for (int32_t i = 0; i < 50; ++i) {
    const float u = generator.DrawUnit();
    const float term = (u - (1.0f - u)) * spread;
    sum += double(term);
  }
  return float(sum * 0.02);
}

// Filled here, during static initialisation, so the first frame pays nothing.
[[maybe_unused]] const RandomTables& s_filledBeforeMain = Random();

}  // namespace

void FillRandomTables(RandomTables& tables) {
  Generator generator;
  for (int32_t i = 0; i < RANDOM_TABLE_SIZE; ++i) {
    tables.uniform[i] = generator.DrawUnit();
    tables.spread01[i] = Spread(generator, 0.1f);
    tables.spread05[i] = Spread(generator, 0.5f);
    tables.spread15[i] = Spread(generator, 1.5f);
    tables.spread25[i] = Spread(generator, 2.5f);
    tables.integers[i] = generator.Draw();
  }
  tables.uniform[RANDOM_TABLE_SIZE] = 0.0f;
  tables.spread01[RANDOM_TABLE_SIZE] = 0.0f;
  tables.spread05[RANDOM_TABLE_SIZE] = 0.0f;
  tables.spread15[RANDOM_TABLE_SIZE] = 0.0f;
  tables.spread25[RANDOM_TABLE_SIZE] = 0.0f;
  tables.integers[RANDOM_TABLE_SIZE] = 0;
}

const RandomTables& Random() {
  // Static storage (about 500 KiB); filled by the first caller, which is the initialiser above
  // unless another translation unit's static initialisation asks first.
  static RandomTables tables;
  static const bool filled = (FillRandomTables(tables), true);
  (void)filled;
  return tables;
}

namespace {
std::atomic<bool> g_fixedDrawOrder{false};
}  // namespace

void SetFixedDrawOrder(bool fixed) { g_fixedDrawOrder.store(fixed); }

bool FixedDrawOrder() { return g_fixedDrawOrder.load(); }

}  // namespace kelv
