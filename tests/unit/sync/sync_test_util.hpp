#pragma once
// Helpers for the sync tests: the log lines a piece of code wrote (and the tests' folders).

#include <string>
#include <vector>

#include "common/temp_folder.hpp"
#include "core/log.hpp"

namespace kelv::test {

// Keeps the text of every log line written while it exists.
class LogLines : public LogSink {
 public:
  void Log(const LogEntry& entry) override { lines.emplace_back(entry.text); }
  std::vector<std::string> lines;
};

}  // namespace kelv::test
