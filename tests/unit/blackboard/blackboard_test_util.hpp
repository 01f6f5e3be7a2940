#pragma once
// Helpers for the blackboard tests: a builder of binary data files and a sink that keeps log lines.

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

#include "core/log.hpp"

namespace kelv::test {

// Writes the little-endian fields of a blackboard data file.
struct DataFileBuilder {
  std::vector<char> bytes;

  DataFileBuilder& Int(int32_t v) { return Raw(&v, 4); }
  DataFileBuilder& Float(float v) { return Raw(&v, 4); }
  DataFileBuilder& Floats(std::initializer_list<float> values) {
    for (float v : values) Float(v);
    return *this;
  }
  DataFileBuilder& Name(const std::string& name) {
    Int(int32_t(name.size()));
    return Raw(name.data(), name.size());
  }
  // A whole float track entry: name, type 1, the five header fields, the sample count and samples.
  DataFileBuilder& FloatTrack(const std::string& name, float startValue, float endValue, float startTime,
                              float endTime, float step, std::initializer_list<float> samples) {
    Name(name).Int(1).Floats({startValue, endValue, startTime, endTime, step}).Int(int32_t(samples.size()));
    return Floats(samples);
  }
  DataFileBuilder& Raw(const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    bytes.insert(bytes.end(), p, p + size);
    return *this;
  }
};

class CaptureSink : public LogSink {
 public:
  void Log(const LogEntry& entry) override {
    std::lock_guard guard(_lock);
    entries.push_back({entry.severity, entry.text});
  }
  bool Has(int32_t severity, const std::string& text) const {
    for (const auto& e : entries) {
      if (e.first == severity && e.second == text) return true;
    }
    return false;
  }
  std::vector<std::pair<int32_t, std::string>> entries;

 private:
  std::mutex _lock;
};

}  // namespace kelv::test
