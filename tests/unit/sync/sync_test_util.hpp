#pragma once
// Helpers for the sync tests: the log lines a piece of code wrote, and a folder of its own.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/log.hpp"

namespace kelv::test {

// Keeps the text of every log line written while it exists.
class LogLines : public LogSink {
 public:
  void Log(const LogEntry& entry) override { lines.emplace_back(entry.text); }
  std::vector<std::string> lines;
};

// An empty folder under the system's temporary folder, removed with its contents at the end.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    static std::atomic<int> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    path = std::filesystem::temp_directory_path() /
           ("orvane-" + name + "-" + std::to_string(stamp) + "-" + std::to_string(serial++));
    std::filesystem::create_directories(path);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

}  // namespace kelv::test
