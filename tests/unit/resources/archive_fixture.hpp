#pragma once
// Shared pieces of the archive tests: archives written by hand or by the packer's builder, opened
// from memory, and the start-up failure report captured as text.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../../tools/pack/archive_builder.hpp"
#include "common/temp_folder.hpp"
#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "resources/resource_manager.hpp"

namespace kelv::testing {

// An archive laid out field by field, for tables the packer would never write.
struct RawArchive {
  std::vector<int32_t> g;
  std::vector<int32_t> v;
  std::vector<PackedFileInfo> info;
  std::vector<char> data;

  std::vector<char> Bytes() const {
    std::vector<char> out;
    auto put = [&](int32_t x) {
      const char* p = reinterpret_cast<const char*>(&x);
      out.insert(out.end(), p, p + 4);
    };
    put(0);
    put(static_cast<int32_t>(g.size()));
    for (int32_t x : g) put(x);
    for (int32_t x : v) put(x);
    for (const PackedFileInfo& i : info) {
      put(i.offset);
      put(i.compressedSize);
      put(i.originalSize);
    }
    out.insert(out.end(), data.begin(), data.end());
    return out;
  }
};

inline int32_t GetInt(const std::vector<char>& bytes, size_t at) {
  int32_t x;
  memcpy(&x, bytes.data() + at, 4);
  return x;
}

inline void SetInt(std::vector<char>* bytes, size_t at, int32_t x) { memcpy(bytes->data() + at, &x, 4); }

// Reads an archive image through a stream, as Create reads a file, with a fresh start-up record
// (a recorded failure would otherwise fail every later scope).
inline bool ReadArchive(const std::vector<char>& bytes, RESOURCE_MANAGER_STATIC* archive) {
  ResetInitSequence();
  FILE* f = tmpfile();
  if (!f) return false;
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  rewind(f);
  const bool ok = archive->Read(f);
  fclose(f);
  return ok;
}

inline std::vector<char> Pack(const std::vector<pack::PackFile>& files) {
  std::vector<char> archive;
  std::string error;
  EXPECT_TRUE(pack::BuildArchive(files, 9, &archive, &error)) << error;
  return archive;
}

inline std::vector<char> Bytes(const std::string& text) { return std::vector<char>(text.begin(), text.end()); }

// Collects every log line, the start-up failure report included; starts from a clean record.
class ArchiveTest : public ::testing::Test, public LogSink {
 protected:
  void SetUp() override { ResetInitSequence(); }
  void TearDown() override {
    ResetInitSequence();
    delete g_ResourceManager;
    g_ResourceManager = nullptr;
  }
  void Log(const LogEntry& entry) override { _log += std::string(entry.text) + "\n"; }

  bool Reported(const std::string& failureText) const {
    return _log.find("[XX] " + failureText + "\n") != std::string::npos;
  }

  // The test's own folder.
  const std::filesystem::path& Dir() { return kelv::test::TestFolder(); }

  std::string _log;
};

}  // namespace kelv::testing
