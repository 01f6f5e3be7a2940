#pragma once
// Soundtrack output: one default output at a fixed rate and file streams decoded whole into memory,
// so seeking is exact to the sample. The decoding runs on a worker from the moment a stream is
// opened; the first call that needs the samples waits for them. The calls keep the shape and
// numeric codes the demo engine was written against (BASS-style names). Underneath are SDL2 audio
// on Linux and the wave mapper (winmm) on Windows, and on both a built-in decoder of WAV and Ogg
// Vorbis (stb_vorbis).
//
// Streams are played as stereo 32-bit float at the output rate; a file of another rate is
// resampled linearly when it is opened. Byte positions count bytes of that decoded stream.
//
// Without an audio device the output still runs: streams play silently and their positions
// follow the monotonic clock, so everything that keeps time with the music goes on working.
//
// Main thread only; the mixing runs on the output device's thread under the device lock.

#include <cstdint>

namespace kelv::platform {

using DWORD = uint32_t;
using QWORD = uint64_t;
using HSTREAM = uint32_t;  // 0 is no stream

constexpr DWORD BASS_STREAM_PRESCAN = 0x20000;  // exact seeking; decoding whole always gives it
constexpr DWORD BASS_ATTRIB_VOL = 2;
constexpr DWORD BASS_POS_BYTE = 0;
constexpr QWORD BASS_POSITION_ERROR = ~QWORD(0);

constexpr uint32_t AUDIO_CHANNELS = 2;
constexpr uint32_t AUDIO_FRAME_BYTES = AUDIO_CHANNELS * sizeof(float);

// Opens the output at freq Hz: device -1 is the default device, 0 no device at all (the streams play
// silently on the clock). Fails only when already open or when freq is 0; a default device that is
// missing gives the same silent output, with a line in the debugger output.
bool BASS_Init(int32_t device, DWORD freq, DWORD flags, void* window, void* clsid);
// Frees every stream and closes the output. False when it was not open.
bool BASS_Free();
// Makes sure the output is running.
bool BASS_Start();

// Opens a file (WAV or Ogg Vorbis) and starts decoding it whole. Only files on disk (mem false)
// are supported; offset and length must be 0.
// Returns 0 when the output is not open or the file's header is not that of sound; a file cut short
// plays what could be decoded of it.
HSTREAM BASS_StreamCreateFile(bool mem, const void* file, QWORD offset, QWORD length, DWORD flags);
bool BASS_StreamFree(HSTREAM stream);

// Plays from the current position (or from the start when restart is set).
bool BASS_ChannelPlay(HSTREAM stream, bool restart);
// Stops where it is; a later play resumes there.
bool BASS_ChannelPause(HSTREAM stream);
bool BASS_ChannelIsPlaying(HSTREAM stream);
// Only BASS_ATTRIB_VOL (0 silent, 1 as decoded).
bool BASS_ChannelSetAttribute(HSTREAM stream, DWORD attrib, float value);

// Seconds to a byte position: whole frames, truncated; negative seconds give 0.
QWORD BASS_ChannelSeconds2Bytes(HSTREAM stream, double seconds);
double BASS_ChannelBytes2Seconds(HSTREAM stream, QWORD pos);
// Positions past the end are clamped to the end (the stream then has nothing more to play).
bool BASS_ChannelSetPosition(HSTREAM stream, QWORD pos, DWORD mode);
QWORD BASS_ChannelGetPosition(HSTREAM stream, DWORD mode);
// Length of the decoded stream in bytes.
QWORD BASS_ChannelGetLength(HSTREAM stream, DWORD mode);

}  // namespace kelv::platform
