/*
 * Turns either queued notifications or the difference between two folder scans into one sorted
 * list of paths, starting from the baseline that Open records.
 */
#include "platform/system/file_watch.hpp"

#include <algorithm>

namespace kelv::platform {

bool FileWatch::Open(const std::vector<std::string>& folders, Method method) {
  _folders = folders;
  _method = method;
  for (const std::string& folder : _folders) {
    if (!Scan(folder, _stamps)) return false;
  }
  // The scans above have already filled _stamps, so a fallback to Poll reports only later changes.
  if (_method == Method::Notify && !OpenNotify()) _method = Method::Poll;
  return true;
}

std::vector<std::string> FileWatch::TakeChanged() {
  std::vector<std::string> changed;
  if (_method == Method::Notify) {
    ReadNotify(changed);
  } else {
    std::map<std::string, Stamp> now;
    for (const std::string& folder : _folders) Scan(folder, now);
    for (const auto& [path, stamp] : now) {
      const auto before = _stamps.find(path);
      if (before == _stamps.end() || !(before->second == stamp)) changed.push_back(path);
    }
    // Deleted files drop out here, so one that returns counts as new.
    _stamps = std::move(now);
  }
  std::sort(changed.begin(), changed.end());
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  return changed;
}

}  // namespace kelv::platform
