#include "archive_builder.hpp"

#include <lz4.h>
#include <lz4hc.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <set>

namespace kelv::pack {

namespace fs = std::filesystem;

namespace {

constexpr uint32_t PRIME = 0x01000193;
constexpr uint32_t RESERVED_TAG = 0x4B50564F;  // "OVPK" in the file; the program does not read it
// Seeds tried per bucket before giving up. Buckets are small, so a few hundred usually do.
constexpr uint32_t MAX_SEED = 1u << 16;
// The hash keeps the low bit of the seed plus the low bits of the bytes, so with an even entry count
// the names of a bucket can only reach slots of one parity, and some sets (two names of equal byte
// parity in two entries) cannot be placed at all. Then empty entries that no name reaches are added.
constexpr uint32_t MAX_PADDING = 8;

// The program's name hash: multiply, then mix in each byte as a sign-extended 8-bit value.
uint32_t HashName(uint32_t h, const std::string& name) {
  for (unsigned char c : name) {
    const uint32_t b = c < 0x80 ? c : (c | 0xFFFFFF00u);
    h = h * PRIME ^ b;
  }
  return h;
}

struct Tables {
  std::vector<int32_t> g;  // per bucket: a seed > 0, or -(slot) - 1 for a bucket of one name
  std::vector<int32_t> v;  // per slot: the entry index
};

// Hash and displace over n slots (n >= number of names; entries past the names are padding):
// group the names by first hash, place the largest groups first, each with the first seed that
// sends all its names to distinct free slots; single names, then padding, take what is left.
bool PlaceNames(const std::vector<PackFile>& files, uint32_t n, Tables* tables) {
  std::vector<std::vector<uint32_t>> buckets(n);
  for (uint32_t i = 0; i < files.size(); ++i) buckets[HashName(PRIME, files[i].name) % n].push_back(i);

  std::vector<uint32_t> order(n);
  for (uint32_t b = 0; b < n; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return buckets[a].size() > buckets[b].size(); });

  tables->g.assign(n, 0);
  tables->v.assign(n, -1);
  std::vector<uint32_t> slots;
  for (uint32_t b : order) {
    const std::vector<uint32_t>& names = buckets[b];
    if (names.size() < 2) break;
    uint32_t seed = 1;
    for (; seed < MAX_SEED; ++seed) {
      slots.clear();
      for (uint32_t i : names) {
        const uint32_t slot = HashName(seed, files[i].name) % n;
        if (tables->v[slot] >= 0 || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
        slots.push_back(slot);
      }
      if (slots.size() == names.size()) break;
    }
    if (seed == MAX_SEED) return false;
    tables->g[b] = static_cast<int32_t>(seed);
    for (size_t k = 0; k < names.size(); ++k) tables->v[slots[k]] = static_cast<int32_t>(names[k]);
  }

  uint32_t freeSlot = 0;
  for (uint32_t b : order) {
    if (buckets[b].size() != 1) continue;
    while (tables->v[freeSlot] >= 0) ++freeSlot;
    tables->g[b] = -static_cast<int32_t>(freeSlot) - 1;
    tables->v[freeSlot] = static_cast<int32_t>(buckets[b][0]);
  }
  int32_t padding = static_cast<int32_t>(files.size());
  for (int32_t& entry : tables->v) {
    if (entry < 0) entry = padding++;
  }
  return true;
}

void PutInt(std::vector<char>* out, int64_t value) {
  const uint32_t u = static_cast<uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out->push_back(static_cast<char>((u >> shift) & 0xFF));
}

}  // namespace

bool CollectFiles(const std::string& dir, const std::string& skipPath, std::vector<PackFile>* files,
                  std::string* error) {
  files->clear();
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    *error = dir + ": not a readable directory";
    return false;
  }
  const fs::path root = fs::path(dir);
  const fs::path skip = skipPath.empty() ? fs::path() : fs::weakly_canonical(skipPath, ec);
  fs::recursive_directory_iterator it(root, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    if (!skip.empty() && fs::weakly_canonical(it->path(), ec) == skip) continue;
    PackFile file;
    file.name = it->path().lexically_relative(root).generic_string();
    std::ifstream in(it->path(), std::ios::binary);
    if (in) file.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.is_open() || in.bad()) {
      *error = it->path().string() + ": cannot read";
      return false;
    }
    files->push_back(std::move(file));
  }
  if (ec) {
    *error = dir + ": " + ec.message();
    return false;
  }
  std::sort(files->begin(), files->end(), [](const PackFile& a, const PackFile& b) { return a.name < b.name; });
  return true;
}

bool BuildArchive(const std::vector<PackFile>& files, int compressionLevel, std::vector<char>* archive,
                  std::string* error) {
  std::set<std::string> seen;
  for (const PackFile& file : files) {
    if (file.name.empty() || !seen.insert(file.name).second) {
      *error = "duplicate or empty name \"" + file.name + "\"";
      return false;
    }
    if (file.bytes.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) {
      *error = file.name + ": too large for one LZ4 block";
      return false;
    }
  }
  if (files.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max() / 20)) {
    *error = "too many files";
    return false;
  }

  Tables tables;
  std::vector<PackFile> padding;
  while (!PlaceNames(files, static_cast<uint32_t>(files.size() + padding.size()), &tables)) {
    if (padding.size() == MAX_PADDING) {
      *error = "no hash tables place these " + std::to_string(files.size()) + " names";
      return false;
    }
    padding.push_back(PackFile{});
  }

  std::vector<char> data;
  std::vector<char> state(static_cast<size_t>(LZ4_sizeofStateHC()));  // one compressor state for all files
  std::vector<int64_t> info;  // offset, compressed size, original size per entry
  for (size_t i = 0; i < files.size() + padding.size(); ++i) {
    const PackFile& file = i < files.size() ? files[i] : padding[i - files.size()];
    const int size = static_cast<int>(file.bytes.size());
    const size_t offset = data.size();
    data.resize(offset + static_cast<size_t>(LZ4_compressBound(size)));
    const char none = 0;  // LZ4 wants a real source pointer even for an empty file
    const char* source = size > 0 ? file.bytes.data() : &none;
    const int packed = LZ4_compress_HC_extStateHC(state.data(), source, data.data() + offset, size,
                                                  LZ4_compressBound(size), compressionLevel);
    if (packed <= 0) {
      *error = file.name + ": compression failed";
      return false;
    }
    data.resize(offset + static_cast<size_t>(packed));
    if (data.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
      *error = "archive data passes 2 GiB, beyond 32-bit offsets";
      return false;
    }
    info.insert(info.end(), {static_cast<int64_t>(offset), packed, size});
  }

  archive->clear();
  const size_t entries = files.size() + padding.size();
  archive->reserve(8 + 20 * entries + data.size());
  PutInt(archive, RESERVED_TAG);
  PutInt(archive, static_cast<int64_t>(entries));
  for (int32_t g : tables.g) PutInt(archive, g);
  for (int32_t v : tables.v) PutInt(archive, v);
  for (int64_t value : info) PutInt(archive, value);
  archive->insert(archive->end(), data.begin(), data.end());
  return true;
}

}  // namespace kelv::pack
