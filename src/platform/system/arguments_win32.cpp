#include "platform/system/arguments.hpp"

#include <fcntl.h>  // _O_BINARY
#include <io.h>     // _open_osfhandle, _dup2

#include <cstdio>
#include <cstdlib>

#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {
namespace {

// True when a standard handle leads somewhere: a console, a file, a pipe. A GUI program started
// from a console gets none (null), or one that is no longer valid.
bool LeadsSomewhere(HANDLE handle) {
  return handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

UINT g_consoleCodePage = 0;

void RestoreConsoleCodePage() { SetConsoleOutputCP(g_consoleCodePage); }

// The C runtime's stream and the process's standard handle both onto the console, so that what the
// program starts (ffmpeg) writes there too. A stream that had no handle at the start has no
// descriptor either (-2), and msvcrt's freopen (Wine's, at least) refuses such a stream; so the
// console gets the stream's usual descriptor, and the stream is given it back. In binary mode: the
// bytes reach the console as they are, and the console, set to UTF-8, shows them (in text mode a C
// runtime may first read them as its locale's code page); the console takes "\n" for a new line.
void ReopenOnConsole(FILE* stream, DWORD which) {
  const int number = which == STD_OUTPUT_HANDLE ? 1 : 2;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};  // ffmpeg writes there too
  HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               &inherited, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_BINARY);
  if (descriptor < 0) {
    CloseHandle(console);
    return;
  }
  if (descriptor != number) {
    const bool moved = _dup2(descriptor, number) == 0;
    _close(descriptor);
    if (!moved) return;
  }
  stream->_file = number;  // msvcrt's FILE, the C runtime mingw-w64 links (the UCRT's is closed to us)
  SetStdHandle(which, reinterpret_cast<HANDLE>(_get_osfhandle(number)));
}

// A GUI program is started without a console, and from a command prompt its standard output and
// error lead nowhere: printf writes into the void. It takes its parent's console when there is one
// (none when started from Explorer: then nothing changes, and a failed start shows a message box).
// A handle that leads somewhere already (output redirected to a file or a pipe, or a console the
// starter handed over) is kept. The console's code page becomes UTF-8 while the program runs, as
// its texts are, and goes back to what it was at the end: the console is the prompt's, not ours.
void UseParentConsole() {
  const bool output = LeadsSomewhere(GetStdHandle(STD_OUTPUT_HANDLE));
  const bool errors = LeadsSomewhere(GetStdHandle(STD_ERROR_HANDLE));
  if (output && errors) return;
  // ERROR_ACCESS_DENIED: attached to a console already, handles or not.
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
  if (!output) ReopenOnConsole(stdout, STD_OUTPUT_HANDLE);
  if (!errors) {
    ReopenOnConsole(stderr, STD_ERROR_HANDLE);
    std::setvbuf(stderr, nullptr, _IONBF, 0);  // a log line must not wait, as it would not before
  }
  g_consoleCodePage = GetConsoleOutputCP();
  if (g_consoleCodePage != 0 && g_consoleCodePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    std::atexit(RestoreConsoleCodePage);
  }
}

// CommandLineToArgvW lives in shell32, which the program does not link otherwise; it splits the
// command line by the same rules as the C runtime that made argv.
using SplitCommandLine = LPWSTR*(WINAPI*)(LPCWSTR, int*);

std::vector<std::string> WideArguments() {
  HMODULE shell = LoadLibraryW(L"shell32.dll");
  auto split = shell ? reinterpret_cast<SplitCommandLine>(
                           reinterpret_cast<void*>(GetProcAddress(shell, "CommandLineToArgvW")))
                     : nullptr;
  int count = 0;
  LPWSTR* wide = split ? split(GetCommandLineW(), &count) : nullptr;
  std::vector<std::string> arguments;
  for (int i = 0; wide && i < count; ++i) arguments.push_back(Utf8(wide[i]));
  if (wide) LocalFree(wide);
  return arguments;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  static bool consoleChecked = false;
  if (!consoleChecked) UseParentConsole();
  consoleChecked = true;
  std::vector<std::string> arguments = WideArguments();
  if (!arguments.empty()) return arguments;
  // Only if the system would not split its own command line: the ANSI arguments, as they came.
  for (int i = 0; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace kelv::platform
