// The sound output on SDL2 audio. SDL holds the device lock around each call of its callback, so
// the mixer runs under it as audio_device.hpp says.

#include <SDL2/SDL.h>

#include "platform/audio/audio.hpp"
#include "platform/audio/audio_device.hpp"

namespace kelv::platform {

namespace {

constexpr uint16_t DEVICE_BUFFER_FRAMES = 1024;

SDL_AudioDeviceID g_device = 0;
MixFunction g_mix = nullptr;

void Callback(void*, Uint8* bytes, int length) {
  g_mix(reinterpret_cast<float*>(bytes), length / int64_t(AUDIO_FRAME_BYTES));
}

}  // namespace

bool OpenAudioDevice(uint32_t rate, MixFunction mix, std::string* problem) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *problem = SDL_GetError();
    return false;
  }
  g_mix = mix;
  SDL_AudioSpec want = {};
  want.freq = int(rate);
  want.format = AUDIO_F32SYS;
  want.channels = AUDIO_CHANNELS;
  want.samples = DEVICE_BUFFER_FRAMES;
  want.callback = Callback;
  SDL_AudioSpec have = {};
  // No changes allowed: SDL converts to whatever the device really takes.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (g_device == 0) {
    *problem = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void CloseAudioDevice() {
  SDL_CloseAudioDevice(g_device);  // waits for the callback to return
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_device = 0;
}

void StartAudioDevice() { SDL_PauseAudioDevice(g_device, 0); }

void LockAudioDevice() { SDL_LockAudioDevice(g_device); }
void UnlockAudioDevice() { SDL_UnlockAudioDevice(g_device); }

}  // namespace kelv::platform
