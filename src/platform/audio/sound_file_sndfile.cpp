// Sound files through libsndfile: every format it reads (WAV, FLAC, Ogg Vorbis, ...).

#include <sndfile.h>

#include "platform/audio/sound_file.hpp"

namespace kelv::platform {

struct SoundFile {
  SNDFILE* file = nullptr;
};

void CloseSoundFile(SoundFile* file) {
  // Needs a real pointer; the handle's unique_ptr never runs its closer on null.
  sf_close(file->file);
  delete file;
}

SoundFileHandle OpenSoundFile(const char* path, SoundFileInfo* info, std::string* problem) {
  // libsndfile wants the format field zero when it opens a self-describing file for reading, hence
  // the cleared header.
  SF_INFO header = {};
  SNDFILE* file = sf_open(path, SFM_READ, &header);
  if (file == nullptr) {
    *problem = std::string("cannot be opened: ") + sf_strerror(nullptr);
    return nullptr;
  }
  info->channels = header.channels;
  info->rate = header.samplerate;
  info->frames = header.frames;
  return SoundFileHandle(new SoundFile{file});
}

int64_t ReadSoundFile(SoundFile& file, float* out, int64_t frames) {
  // The readf call counts whole frames, so the result needs no division by the channels.
  const sf_count_t got = sf_readf_float(file.file, out, frames);
  return got > 0 ? got : 0;
}

}  // namespace kelv::platform
