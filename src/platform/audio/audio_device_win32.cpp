// The sound output on the wave mapper (winmm). It takes 32-bit float stereo at any rate and converts
// it for whatever the device really plays, as SDL does on Linux. A thread of ours keeps a few blocks
// queued: the device signals an event each time it hands one back, and the thread mixes the block
// again under the device lock and queues it at the end.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio.hpp"
#include "platform/audio/audio_device.hpp"
#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there
#include <mmreg.h>
#include <mmsystem.h>

namespace kelv::platform {

namespace {

// Four blocks of 1024 frames: about 93 ms queued at 44100 Hz, enough for the thread to be late now
// and then without a gap being heard.
constexpr int BLOCKS = 4;
constexpr int64_t BLOCK_FRAMES = 1024;

struct Device {
  HWAVEOUT wave = nullptr;
  HANDLE blockDone = nullptr;  // auto-reset; one signal may stand for several blocks
  CRITICAL_SECTION lock;
  MixFunction mix = nullptr;
  std::atomic<bool> stopping = false;
  std::thread feeder;
  WAVEHDR blocks[BLOCKS] = {};
  std::vector<float> samples;
};

Device g_device;

// In the system's language, which the ANSI code page may not hold: the wide call.
std::string WaveError(MMRESULT result) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorTextW(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR) {
    return "wave output error " + std::to_string(result);
  }
  return Utf8(text);
}

void Feed() {
  // A late block is heard as a gap; the rest of the program can wait.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  for (;;) {
    WaitForSingleObject(g_device.blockDone, INFINITE);
    if (g_device.stopping) return;
    for (WAVEHDR& block : g_device.blocks) {
      if ((block.dwFlags & WHDR_DONE) == 0) continue;  // still queued
      EnterCriticalSection(&g_device.lock);
      g_device.mix(reinterpret_cast<float*>(block.lpData), BLOCK_FRAMES);
      LeaveCriticalSection(&g_device.lock);
      waveOutWrite(g_device.wave, &block, sizeof block);
    }
  }
}

}  // namespace

bool OpenAudioDevice(uint32_t rate, MixFunction mix, std::string* problem) {
  if (waveOutGetNumDevs() == 0) {
    *problem = "no wave output device";
    return false;
  }
  WAVEFORMATEX format = {};
  format.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
  format.nChannels = AUDIO_CHANNELS;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = 32;
  format.nBlockAlign = AUDIO_FRAME_BYTES;
  format.nAvgBytesPerSec = rate * AUDIO_FRAME_BYTES;
  g_device.blockDone = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  const MMRESULT opened =
      waveOutOpen(&g_device.wave, WAVE_MAPPER, &format, DWORD_PTR(g_device.blockDone), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    *problem = WaveError(opened);
    CloseHandle(g_device.blockDone);
    g_device.blockDone = nullptr;
    g_device.wave = nullptr;
    return false;
  }
  InitializeCriticalSection(&g_device.lock);
  g_device.mix = mix;
  g_device.stopping = false;
  g_device.samples.assign(BLOCKS * BLOCK_FRAMES * AUDIO_CHANNELS, 0.0f);
  for (int i = 0; i < BLOCKS; ++i) {
    WAVEHDR& block = g_device.blocks[i];
    block = {};
    block.lpData = reinterpret_cast<LPSTR>(g_device.samples.data() + i * BLOCK_FRAMES * AUDIO_CHANNELS);
    block.dwBufferLength = DWORD(BLOCK_FRAMES * AUDIO_FRAME_BYTES);
    waveOutPrepareHeader(g_device.wave, &block, sizeof block);
    block.dwFlags |= WHDR_DONE;  // a block not queued yet is one to fill, like one handed back
  }
  g_device.feeder = std::thread(Feed);
  SetEvent(g_device.blockDone);
  return true;
}

void CloseAudioDevice() {
  g_device.stopping = true;
  SetEvent(g_device.blockDone);
  g_device.feeder.join();
  waveOutReset(g_device.wave);  // hands every queued block back
  for (WAVEHDR& block : g_device.blocks) waveOutUnprepareHeader(g_device.wave, &block, sizeof block);
  waveOutClose(g_device.wave);
  CloseHandle(g_device.blockDone);
  DeleteCriticalSection(&g_device.lock);
  g_device.wave = nullptr;
  g_device.blockDone = nullptr;
  g_device.samples = {};
}

void StartAudioDevice() { waveOutRestart(g_device.wave); }

void LockAudioDevice() { EnterCriticalSection(&g_device.lock); }
void UnlockAudioDevice() { LeaveCriticalSection(&g_device.lock); }

}  // namespace kelv::platform
