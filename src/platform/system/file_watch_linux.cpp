#include "platform/system/file_watch.hpp"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kelv::platform {

FileWatch::~FileWatch() {
  if (_notifyFd >= 0) close(_notifyFd);
}

bool FileWatch::OpenNotify() {
  _notifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (_notifyFd < 0) return false;
  for (const std::string& folder : _folders) {
    // Written and closed, or renamed into the folder: a finished save by any editor. Plain
    // modifications are left out so a save written in several pieces is one event, not many.
    const int watch = inotify_add_watch(_notifyFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
    if (watch < 0) {
      close(_notifyFd);
      _notifyFd = -1;
      _folderOfWatch.clear();
      return false;
    }
    _folderOfWatch[watch] = folder;
  }
  return true;
}

void FileWatch::ReadNotify(std::vector<std::string>& changed) {
  alignas(inotify_event) char buffer[4096];
  bool overflowed = false;
  for (;;) {
    const ssize_t length = read(_notifyFd, buffer, sizeof buffer);
    if (length <= 0) break;  // EAGAIN: nothing more queued
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += ssize_t(sizeof(inotify_event) + event->len);
      overflowed = overflowed || (event->mask & IN_Q_OVERFLOW);
      if (event->len == 0 || (event->mask & IN_ISDIR)) continue;
      const auto folder = _folderOfWatch.find(event->wd);
      if (folder == _folderOfWatch.end()) continue;
      // A file already renamed away or deleted (an editor's temporary) is no longer worth telling.
      const std::string path = folder->second + "/" + event->name;
      struct stat status;
      if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) changed.push_back(path);
    }
  }
  // The kernel dropped events: which files were written is lost, so every file counts as written.
  if (overflowed) {
    std::map<std::string, Stamp> files;
    for (const std::string& folder : _folders) Scan(folder, files);
    for (const auto& [path, stamp] : files) changed.push_back(path);
  }
}

bool FileWatch::Scan(const std::string& folder, std::map<std::string, Stamp>& stamps) const {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = readdir(dir)) {
    const std::string path = folder + "/" + entry->d_name;
    struct stat status;
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) continue;
    stamps[path] = {int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec, int64_t(status.st_size),
                    uint64_t(status.st_ino)};
  }
  closedir(dir);
  return true;
}

}  // namespace kelv::platform
