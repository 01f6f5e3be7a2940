#pragma once
// A program started without a shell that reads what we write on its standard input: ffmpeg taking
// a capture's raw frames as they are rendered.
//
//   ProgramPipe ffmpeg;
//   if (!ffmpeg.Start({"ffmpeg", "-f", "rawvideo", ..., "-i", "pipe:0", "out.mp4"}, error)) ...
//   ffmpeg.Write(pixels.data(), pixels.size());
//   const int status = ffmpeg.Close();  // 0: the program succeeded

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kelv::platform {

// True when a program of that name can be started from the PATH (name.exe on Windows).
bool ProgramOnPath(const std::string& name);

class ProgramPipe {
 public:
  ProgramPipe() = default;
  ~ProgramPipe();  // Close()
  ProgramPipe(const ProgramPipe&) = delete;
  ProgramPipe& operator=(const ProgramPipe&) = delete;

  // Starts args[0], looked up in PATH, with exactly these arguments. False, with the reason in
  // error, when it cannot be started (not installed, not executable).
  bool Start(const std::vector<std::string>& args, std::string& error);
  // All of the bytes or false: the program has stopped reading (it exited) or was never started.
  bool Write(const void* data, size_t size);
  // Ends the program's input and waits for it to exit: its exit status, -1 when a signal ended it
  // or it never started. Later calls return the same status.
  int Close();

 private:
  // Our end of the pipe and the program: a descriptor and a pid on Linux, handles on Windows.
  intptr_t _input = -1;
  intptr_t _process = -1;
  int _status = -1;
};

}  // namespace kelv::platform
