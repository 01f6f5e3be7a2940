// Stands in for ffmpeg when the Windows version runs under Wine, which has no ffmpeg for Windows:
// reads what the capture pipes in to the end, then writes into the file its last argument names
// (the video, for a real ffmpeg) the arguments it was started with, one a line in UTF-8, and the
// number of bytes that came. A test so sees what a real ffmpeg would have been told, and whether
// the program could start it from wherever it lies.

#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 1;
  unsigned long long bytes = 0;
  char chunk[1 << 16];
  DWORD read = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), chunk, sizeof chunk, &read, nullptr) && read > 0) bytes += read;
  FILE* out = _wfopen(argv[argc - 1], L"wb");
  if (!out) return 1;
  for (int i = 1; i < argc; ++i) {
    char text[4096];
    const int length = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, text, sizeof text, nullptr, nullptr);
    std::fprintf(out, "%s\n", length > 0 ? text : "?");
  }
  std::fprintf(out, "bytes %llu\n", bytes);
  return std::fclose(out) == 0 ? 0 : 1;
}
