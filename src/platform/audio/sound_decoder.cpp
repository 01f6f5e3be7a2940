#include "platform/audio/sound_decoder.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/system/utf8_path.hpp"

#define STB_VORBIS_HEADER_ONLY
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>

namespace kelv::platform {

namespace {

constexpr uint16_t WAVE_PCM = 1;
constexpr uint16_t WAVE_FLOAT = 3;
constexpr uint16_t WAVE_EXTENSIBLE = 0xfffe;  // the real format is in its sub-format's first bytes
constexpr uint32_t MAX_CHANNELS = 64;

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

bool ReadExactly(FILE* file, void* out, size_t size) { return std::fread(out, 1, size, file) == size; }

// One stored sample to float at full scale -1..1, with the scales libsndfile uses, so a file sounds
// the same on every system.
float SampleValue(const uint8_t* p, uint16_t format, uint32_t bytes) {
  if (format == WAVE_FLOAT && bytes == 4) {
    const uint32_t bits = U32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  if (format == WAVE_FLOAT) {
    const uint64_t bits = U32(p) | uint64_t(U32(p + 4)) << 32;
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return float(v);
  }
  if (bytes == 1) return float(int32_t(p[0]) - 128) / 128.0f;  // 8-bit WAV is unsigned
  // Wider integers: the sample's bytes at the top of 32 bits, so one scale serves every width.
  uint32_t bits = 0;
  for (uint32_t b = 0; b < bytes; ++b) bits |= uint32_t(p[b]) << (8 * (4 - bytes + b));
  return float(double(int32_t(bits)) / 2147483648.0);
}

}  // namespace

SoundDecoder::~SoundDecoder() {
  if (_vorbis != nullptr) stb_vorbis_close(_vorbis);  // closes its file too
  if (_file != nullptr) std::fclose(_file);
}

bool SoundDecoder::Open(const char* path, SoundFileInfo* info, std::string* problem) {
  *info = SoundFileInfo{};
  FILE* file = OpenFile(path, "rb");
  if (file == nullptr) {
    *problem = std::string("cannot be opened: ") + std::strerror(errno);
    return false;
  }
  char magic[4] = {};
  const bool haveMagic = ReadExactly(file, magic, sizeof magic);
  std::fseek(file, 0, SEEK_SET);
  if (haveMagic && std::memcmp(magic, "RIFF", 4) == 0) {
    _file = file;
    *problem = ReadWaveHeader(info);
    if (problem->empty()) return true;
    std::fclose(_file);
    _file = nullptr;
    *info = SoundFileInfo{};
    return false;
  }
  if (haveMagic && std::memcmp(magic, "OggS", 4) == 0) {
    int error = 0;
    _vorbis = stb_vorbis_open_file(file, 1, &error, nullptr);  // owns the file, failing or not
    if (_vorbis == nullptr) {
      *problem = "is Ogg but no Vorbis that can be decoded (stb_vorbis error " + std::to_string(error) + ")";
      return false;
    }
    const stb_vorbis_info vorbis = stb_vorbis_get_info(_vorbis);
    _channels = vorbis.channels;
    info->channels = vorbis.channels;
    info->rate = int32_t(std::min<unsigned>(vorbis.sample_rate, INT_MAX));
    info->frames = stb_vorbis_stream_length_in_samples(_vorbis);  // from the last page
    return true;
  }
  std::fclose(file);
  *problem = "is neither WAV nor Ogg Vorbis";
  return false;
}

// Walks the chunks up to the sample data, taking the format from "fmt " on the way. An empty result
// means the file is left at the first sample.
std::string SoundDecoder::ReadWaveHeader(SoundFileInfo* info) {
  uint8_t riff[12];
  if (!ReadExactly(_file, riff, sizeof riff) || std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return "is a RIFF file but not WAV";
  }
  uint32_t blockAlign = 0;
  for (;;) {
    uint8_t chunk[8];
    if (!ReadExactly(_file, chunk, sizeof chunk)) return blockAlign == 0 ? "has no format" : "has no samples";
    const uint32_t size = U32(chunk + 4);
    uint32_t consumed = 0;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      // The plain 16-byte format, and for the extensible one its sub-format's tag at offset 24.
      uint8_t fmt[26] = {};
      consumed = std::min<uint32_t>(size, sizeof fmt);
      if (size < 16 || !ReadExactly(_file, fmt, consumed)) return "has a damaged format";
      _format = U16(fmt);
      if (_format == WAVE_EXTENSIBLE && size >= 26) _format = U16(fmt + 24);
      const uint32_t channels = U16(fmt + 2);
      const uint32_t rate = U32(fmt + 4);
      const uint32_t bits = U16(fmt + 14);
      _bytesPerSample = bits / 8;
      const bool integer = _format == WAVE_PCM && bits % 8 == 0 && bits >= 8 && bits <= 32;
      const bool real = _format == WAVE_FLOAT && (bits == 32 || bits == 64);
      if (!integer && !real) return "is WAV with samples other than 8- to 32-bit integers or float";
      if (channels == 0 || channels > MAX_CHANNELS || rate == 0 || rate > INT_MAX ||
          U16(fmt + 12) != channels * _bytesPerSample) {
        return "has a damaged format";
      }
      blockAlign = channels * _bytesPerSample;
      _channels = int32_t(channels);
      info->channels = int32_t(channels);
      info->rate = int32_t(rate);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (blockAlign == 0) return "has its samples before their format";
      _dataLeft = size;
      info->frames = size / blockAlign;
      return "";
    }
    // Skips the rest of the chunk and the pad byte that keeps chunks at even offsets.
    const uint64_t skip = uint64_t(size - consumed) + (size & 1);
    if (skip > LONG_MAX || std::fseek(_file, long(skip), SEEK_CUR) != 0) return "has a damaged chunk";
  }
}

int64_t SoundDecoder::ReadWave(float* out, int64_t frames) {
  const uint64_t frameBytes = uint64_t(_channels) * _bytesPerSample;
  const uint64_t want = std::min<uint64_t>(uint64_t(frames), _dataLeft / frameBytes) * frameBytes;
  _bytes.resize(size_t(want));
  const size_t got = std::fread(_bytes.data(), 1, _bytes.size(), _file) / frameBytes;
  _dataLeft -= got * frameBytes;
  const uint8_t* p = _bytes.data();
  for (size_t i = 0; i < got * size_t(_channels); ++i, p += _bytesPerSample) {
    out[i] = SampleValue(p, _format, _bytesPerSample);
  }
  return int64_t(got);
}

int64_t SoundDecoder::Read(float* out, int64_t frames) {
  if (frames <= 0) return 0;
  if (_file != nullptr) return ReadWave(out, frames);
  if (_vorbis == nullptr) return 0;
  // stb_vorbis takes the room as an int count of floats.
  const int64_t most = std::min<int64_t>(frames, INT_MAX / _channels);
  return stb_vorbis_get_samples_float_interleaved(_vorbis, _channels, out, int(most * _channels));
}

}  // namespace kelv::platform
