#include "platform/system/file_watch.hpp"

#include <filesystem>
#include <system_error>

#include "platform/system/utf8_path.hpp"

namespace fs = std::filesystem;

namespace kelv::platform {

FileWatch::~FileWatch() = default;

// Windows has no queue of finished writes (change notifications fire on every piece of a write and
// need a thread or an event to wait on), so live tuning polls there.
bool FileWatch::OpenNotify() { return false; }

void FileWatch::ReadNotify(std::vector<std::string>&) {}

bool FileWatch::Scan(const std::string& folder, std::map<std::string, Stamp>& stamps) const {
  std::error_code error;
  fs::directory_iterator entries(PathFromUtf8(folder), error);
  if (error) return false;
  for (const fs::directory_entry& entry : entries) {
    if (!entry.is_regular_file(error)) continue;
    const auto modified = entry.last_write_time(error);
    if (error) continue;
    const std::string path = folder + "/" + Utf8FromPath(entry.path().filename());
    const int64_t nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
    stamps[path] = {nanoseconds, int64_t(entry.file_size(error)), 0};
  }
  return true;
}

}  // namespace kelv::platform
