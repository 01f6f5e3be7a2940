#pragma once
// The packed archive "resources.dat": every data file of the program, read whole into memory at
// start-up. The archive keeps no file names; a minimal perfect hash (two tables stored in the
// archive) turns a name into an entry index, and each entry is one LZ4 block.
//
//   std::vector<char> buf;
//   INIT_HARD(RESOURCE_MANAGER.LoadFile("app.gb", &buf));
//
// Layout (little-endian int32): reserved, numFiles, G[n], V[n], n x {offset, compressedSize,
// originalSize}, then the data section holding the blocks (offsets count from its first byte).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/object_handle.hpp"

namespace kelv::gpu {
struct ImageInfo;
}

namespace kelv {

// Multiplier of the name hash, and the seed of its first pass.
constexpr uint32_t NAME_HASH_PRIME = 0x01000193;

// One pass of the name hash: h <- (h * prime) ^ b over the bytes of name, each byte sign-extended
// from 8 bits (so 0xE9 is mixed in as 0xFFFFFFE9).
uint32_t NameHash(uint32_t seed, const char* name);

struct PackedFileInfo {
  int32_t offset;          // start of the block, from the first byte of the data section
  int32_t compressedSize;  // length of the block
  int32_t originalSize;    // length of the file once decoded
};
static_assert(sizeof(PackedFileInfo) == 12);

class RESOURCE_MANAGER_STATIC {
 public:
  explicit RESOURCE_MANAGER_STATIC(const char* filename);

  // Makes a new instance the global RESOURCE_MANAGER (replacing any earlier one) and loads the
  // archive file in its own start-up scope. The instance stays global when loading fails.
  static bool Create(const char* filename);

  // Reads the archive from an open stream, in its own start-up scope. Create uses it for the file;
  // tools and tests hand it streams over memory. Returns false, with the failures recorded, when the
  // archive is short, truncated or points outside itself.
  bool Read(FILE* f);

  // Decodes the entry that name hashes to into *buffer (resized to the entry's original size).
  // False, with a warning, when the block does not decode to exactly that size or lies outside the
  // archive. A name that was never packed cannot be told apart: it yields some other entry's bytes.
  bool LoadFile(const char* name, std::vector<char>* buffer) const;

  // Decodes the named picture as LoadFile does and makes a texture of it (with a full mip chain);
  // the empty handle when the bytes are not a readable image. info, when given, receives the
  // picture's size and format. The sRGB flag is accepted for the callers' sake: textures are
  // sampled as stored. The texture is made by the loader the graphics code installs.
  ObjectHandle LoadTexture(const char* name, bool srgb = false, gpu::ImageInfo* info = nullptr) const;

  // Entry index of a name, or -1 when the archive has no entries or its tables are damaged.
  int32_t index(const char* name) const;

  int32_t NumFiles() const { return static_cast<int32_t>(_fileInfo.size()); }
  const PackedFileInfo& FileInfo(int32_t i) const { return _fileInfo[i]; }
  const std::string& FileName() const { return _filename; }

 private:
  void ReadTables(FILE* f);
  bool ReserveData(size_t dataSize);
  bool EntriesInsideData() const;
  bool HashTablesInRange() const;

  std::vector<char> _fileBuffer;  // the whole data section
  std::vector<int32_t> _intermediateHash;
  std::vector<int32_t> _finalHash;
  std::vector<PackedFileInfo> _fileInfo;
  std::string _filename;
};

// Makes a texture of a picture's bytes, the empty handle when they are no picture. The archive sits
// below the graphics code, which installs its loader when it is made; with none, LoadTexture makes
// no texture.
using TextureLoader = ObjectHandle (*)(const void* data, size_t size, gpu::ImageInfo* info);
void SetTextureLoader(TextureLoader loader);

// The one instance; null until Create, deleted and cleared by App::Close.
extern RESOURCE_MANAGER_STATIC* g_ResourceManager;

}  // namespace kelv

#define RESOURCE_MANAGER (*::kelv::g_ResourceManager)
