#include <string>

#include "platform/system/program_pipe.hpp"
#include "platform/system/wide_text.hpp"

#include "platform/system/win32.hpp"  // last: see there

namespace kelv::platform {
namespace {

// One argument as the C runtime's parser of the started program reads it back: quoted when it
// holds spaces or quotes, backslashes doubled only where they come before a quote.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

HANDLE AsHandle(intptr_t value) { return reinterpret_cast<HANDLE>(value); }

}  // namespace

ProgramPipe::~ProgramPipe() { Close(); }

bool ProgramPipe::Start(const std::vector<std::string>& args, std::string& error) {
  if (args.empty()) {
    error = "no program to start";
    return false;
  }
  // The program inherits the reading end only: with our end open in it, it would never see the
  // end of its input.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherited, 0) || !SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0)) {
    error = "cannot make a pipe (Win32 error " + std::to_string(GetLastError()) + ")";
    if (read) CloseHandle(read);
    if (write) CloseHandle(write);
    return false;
  }
  std::string commandLine;
  for (const std::string& argument : args) {
    if (!commandLine.empty()) commandLine += ' ';
    commandLine += Quoted(argument);
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  // No shell: the program is looked up in PATH by CreateProcess itself, the arguments stay arguments.
  // CREATE_NEW_PROCESS_GROUP keeps Ctrl+C with the capture, which then ends the input itself. The
  // wide call: the arguments (the video's and the soundtrack's paths) may hold any letter.
  std::wstring wideCommandLine = Utf16(commandLine);
  const BOOL started = CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                                      &process);
  CloseHandle(read);
  if (!started) {
    CloseHandle(write);
    error = "cannot start " + args[0] + " (Win32 error " + std::to_string(GetLastError()) + ")";
    return false;
  }
  CloseHandle(process.hThread);
  _input = reinterpret_cast<intptr_t>(write);
  _process = reinterpret_cast<intptr_t>(process.hProcess);
  return true;
}

bool ProgramPipe::Write(const void* data, size_t size) {
  if (_input < 0) return false;
  const char* bytes = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    const DWORD chunk = size > 1u << 30 ? 1u << 30 : DWORD(size);
    if (!WriteFile(AsHandle(_input), bytes, chunk, &written, nullptr) || written == 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

int ProgramPipe::Close() {
  if (_input >= 0) CloseHandle(AsHandle(_input));
  _input = -1;
  if (_process >= 0) {
    DWORD code = 0;
    const bool exited = WaitForSingleObject(AsHandle(_process), INFINITE) == WAIT_OBJECT_0 &&
                        GetExitCodeProcess(AsHandle(_process), &code);
    _status = exited ? int(code) : -1;
    CloseHandle(AsHandle(_process));
    _process = -1;
  }
  return _status;
}

bool ProgramOnPath(const std::string& name) {
  wchar_t found[MAX_PATH];
  return !name.empty() && SearchPathW(nullptr, Utf16(name).c_str(), L".exe", MAX_PATH, found, nullptr) > 0;
}

}  // namespace kelv::platform
