// Start-up cost of the archive: reading a ~50 MiB resources.dat and decoding every entry, against
// a plain read of the same file. The ratio of the two is the price of compression at load time.
//
// The packer's builder makes the archive (tools are not in every build, so its source is compiled
// in here).
#include "../tools/pack/archive_builder.cpp"

#include <benchmark/benchmark.h>

#include <lz4hc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/init_sequence.hpp"
#include "resources/resource_manager.hpp"

namespace {

// One file a run, in the temporary folder, removed at exit: two runs at once keep apart.
const std::string& ArchivePath() {
  static const std::string path = [] {
    const std::string p =
        (std::filesystem::temp_directory_path() / ("orvane-bench-resources-" + std::to_string(getpid()) + ".dat")).string();
    std::atexit([] { std::remove(ArchivePath().c_str()); });
    return p;
  }();
  return path;
}
constexpr size_t FILE_COUNT = 300;
constexpr size_t FILE_SIZE = 256 * 1024;  // 75 MiB before compression, about 50 MiB packed

struct BenchArchive {
  std::vector<std::string> names;
  int64_t originalBytes = 0;
  int64_t archiveBytes = 0;
};

// Text-like entries (settings, shaders) that compress well, and every other one noise (pictures)
// that does not.
const BenchArchive& Archive() {
  static const BenchArchive archive = [] {
    BenchArchive result;
    std::vector<kelv::pack::PackFile> files;
    std::mt19937 random(7);
    for (size_t i = 0; i < FILE_COUNT; ++i) {
      kelv::pack::PackFile file;
      file.name = "data/file" + std::to_string(i) + (i % 2 == 0 ? ".png" : ".txt");
      file.bytes.resize(FILE_SIZE);
      for (size_t k = 0; k < FILE_SIZE; ++k) {
        file.bytes[k] = i % 2 == 0 ? static_cast<char>(random()) : "float speed = 1.25; // tuning\n"[(k * 7 + random() % 3) % 30];
      }
      result.originalBytes += static_cast<int64_t>(FILE_SIZE);
      result.names.push_back(file.name);
      files.push_back(std::move(file));
    }
    std::vector<char> image;
    std::string error;
    if (!kelv::pack::BuildArchive(files, LZ4HC_CLEVEL_DEFAULT, &image, &error)) fprintf(stderr, "%s\n", error.c_str());
    FILE* f = fopen(ArchivePath().c_str(), "wb");
    if (f) {
      fwrite(image.data(), 1, image.size(), f);
      fclose(f);
    }
    result.archiveBytes = static_cast<int64_t>(image.size());
    return result;
  }();
  return archive;
}

void BM_ArchiveLoadAndDecodeEveryEntry(benchmark::State& state) {
  const BenchArchive& archive = Archive();
  std::vector<char> buffer;
  for (auto _ : state) {
    kelv::ResetInitSequence();
    if (!kelv::RESOURCE_MANAGER_STATIC::Create(ArchivePath().c_str())) state.SkipWithError("archive did not load");
    for (const std::string& name : archive.names) {
      if (!RESOURCE_MANAGER.LoadFile(name.c_str(), &buffer)) state.SkipWithError("entry did not decode");
      benchmark::DoNotOptimize(buffer.data());
    }
  }
  state.SetBytesProcessed(state.iterations() * archive.originalBytes);
  state.counters["archive_MiB"] = static_cast<double>(archive.archiveBytes) / (1 << 20);
  delete kelv::g_ResourceManager;
  kelv::g_ResourceManager = nullptr;
}

void BM_ArchiveLoadOnly(benchmark::State& state) {
  const BenchArchive& archive = Archive();
  for (auto _ : state) {
    kelv::ResetInitSequence();
    if (!kelv::RESOURCE_MANAGER_STATIC::Create(ArchivePath().c_str())) state.SkipWithError("archive did not load");
  }
  state.SetBytesProcessed(state.iterations() * archive.archiveBytes);
  delete kelv::g_ResourceManager;
  kelv::g_ResourceManager = nullptr;
}

// The same file read whole with one fread into a new buffer of its size, as the archive's data
// section is.
void BM_PlainReadOfTheSameFile(benchmark::State& state) {
  const BenchArchive& archive = Archive();
  for (auto _ : state) {
    std::vector<char> buffer;
    FILE* f = fopen(ArchivePath().c_str(), "rb");
    if (!f) {
      state.SkipWithError("cannot open the archive");
      break;
    }
    buffer.resize(static_cast<size_t>(archive.archiveBytes));
    if (fread(buffer.data(), 1, buffer.size(), f) != buffer.size()) state.SkipWithError("short read");
    fclose(f);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * archive.archiveBytes);
}

BENCHMARK(BM_ArchiveLoadAndDecodeEveryEntry)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveLoadOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReadOfTheSameFile)->Unit(benchmark::kMillisecond);

}  // namespace
