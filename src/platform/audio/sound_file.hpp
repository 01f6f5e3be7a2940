#pragma once
// Sound files read as interleaved float frames, for the soundtrack. Opening reads only the header,
// so a file that is not sound fails at once; the frames are read afterwards, on a worker. Every
// system decodes with the decoder built into the program (sound_decoder.hpp): WAV and Ogg Vorbis.

#include <cstdint>
#include <memory>
#include <string>

namespace kelv::platform {

// What a file's header says. The frame count is only a hint: a cut file holds fewer, a damaged one
// may claim anything.
struct SoundFileInfo {
  int32_t channels = 0;
  int32_t rate = 0;
  int64_t frames = 0;
};

struct SoundFile;  // an open file, as the decoder keeps it
void CloseSoundFile(SoundFile* file);
struct SoundFileCloser {
  void operator()(SoundFile* file) const { CloseSoundFile(file); }
};
using SoundFileHandle = std::unique_ptr<SoundFile, SoundFileCloser>;

// Opens path and reads its header into info. Null when the file cannot be opened or is not sound
// this decoder reads; problem then says why, in words that follow the file's name in a message.
SoundFileHandle OpenSoundFile(const char* path, SoundFileInfo* info, std::string* problem);

// Reads up to frames frames into out (room for frames * channels floats, full scale -1..1) and
// returns how many it read: 0 at the end, and at the first damage in the file.
int64_t ReadSoundFile(SoundFile& file, float* out, int64_t frames);

}  // namespace kelv::platform
