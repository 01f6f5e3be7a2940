#pragma once
// Building "resources.dat": a minimal perfect hash over the names (hash and displace), one LZ4 HC
// block per file, and the layout the program reads. This is written apart from the program's own
// lookup on purpose: packing with one and reading with the other checks both.

#include <string>
#include <vector>

namespace kelv::pack {

struct PackFile {
  std::string name;  // archive name: bytes as they stand, "/" between folders
  std::vector<char> bytes;
};

// Every regular file under dir (symbolic links to files included), named by its path relative to
// dir with "/" separators, sorted by name bytes. skipPath (if it names a file under dir, such as the
// archive being written) is left out. False with *error when dir or a file cannot be read.
bool CollectFiles(const std::string& dir, const std::string& skipPath, std::vector<PackFile>* files,
                  std::string* error);

// The archive image of files: entry i is files[i], sometimes followed by a few empty entries that no
// name reaches (when the names cannot be hashed perfectly onto exactly their own count). Names must
// be distinct and non-empty. An empty list makes a valid archive of no entries. False with *error when the files cannot be
// packed (duplicate or empty name, sizes past 32-bit offsets).
bool BuildArchive(const std::vector<PackFile>& files, int compressionLevel, std::vector<char>* archive,
                  std::string* error);

}  // namespace kelv::pack
