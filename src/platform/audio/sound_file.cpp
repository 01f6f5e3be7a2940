// Sound files through the decoder built into the program, on every system.

#include "platform/audio/sound_decoder.hpp"
#include "platform/audio/sound_file.hpp"

namespace kelv::platform {

struct SoundFile {
  SoundDecoder decoder;
};

void CloseSoundFile(SoundFile* file) { delete file; }

SoundFileHandle OpenSoundFile(const char* path, SoundFileInfo* info, std::string* problem) {
  SoundFileHandle file(new SoundFile);
  if (!file->decoder.Open(path, info, problem)) return nullptr;
  return file;
}

int64_t ReadSoundFile(SoundFile& file, float* out, int64_t frames) { return file.decoder.Read(out, frames); }

}  // namespace kelv::platform
