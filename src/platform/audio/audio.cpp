// The soundtrack's streams and their mixer, the same on every system; the output device and the
// file decoder underneath are the backend's (audio_device.hpp, sound_file.hpp).

#include "platform/audio/audio.hpp"

#include <algorithm>
#include <chrono>
#include <future>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/audio_device.hpp"
#include "platform/audio/sound_file.hpp"
#include "platform/system/debugger.hpp"

namespace kelv::platform {

namespace {

constexpr uint32_t MAX_STREAMS = 4;
// A soundtrack longer than this is cut: it keeps a corrupt header from asking for unbounded memory.
constexpr int64_t MAX_SECONDS = 15 * 60;
constexpr int64_t DECODE_CHUNK_FRAMES = 16384;

struct Stream {
  bool used = false;
  // The samples while they are still being decoded on a worker: taken by the first call that
  // needs them, so opening the soundtrack costs start-up only its header.
  std::future<std::vector<float>> decoding;
  // Playing until paused, also at the end of the samples: a seek back from the end then goes on
  // playing, as the demo clock does.
  bool playing = false;
  float volume = 1.0f;
  std::vector<float> samples;  // interleaved stereo at the output rate
  int64_t frames = 0;
  int64_t cursor = 0;  // next frame to play
  // Without a device the cursor follows the clock from the moment playing began.
  int64_t clockStartNs = 0;
  int64_t clockStartCursor = 0;
};

struct Output {
  bool open = false;
  bool device = false;  // without one the output is silent and keeps time on the clock
  uint32_t rate = 0;
  Stream streams[MAX_STREAMS];
};

Output g_output;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Holds the device lock so the mixer never sees a stream half changed.
class DeviceLock {
 public:
  DeviceLock() {
    if (g_output.device) LockAudioDevice();
  }
  ~DeviceLock() {
    if (g_output.device) UnlockAudioDevice();
  }
  DeviceLock(const DeviceLock&) = delete;
  DeviceLock& operator=(const DeviceLock&) = delete;
};

Stream* Find(HSTREAM handle) {
  if (!g_output.open || handle == 0 || handle > MAX_STREAMS) return nullptr;
  Stream& s = g_output.streams[handle - 1];
  if (!s.used) return nullptr;
  // Waits outside the device lock: the mixer never touches a stream that has not played yet.
  if (s.decoding.valid()) {
    std::vector<float> samples = s.decoding.get();
    DeviceLock lock;
    s.frames = int64_t(samples.size() / AUDIO_CHANNELS);
    s.samples = std::move(samples);
  }
  return &s;
}

// Without a device, brings the cursor up to the clock.
void FollowClock(Stream& s) {
  if (g_output.device || !s.playing) return;
  const int64_t now = NowNs();
  const int64_t elapsed = now - s.clockStartNs;
  const int64_t advanced = int64_t(double(elapsed) * g_output.rate / 1e9);
  s.cursor = std::min(s.frames, s.clockStartCursor + advanced);
}

void RestartClock(Stream& s) {
  s.clockStartNs = NowNs();
  s.clockStartCursor = s.cursor;
}

void Mix(float* out, int64_t frames) {
  std::fill(out, out + frames * AUDIO_CHANNELS, 0.0f);
  for (Stream& s : g_output.streams) {
    if (!s.used || !s.playing) continue;
    const int64_t n = std::min(frames, s.frames - s.cursor);
    const float* in = s.samples.data() + s.cursor * AUDIO_CHANNELS;
    for (int64_t i = 0; i < n * AUDIO_CHANNELS; ++i) out[i] += in[i] * s.volume;
    s.cursor += n;
  }
}

// An opened sound file and what its header says; the frames are read later, on a worker.
struct OpenedSound {
  SoundFileHandle file;
  SoundFileInfo info;
};

void Complain(const char* path, const std::string& problem) {
  DebugOutput((std::string("orvane: soundtrack ") + path + " " + problem + "\n").c_str());
}

// Opens a file and checks its header, so that a file that is not sound fails at once.
bool OpenSound(const char* path, OpenedSound* out) {
  OpenedSound sound;
  std::string problem;
  sound.file = OpenSoundFile(path, &sound.info, &problem);
  if (sound.file == nullptr) {
    Complain(path, problem);
    return false;
  }
  if (sound.info.channels <= 0 || sound.info.rate <= 0) problem = "has no channels or no sample rate";
  else if (sound.info.frames == 0) problem = "holds no sound";
  if (!problem.empty()) {
    Complain(path, problem);
    return false;
  }
  *out = std::move(sound);
  return true;
}

// Reads every frame as interleaved float, at most MAX_SECONDS of it, and closes the file. A file
// cut short gives what could be read of it.
std::vector<float> ReadFrames(OpenedSound sound) {
  const int32_t channels = sound.info.channels;
  const int64_t maxFrames = MAX_SECONDS * sound.info.rate;
  std::vector<float> samples;
  // The header's count is only a hint (a cut file holds fewer, a damaged one may claim anything); it
  // saves regrowing a large block, up to the size of the longest stereo soundtrack.
  const int64_t hint = std::min<int64_t>(sound.info.frames, MAX_SECONDS * 48000 * AUDIO_CHANNELS / channels);
  if (hint > 0) samples.reserve(size_t(hint) * channels);
  std::vector<float> chunk(size_t(DECODE_CHUNK_FRAMES) * channels);
  int64_t total = 0;
  for (;;) {
    const int64_t got = ReadSoundFile(*sound.file, chunk.data(), DECODE_CHUNK_FRAMES);
    if (got <= 0) break;
    const int64_t keep = std::min<int64_t>(got, maxFrames - total);
    samples.insert(samples.end(), chunk.begin(), chunk.begin() + keep * channels);
    total += keep;
    if (total >= maxFrames) break;
  }
  return samples;
}

// Any channel count to stereo (mono doubled, beyond two the first pair), any rate to the output
// rate by linear interpolation.
std::vector<float> ToOutputFormat(std::vector<float> in, int32_t channels, int32_t rate,
                                  uint32_t outRate) {
  if (uint32_t(channels) == AUDIO_CHANNELS && uint32_t(rate) == outRate) return in;  // already so
  const int64_t inFrames = int64_t(in.size()) / channels;
  auto sample = [&](int64_t frame, int32_t c) {
    return in[size_t(frame * channels + std::min(c, channels - 1))];
  };
  const int64_t outFrames =
      uint32_t(rate) == outRate
          ? inFrames
          : std::min(int64_t(double(inFrames) * outRate / rate), MAX_SECONDS * outRate);
  std::vector<float> out(size_t(outFrames) * AUDIO_CHANNELS);
  for (int64_t i = 0; i < outFrames; ++i) {
    for (int32_t c = 0; c < int32_t(AUDIO_CHANNELS); ++c) {
      float v;
      if (uint32_t(rate) == outRate) {
        v = sample(i, c);
      } else {
        const double pos = double(i) * rate / outRate;
        const int64_t i0 = std::min(int64_t(pos), inFrames - 1);
        const int64_t i1 = std::min(i0 + 1, inFrames - 1);
        const float t = float(pos - double(i0));
        v = sample(i0, c) * (1.0f - t) + sample(i1, c) * t;
      }
      out[size_t(i * AUDIO_CHANNELS + c)] = v;
    }
  }
  return out;
}

}  // namespace

bool BASS_Init(int32_t device, DWORD freq, DWORD, void*, void*) {
  if (g_output.open || freq == 0) return false;
  g_output = {};
  g_output.rate = freq;
  g_output.open = true;

  if (device == 0) return true;  // asked to play on the clock alone
  std::string problem;
  g_output.device = OpenAudioDevice(freq, Mix, &problem);
  if (!g_output.device) {
    DebugOutput(("audio: no output device (" + problem + "), playing silently on the clock\n").c_str());
  }
  return true;
}

bool BASS_Free() {
  if (!g_output.open) return false;
  if (g_output.device) CloseAudioDevice();  // waits for the mixer to leave
  g_output = {};
  return true;
}

bool BASS_Start() {
  if (!g_output.open) return false;
  if (g_output.device) StartAudioDevice();
  return true;
}

HSTREAM BASS_StreamCreateFile(bool mem, const void* file, QWORD offset, QWORD length, DWORD) {
  if (!g_output.open || mem || file == nullptr || offset != 0 || length != 0) return 0;
  uint32_t slot = 0;
  while (slot < MAX_STREAMS && g_output.streams[slot].used) ++slot;
  if (slot == MAX_STREAMS) return 0;

  OpenedSound sound;
  if (!OpenSound(static_cast<const char*>(file), &sound)) return 0;
  const uint32_t outRate = g_output.rate;
  const std::string path = static_cast<const char*>(file);
  auto decode = [sound = std::move(sound), outRate, path]() mutable -> std::vector<float> {
    const SoundFileInfo info = sound.info;
    try {
      return ToOutputFormat(ReadFrames(std::move(sound)), info.channels, info.rate, outRate);
    } catch (const std::bad_alloc&) {  // a header that claims more sound than memory holds
      Complain(path.c_str(), "is too large to decode; playing silence");
      return {};
    }
  };

  DeviceLock lock;
  Stream& s = g_output.streams[slot];
  s = Stream{};
  s.used = true;
  s.decoding = std::async(std::launch::async, std::move(decode));
  return slot + 1;
}

bool BASS_StreamFree(HSTREAM stream) {
  std::vector<float> released;
  {
    Stream* s = Find(stream);
    if (s == nullptr) return false;
    DeviceLock lock;
    released = std::move(s->samples);  // freed outside the lock
    *s = Stream{};
  }
  return true;
}

bool BASS_ChannelPlay(HSTREAM stream, bool restart) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr) return false;
  FollowClock(*s);
  if (restart) s->cursor = 0;
  s->playing = true;
  RestartClock(*s);
  return true;
}

