#pragma once
// Tells which files in a few folders were written, for live tuning. Nothing is watched until Open.
//
//   FileWatch watch;
//   watch.Open({"/src/data/blackboard", "/src/data/shaders"});
//   for (const std::string& path : watch.TakeChanged()) ...;   // once a frame; never blocks
//
// The folders are watched, not the files: editors that save by writing a new file and renaming it
// over the old one replace the file (a new inode), which a watch on the old file would miss. A file
// counts as written when it is closed after writing or renamed into the folder; the paths come back
// as folder + "/" + name, each at most once per call, and only files are reported, never folders.
//
// Two ways to notice, chosen at Open: the kernel's notification queue (inotify), read without
// blocking, or a poll that compares each file's modification time, size and inode with the last
// look. The queue costs one system call a frame whatever the folder sizes, the poll one stat per
// file (bench/file_watch.cpp measures both); the poll is what remains when the queue cannot be had.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelv::platform {

class FileWatch {
 public:
  enum class Method { Notify, Poll };

  FileWatch() = default;
  ~FileWatch();
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // Starts watching the folders. With Notify, falls back to Poll when the kernel refuses a watch.
  // False when a folder does not exist or cannot be read.
  bool Open(const std::vector<std::string>& folders, Method method = Method::Notify);
  Method UsedMethod() const { return _method; }

  // Paths of the files written since the last call, in no particular order.
  std::vector<std::string> TakeChanged();

 private:
  struct Stamp {
    int64_t modified = 0;  // nanoseconds
    int64_t size = 0;
    uint64_t inode = 0;
    bool operator==(const Stamp&) const = default;
  };
  bool OpenNotify();
  void ReadNotify(std::vector<std::string>& changed);
  bool Scan(const std::string& folder, std::map<std::string, Stamp>& stamps) const;

  std::vector<std::string> _folders;
  Method _method = Method::Notify;
  int _notifyFd = -1;
  std::map<int, std::string> _folderOfWatch;     // inotify watch descriptor -> folder
  std::map<std::string, Stamp> _stamps;          // Poll: what each file looked like last time
};

}  // namespace kelv::platform
