#pragma once
// The per-frame timing report (--stats FILE): one CSV line per active effect per frame with the
// demo time and the CPU milliseconds of that effect's updates and render, for finding what keeps a
// frame slow.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelv {

class DemoEngine;

class StatsWriter {
 public:
  StatsWriter() = default;
  ~StatsWriter();
  StatsWriter(const StatsWriter&) = delete;
  StatsWriter& operator=(const StatsWriter&) = delete;

  // False when the file cannot be written; the report is then skipped.
  bool Open(const std::string& path);
  // After a Tick: the frame's effects and its whole CPU time (update, render, everything).
  void Write(int64_t frame, const DemoEngine& engine, int64_t demoTime, int64_t frameTime);
  // Flushes and closes the report; false (the reason in errno) when any of it could not be
  // written, for example on a full disk. True when no report was open.
  bool Close();

 private:
  FILE* _file = nullptr;
};

}  // namespace kelv
