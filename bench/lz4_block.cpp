// The archive's own LZ4 block decoder against liblz4's on the same 4 MiB block (LZ4 HC at the
// packer's level), half text-like and half noise, as bench/resources.cpp packs its files.
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>

#include <random>
#include <vector>

#include "resources/lz4_block.hpp"

namespace {

// The block is cut to its compressed length, so its size is exactly the input length a decoder is
// given.
struct Sample {
  std::vector<char> original;
  std::vector<char> block;
};

// Built on the first call and then shared, so both decoders read identical bytes and compression
// stays outside the timed loops.
const Sample& TheSample() {
  static const Sample sample = [] {
    Sample result;
    std::mt19937 random(7);
    result.original.resize(4 << 20);
    for (size_t k = 0; k < result.original.size(); ++k) {
      // Bit 16 of k switches the content every 64 KiB: bytes 0 to 65535 are noise, 65536 to 131071
      // text. The text index stays within the literal's 30 characters: k = 65536 gives 22 plus a
      // jitter of 0 to 2.
      result.original[k] = (k >> 16) % 2 == 0 ? static_cast<char>(random())
                                              : "float speed = 1.25; // tuning\n"[(k * 7 + random() % 3) % 30];
    }
    const int size = static_cast<int>(result.original.size());
    // Room for the worst case first, since noise can grow when compressed.
    result.block.resize(static_cast<size_t>(LZ4_compressBound(size)));
    result.block.resize(static_cast<size_t>(LZ4_compress_HC(result.original.data(), result.block.data(), size,
                                                            static_cast<int>(result.block.size()), LZ4HC_CLEVEL_MAX)));
    return result;
  }();
  return sample;
}

template <int (*decode)(const char*, char*, int, int)>
void Decode(benchmark::State& state) {
  const Sample& sample = TheSample();
  std::vector<char> output(sample.original.size());
  for (auto _ : state) {
    const int written = decode(sample.block.data(), output.data(), static_cast<int>(sample.block.size()),
                               static_cast<int>(output.size()));
    // A decoder's error code and a short result both differ from the full size.
    if (written != static_cast<int>(output.size())) state.SkipWithError("the block did not decode");
    benchmark::DoNotOptimize(output.data());
  }
  // Throughput counts decoded bytes, not compressed ones.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(output.size()));
}

// Reorders the arguments to match liblz4's signature, which the template parameter requires.
int OwnDecoder(const char* source, char* destination, int sourceSize, int capacity) {
  return kelv::DecodeLz4Block(source, sourceSize, destination, capacity);
}

void BM_DecodeLz4Block(benchmark::State& state) { Decode<OwnDecoder>(state); }
void BM_Liblz4DecompressSafe(benchmark::State& state) { Decode<LZ4_decompress_safe>(state); }

BENCHMARK(BM_DecodeLz4Block)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Liblz4DecompressSafe)->Unit(benchmark::kMillisecond);

}  // namespace