bool BASS_ChannelPause(HSTREAM stream) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr) return false;
  FollowClock(*s);
  s->playing = false;
  return true;
}

bool BASS_ChannelIsPlaying(HSTREAM stream) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr) return false;
  FollowClock(*s);
  return s->playing && s->cursor < s->frames;
}

bool BASS_ChannelSetAttribute(HSTREAM stream, DWORD attrib, float value) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr || attrib != BASS_ATTRIB_VOL) return false;
  s->volume = std::clamp(value, 0.0f, 1.0f);
  return true;
}

QWORD BASS_ChannelSeconds2Bytes(HSTREAM stream, double seconds) {
  if (Find(stream) == nullptr) return BASS_POSITION_ERROR;
  if (!(seconds > 0.0)) return 0;
  const double frames = std::min(seconds * g_output.rate, double(MAX_SECONDS * g_output.rate));
  return QWORD(frames) * AUDIO_FRAME_BYTES;
}

double BASS_ChannelBytes2Seconds(HSTREAM stream, QWORD pos) {
  if (Find(stream) == nullptr) return -1.0;
  return double(pos / AUDIO_FRAME_BYTES) / g_output.rate;
}

bool BASS_ChannelSetPosition(HSTREAM stream, QWORD pos, DWORD mode) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr || mode != BASS_POS_BYTE || pos == BASS_POSITION_ERROR) return false;
  FollowClock(*s);
  s->cursor = int64_t(std::min<QWORD>(pos / AUDIO_FRAME_BYTES, QWORD(s->frames)));
  RestartClock(*s);
  return true;
}

QWORD BASS_ChannelGetPosition(HSTREAM stream, DWORD mode) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr || mode != BASS_POS_BYTE) return BASS_POSITION_ERROR;
  FollowClock(*s);
  return QWORD(s->cursor) * AUDIO_FRAME_BYTES;
}

QWORD BASS_ChannelGetLength(HSTREAM stream, DWORD mode) {
  Stream* s = Find(stream);
  DeviceLock lock;
  if (s == nullptr || mode != BASS_POS_BYTE) return BASS_POSITION_ERROR;
  return QWORD(s->frames) * AUDIO_FRAME_BYTES;
}

}  // namespace kelv::platform
