#pragma once
// The sound output under the soundtrack's mixer: the default device, playing interleaved stereo
// 32-bit float at a fixed rate, asks the mixer for each block from a thread of its own. There is
// one at a time; each system's backend supplies it (SDL2 audio on Linux, the wave mapper on
// Windows).

#include <cstdint>
#include <string>

namespace kelv::platform {

// Writes frames of interleaved stereo float to out. Runs on the device's thread with the device
// lock held.
using MixFunction = void (*)(float* out, int64_t frames);

// Opens the default output at rate Hz and starts it asking mix for sound. False when there is no
// output to be had, with the reason in problem; nothing is left open then.
bool OpenAudioDevice(uint32_t rate, MixFunction mix, std::string* problem);
// Stops the output, waiting for a mix under way to finish, and closes it.
void CloseAudioDevice();
// Makes sure the open output is running.
void StartAudioDevice();

// Between these two the mixer does not run, so the main thread can change what it reads.
void LockAudioDevice();
void UnlockAudioDevice();

}  // namespace kelv::platform
