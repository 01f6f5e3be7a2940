#pragma once
// WAV and Ogg Vorbis read by code built into the program (stb_vorbis for Vorbis), so the program
// needs no sound-file library on any system and a soundtrack sounds the same on each. That covers
// the soundtrack the build makes and the files people usually put in its place.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/audio/sound_file.hpp"

struct stb_vorbis;

namespace kelv::platform {

class SoundDecoder {
 public:
  SoundDecoder() = default;
  SoundDecoder(const SoundDecoder&) = delete;
  SoundDecoder& operator=(const SoundDecoder&) = delete;
  ~SoundDecoder();

  // Opens path (a narrow string, in the system's code page on Windows) and reads its header into
  // info. False when it cannot be opened or is neither WAV with 8- to 32-bit integer or float
  // samples nor Ogg Vorbis; problem then says why, as OpenSoundFile does.
  bool Open(const char* path, SoundFileInfo* info, std::string* problem);

  // As ReadSoundFile: up to frames interleaved frames into out; 0 at the end or at damage.
  int64_t Read(float* out, int64_t frames);

 private:
  std::string ReadWaveHeader(SoundFileInfo* info);
  int64_t ReadWave(float* out, int64_t frames);

  FILE* _file = nullptr;  // a WAV file, positioned in its sample data
  stb_vorbis* _vorbis = nullptr;
  int32_t _channels = 0;
  // WAV only: how the samples are stored and how many bytes of them are left to read.
  uint16_t _format = 0;
  uint32_t _bytesPerSample = 0;
  uint64_t _dataLeft = 0;
  std::vector<uint8_t> _bytes;  // one read's raw frames
};

}  // namespace kelv::platform
