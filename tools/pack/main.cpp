// orvane-pack: builds and inspects resource archives.
//
//   orvane-pack create ARCHIVE DIR   pack every regular file under DIR, named by relative path
//   orvane-pack cat ARCHIVE NAME     write the entry NAME hashes to on standard output
//   orvane-pack info ARCHIVE         entry count, total original and compressed bytes
//   orvane-pack list ARCHIVE         the entries by index (the archive keeps no names)
//
// Archives are read with the program's own reader, so what this tool shows is what the demo sees.

#include <lz4hc.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/log.hpp"
#include "pack/archive_builder.hpp"
#include "platform/system/debugger.hpp"
#include "resources/resource_manager.hpp"

namespace {

using kelv::RESOURCE_MANAGER_STATIC;

const char* const USAGE =
    "usage: orvane-pack create ARCHIVE DIR\n"
    "       orvane-pack cat ARCHIVE NAME\n"
    "       orvane-pack info ARCHIVE\n"
    "       orvane-pack list ARCHIVE\n"
    "The archive finds entries by a perfect hash of their names and stores no names: 'cat' with a\n"
    "name that was never packed prints some other entry.\n";

int Fail(const std::string& message) {
  fprintf(stderr, "orvane-pack: %s\n", message.c_str());
  return 1;
}

int Create(const char* archivePath, const char* dir) {
  std::vector<kelv::pack::PackFile> files;
  std::string error;
  if (!kelv::pack::CollectFiles(dir, archivePath, &files, &error)) return Fail(error);
  std::vector<char> archive;
  if (!kelv::pack::BuildArchive(files, LZ4HC_CLEVEL_MAX, &archive, &error)) return Fail(error);

  FILE* f = fopen(archivePath, "wb");
  if (!f) return Fail(std::string(archivePath) + ": " + strerror(errno));
  const bool written = fwrite(archive.data(), 1, archive.size(), f) == archive.size();
  if (fclose(f) != 0 || !written) return Fail(std::string(archivePath) + ": write failed");
  if (files.empty()) fprintf(stderr, "orvane-pack: %s holds no files; wrote an archive of no entries\n", dir);
  return 0;
}

// Opens an archive through the program's reader; its failure report goes to standard error.
bool Open(const char* archivePath, RESOURCE_MANAGER_STATIC* archive) {
  FILE* f = fopen(archivePath, "rb");
  if (!f) {
    Fail(std::string(archivePath) + ": " + strerror(errno));
    return false;
  }
  const bool ok = archive->Read(f);
  fclose(f);
  if (!ok) Fail(std::string(archivePath) + ": not a valid resource archive");
  return ok;
}

int Cat(RESOURCE_MANAGER_STATIC& archive, const char* name) {
  std::vector<char> bytes;
  if (!archive.LoadFile(name, &bytes)) return Fail(std::string("cannot decode the entry for \"") + name + "\"");
  if (fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || fflush(stdout) != 0) {
    return Fail("write to standard output failed");
  }
  return 0;
}

int Info(const RESOURCE_MANAGER_STATIC& archive) {
  int64_t original = 0;
  int64_t compressed = 0;
  for (int32_t i = 0; i < archive.NumFiles(); ++i) {
    original += archive.FileInfo(i).originalSize;
    compressed += archive.FileInfo(i).compressedSize;
  }
  printf("entries: %d\noriginal bytes: %lld\ncompressed bytes: %lld\n", archive.NumFiles(),
         static_cast<long long>(original), static_cast<long long>(compressed));
  return 0;
}

int List(const RESOURCE_MANAGER_STATIC& archive) {
  fprintf(stderr, "orvane-pack: the archive stores no file names; listing entries by index\n");
  printf("index offset compressed original\n");
  for (int32_t i = 0; i < archive.NumFiles(); ++i) {
    const kelv::PackedFileInfo& info = archive.FileInfo(i);
    printf("%d %d %d %d\n", i, info.offset, info.compressedSize, info.originalSize);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  kelv::DebugOutputSink log;  // the reader's warnings and failure reports, on standard error
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "--help" || command == "-h") {
    fputs(USAGE, stdout);
    return 0;
  }
  if (command == "create" && argc == 4) return Create(argv[2], argv[3]);

  const bool reads = (command == "cat" && argc == 4) ||
                     ((command == "info" || command == "list") && argc == 3);
  if (!reads) {
    fputs(USAGE, stderr);
    return 2;
  }
  RESOURCE_MANAGER_STATIC archive(argv[2]);
  if (!Open(argv[2], &archive)) return 1;
  if (command == "cat") return Cat(archive, argv[3]);
  if (command == "info") return Info(archive);
  return List(archive);
}
