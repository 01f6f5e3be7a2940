#include "resources/resource_manager.hpp"

#include <cerrno>
#include <cstring>
#include <new>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/utf8_path.hpp"
#include "resources/lz4_block.hpp"

namespace kelv {

RESOURCE_MANAGER_STATIC* g_ResourceManager = nullptr;

namespace {

// A checked read step: when it fails, its own text goes to the open start-up scope. Evaluates to
// the step's result so the reader can stop where later steps depend on it.
#define ARCHIVE_STEP(expr) ((expr) || (::kelv::RecordFailure(__FILE__, __LINE__, #expr), false))

struct ArchiveHeader {
  int32_t reserved;
  uint32_t numFiles;  // stored signed; read unsigned so a negative count is simply too large
};

constexpr int64_t LZ4_MAX_EXPANSION = 255;
// Offsets and sizes are 32-bit, so no sound archive is longer; a longer file is not read into
// memory at all.
constexpr int64_t MAX_ARCHIVE_BYTES = INT32_MAX;
constexpr int64_t TABLE_BYTES_PER_FILE = 2 * sizeof(int32_t) + sizeof(PackedFileInfo);

// Length of the stream in bytes, or -1 when it cannot be measured. The position is kept.
int64_t FileLength(FILE* f) {
  const long here = ftell(f);
  if (here < 0 || fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = ftell(f);
  if (fseek(f, here, SEEK_SET) != 0) return -1;
  return end;
}

// A count is only believed when the file is long enough to hold its tables, so a damaged header
// never sizes an allocation beyond the file itself.
bool CountFitsFile(uint32_t numFiles, int64_t fileSize) {
  return static_cast<int64_t>(sizeof(ArchiveHeader)) + TABLE_BYTES_PER_FILE * numFiles <= fileSize;
}

// An entry is sound when its block lies inside the data section and its original size is one the
// block could decode to (LZ4 makes at most 255 bytes of each input byte), so a damaged size never
// sizes an allocation far beyond the archive.
bool EntryFits(const PackedFileInfo& info, size_t dataSize) {
  if (info.offset < 0 || info.compressedSize < 0 || info.originalSize < 0) return false;
  return static_cast<uint64_t>(info.offset) + static_cast<uint64_t>(info.compressedSize) <= dataSize &&
         static_cast<int64_t>(info.originalSize) <= LZ4_MAX_EXPANSION * info.compressedSize;
}

}  // namespace

uint32_t NameHash(uint32_t seed, const char* name) {
  uint32_t h = seed;
  for (const char* p = name; *p != 0; ++p) {
    h = (h * NAME_HASH_PRIME) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*p)));
  }
  return h;
}

RESOURCE_MANAGER_STATIC::RESOURCE_MANAGER_STATIC(const char* filename) : _filename(filename) {}

bool RESOURCE_MANAGER_STATIC::Create(const char* filename) {
  delete g_ResourceManager;
  g_ResourceManager = new RESOURCE_MANAGER_STATIC(filename);

  EnterScope();
  FILE* f = platform::OpenFile(filename, "rb");
  if (!f) LOG_WARN_NP << "orvane: " << filename << " cannot be opened: " << std::strerror(errno);
  INIT_HARD(f);
  g_ResourceManager->ReadTables(f);
  fclose(f);
  return LeaveScope();
}

bool RESOURCE_MANAGER_STATIC::Read(FILE* f) {
  EnterScope();
  INIT_HARD(f);
  ReadTables(f);
  return LeaveScope();
}

