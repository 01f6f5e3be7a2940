#pragma once
// The per-frame timing report (--stats FILE): one CSV line per active effect per frame with the
// demo time and the CPU milliseconds of that effect's updates and render, for finding what keeps a
// frame slow; and beside it, in FILE-passes.csv (FILE without ".csv"), one line per pass with its
// GPU time, read back a few frames later so that measuring does not stall the frames.

#include <cstdint>
#include <cstdio>
#include <string>

#include "graphics/pass_timer.hpp"

namespace kelv {

class DemoEngine;

class StatsWriter {
 public:
  StatsWriter() = default;
  ~StatsWriter();
  StatsWriter(const StatsWriter&) = delete;
  StatsWriter& operator=(const StatsWriter&) = delete;

  // False when a file cannot be written; the report is then skipped. Starts timing the passes.
  bool Open(const std::string& path);
  // After a Tick: the frame's effects and its whole CPU time (update, render, everything), and the
  // passes the GPU has finished since.
  void Write(int64_t frame, const DemoEngine& engine, int64_t demoTime, int64_t frameTime);
  // Flushes and closes the report; false (the reason in errno) when any of it could not be
  // written, for example on a full disk. True when no report was open.
  bool Close();

  // The file the passes go to, beside the report at path.
  static std::string PassesPath(const std::string& path);

 private:
  void WritePasses(const std::vector<PassTimer::Pass>& passes);

  FILE* _file = nullptr;
  FILE* _passes = nullptr;
};

}  // namespace kelv