// Reads the header, the three tables and the data section with one read each, then checks that
// every table entry points inside the archive. Failures are recorded in the caller's scope.
void RESOURCE_MANAGER_STATIC::ReadTables(FILE* f) {
  _fileBuffer.clear();
  _intermediateHash.clear();
  _finalHash.clear();
  _fileInfo.clear();

  if (platform::IsDirectory(f)) {
    LOG_WARN_NP << "orvane: " << _filename << " is a directory, not an archive";
  }
  const int64_t fileSize = FileLength(f);
  if (!ARCHIVE_STEP(fileSize <= MAX_ARCHIVE_BYTES)) {
    LOG_WARN_NP << "orvane: " << _filename << " is " << fileSize << " bytes, larger than any archive can be (2 GiB)";
    return;
  }
  ArchiveHeader header = {};
  if (!ARCHIVE_STEP(fread(&header, sizeof(header), 1, f) == 1)) {
    LOG_WARN_NP << "orvane: " << _filename << " cannot be read: "
                << (ferror(f) ? std::strerror(errno) : "too short for an archive header");
    return;
  }
  if (!ARCHIVE_STEP(CountFitsFile(header.numFiles, fileSize))) {
    LOG_WARN_NP << "orvane: " << _filename << " is damaged: " << header.numFiles << " entries do not fit in "
                << fileSize << " bytes";
    return;
  }

  // The count fits the file, so these reads come short only on an I/O error; each is then
  // recorded and the rest still run into storage of the right size.
  _intermediateHash.resize(header.numFiles);
  _finalHash.resize(header.numFiles);
  _fileInfo.resize(header.numFiles);
  if (header.numFiles > 0) {
    ARCHIVE_STEP(fread(&_intermediateHash[0], sizeof(int), header.numFiles, f) == header.numFiles);
    ARCHIVE_STEP(fread(&_finalHash[0], sizeof(int), header.numFiles, f) == header.numFiles);
    ARCHIVE_STEP(fread(&_fileInfo[0], sizeof(PackedFileInfo), header.numFiles, f) == header.numFiles);
  }

  const long position = ftell(f);
  const size_t dataSize = position >= 0 && position <= fileSize ? static_cast<size_t>(fileSize - position) : 0;
  if (!ARCHIVE_STEP(ReserveData(dataSize))) {
    LOG_WARN_NP << "orvane: " << _filename << " does not fit in memory (" << dataSize << " bytes)";
    return;
  }
  if (dataSize > 0 && !ARCHIVE_STEP(fread(&_fileBuffer[0], 1, dataSize, f) == dataSize)) {
    LOG_WARN_NP << "orvane: " << _filename << " cannot be read: " << std::strerror(errno);
  }

  if (!ARCHIVE_STEP(EntriesInsideData())) {
    LOG_WARN_NP << "orvane: " << _filename << " is damaged: an entry lies outside its data (a cut or overwritten file?)";
  }
  if (!ARCHIVE_STEP(HashTablesInRange())) {
    LOG_WARN_NP << "orvane: " << _filename << " is damaged: its name tables point outside the archive";
  }
}

// The data section is held in memory whole; a machine that cannot hold it gets a failed start-up
// instead of an aborted process.
bool RESOURCE_MANAGER_STATIC::ReserveData(size_t dataSize) {
  try {
    _fileBuffer.resize(dataSize);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool RESOURCE_MANAGER_STATIC::EntriesInsideData() const {
  for (const PackedFileInfo& info : _fileInfo) {
    if (!EntryFits(info, _fileBuffer.size())) return false;
  }
  return true;
}

bool RESOURCE_MANAGER_STATIC::HashTablesInRange() const {
  const int64_t n = static_cast<int64_t>(_finalHash.size());
  for (int32_t d : _intermediateHash) {
    if (d < 0 && -static_cast<int64_t>(d) - 1 >= n) return false;
  }
  for (int32_t v : _finalHash) {
    if (v < 0 || v >= n) return false;
  }
  return true;
}

int32_t RESOURCE_MANAGER_STATIC::index(const char* name) const {
  const uint32_t n = static_cast<uint32_t>(_intermediateHash.size());
  if (n == 0 || _finalHash.size() != n) return -1;

  const int32_t d = _intermediateHash[NameHash(NAME_HASH_PRIME, name) % n];
  uint32_t slot;
  if (d < 0) {
    // A bucket of one name stores its slot directly, and the second pass is skipped.
    const int64_t direct = -static_cast<int64_t>(d) - 1;
    if (direct >= n) return -1;
    slot = static_cast<uint32_t>(direct);
  } else {
    const uint32_t seed = d == 0 ? NAME_HASH_PRIME : static_cast<uint32_t>(d);
    slot = NameHash(seed, name) % n;
  }
  const int32_t entry = _finalHash[slot];
  return entry >= 0 && static_cast<size_t>(entry) < _fileInfo.size() ? entry : -1;
}

bool RESOURCE_MANAGER_STATIC::LoadFile(const char* name, std::vector<char>* buffer) const {
  const int32_t i = index(name);
  if (i < 0) {
    LOG_WARN << "no entry for \"" << name << "\" in " << _filename;
    return false;
  }
  const PackedFileInfo& info = _fileInfo[i];
  if (!EntryFits(info, _fileBuffer.size())) {
    LOG_WARN << "entry " << i << " for \"" << name << "\" lies outside the data of " << _filename;
    return false;
  }

  buffer->resize(static_cast<size_t>(info.originalSize));
  const int decoded = DecodeLz4Block(_fileBuffer.data() + info.offset, info.compressedSize, buffer->data(),
                                     info.originalSize);
  if (decoded != info.originalSize) {
    LOG_WARN << "entry " << i << " for \"" << name << "\" in " << _filename << " is corrupt";
    return false;
  }
  return true;
}

namespace {
TextureLoader g_textureLoader = nullptr;
}  // namespace

void SetTextureLoader(TextureLoader loader) { g_textureLoader = loader; }

ObjectHandle RESOURCE_MANAGER_STATIC::LoadTexture(const char* name, bool, gpu::ImageInfo* info) const {
  std::vector<char> buf;
  LoadFile(name, &buf);  // whatever decoded goes on; the image loader judges it
  if (!g_textureLoader) return {};
  const ObjectHandle texture = g_textureLoader(buf.data(), buf.size(), info);
  if (!texture) {
    LOG_WARN_NP << "orvane: texture " << name << " in " << _filename << " is not a readable picture";
  }
  return texture;
}

}  // namespace kelv
