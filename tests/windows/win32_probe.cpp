// Starts the Windows version the ways Windows starts it and does to it what only Windows does,
// which a test on Linux cannot do to it through Wine's own start alone:
//
//   win32_probe console [--output FILE] PROGRAM ARGS...
//     Starts PROGRAM as a command prompt starts a GUI program: without a console of its own and
//     with no standard handles (Wine, unlike Windows, would hand over the prompt's). Our console
//     is the prompt's. With --output, its standard output and error go to FILE instead, as
//     "PROGRAM > FILE 2>&1" at a prompt sends them.
//   win32_probe close-console WAITFILE PROGRAM ARGS...
//     Starts PROGRAM on our console and, once WAITFILE exists, closes the console as a person
//     closing its window does: the console host starts a thread in the program at kernelbase's
//     CtrlRoutine with CTRL_CLOSE_EVENT, and once that thread returns (or after a few seconds) ends
//     the program. Wine has no such close and its CtrlRoutine leaves the program running; the
//     ending is done here, so the program goes as it goes on Windows.
//   win32_probe close-window PROGRAM ARGS...
//     Runs PROGRAM under this probe as its debugger, clicks its window's close box (WM_CLOSE) and
//     tells whether the window was destroyed while the program still ran: at each line the
//     program writes to the debugger output after the close, the window must be gone.
//   win32_probe wait-window TITLE
//     Waits for a visible window titled TITLE on our desktop and prints the size of its client area
//     and whether it has a frame: "800x600 framed" or "1280x1024 popup".
//
// Exits with PROGRAM's exit code, or 120 and up when the probe itself could not do its part.

#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

constexpr int PROBE_FAILED = 120;
constexpr int WINDOW_OUTLIVED_CLOSE = 121;

int Fail(const char* what) {
  std::fprintf(stderr, "win32_probe: %s (Win32 error %lu)\n", what, GetLastError());
  return PROBE_FAILED;
}

// One argument as the started program's C runtime reads it back.
std::wstring Quoted(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

std::wstring CommandLine(int argc, wchar_t** argv) {
  std::wstring line;
  for (int i = 0; i < argc; ++i) line += (i ? L" " : L"") + Quoted(argv[i]);
  return line;
}

int ExitCodeOf(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  return int(code);
}

int Console(int argc, wchar_t** argv) {
  const wchar_t* output = nullptr;
  if (argc >= 2 && std::wcscmp(argv[0], L"--output") == 0) {
    output = argv[1];
    argc -= 2;
    argv += 2;
  }
  if (argc < 1) return Fail("console: no program");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;  // null handles: what a GUI program gets at a prompt
  HANDLE file = nullptr;
  if (output) {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    file = CreateFileW(output, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail("console: cannot make the output file");
    startup.hStdOutput = startup.hStdError = file;
  }
  std::wstring line = CommandLine(argc, argv);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return Fail("console: cannot start the program");
  }
  CloseHandle(process.hThread);
  const int code = ExitCodeOf(process.hProcess);
  if (file) CloseHandle(file);
  return code;
}

// Where kernelbase.dll lies in the process: a system library need not lie at the same place in
// every process.
HMODULE KernelBaseIn(HANDLE process) {
  HMODULE modules[1024];
  DWORD needed = 0;
  if (!EnumProcessModules(process, modules, sizeof modules, &needed)) return nullptr;
  for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 1024; ++i) {
    wchar_t name[MAX_PATH];
    if (GetModuleBaseNameW(process, modules[i], name, MAX_PATH) && _wcsicmp(name, L"kernelbase.dll") == 0) {
      return modules[i];
    }
  }
  return nullptr;
}

int CloseConsole(int argc, wchar_t** argv) {
  if (argc < 2) return Fail("close-console: no file to wait for, or no program");
  const wchar_t* waitFile = argv[0];
  std::wstring line = CommandLine(argc - 1, argv + 1);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return Fail("close-console: cannot start the program");
  }
  CloseHandle(process.hThread);
  // The program has started its work once the file is there; a program that ends first is done.
  while (GetFileAttributesW(waitFile) == INVALID_FILE_ATTRIBUTES) {
    if (WaitForSingleObject(process.hProcess, 100) == WAIT_OBJECT_0) {
      std::fprintf(stderr, "win32_probe: the program ended before its work started\n");
      return ExitCodeOf(process.hProcess);
    }
  }
  const HMODULE ours = GetModuleHandleW(L"kernelbase.dll");
  const auto routine = ours ? reinterpret_cast<const char*>(GetProcAddress(ours, "CtrlRoutine")) : nullptr;
  const HMODULE theirs = KernelBaseIn(process.hProcess);
  if (!routine || !theirs) return Fail("close-console: no CtrlRoutine");
  const auto start = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<const char*>(theirs) + (routine - reinterpret_cast<const char*>(ours)));
  HANDLE thread = CreateRemoteThread(process.hProcess, nullptr, 0, start,
                                     reinterpret_cast<void*>(UINT_PTR(CTRL_CLOSE_EVENT)), 0, nullptr);
  if (!thread) return Fail("close-console: cannot start the event's thread");
  std::fprintf(stderr, "win32_probe: console closed\n");
  // The thread ends either by returning from CtrlRoutine (0 or 1: the handlers have answered) or
  // with the program, ended by it (the program's exit code then, which is neither when it stopped
  // as asked). Returning is where Windows ends the program.
  HANDLE both[2] = {process.hProcess, thread};
  DWORD threadCode = STILL_ACTIVE;
  if (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0 + 1 &&
      GetExitCodeThread(thread, &threadCode) && threadCode <= 1) {
    std::fprintf(stderr, "win32_probe: the handler returned; the program is ended as Windows ends it\n");
    TerminateProcess(process.hProcess, STATUS_CONTROL_C_EXIT);
  }
  CloseHandle(thread);
  return ExitCodeOf(process.hProcess);
}

struct WindowSearch {
  DWORD processId;
  HWND found;
};

BOOL CALLBACK Visit(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<WindowSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search->processId || !IsWindowVisible(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  if (std::wcscmp(name, L"orvane") != 0) return TRUE;
  search->found = window;
  return FALSE;
}

struct TitleSearch {
  const wchar_t* title;
  HWND found;
};

BOOL CALLBACK VisitTitle(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TitleSearch*>(param);
  wchar_t title[256] = {};
  if (!IsWindowVisible(window) || !GetWindowTextW(window, title, 256) || std::wcscmp(title, search->title) != 0) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

int WaitWindow(int argc, wchar_t** argv) {
  if (argc < 1) return Fail("wait-window: no title");
  TitleSearch search{argv[0], nullptr};
  while (EnumWindows(VisitTitle, LPARAM(&search)), !search.found) Sleep(100);
  RECT client{};
  GetClientRect(search.found, &client);
  const bool framed = (GetWindowLongW(search.found, GWL_STYLE) & WS_CAPTION) == WS_CAPTION;
  std::printf("%ldx%ld %s\n", client.right, client.bottom, framed ? "framed" : "popup");
  return 0;
}

int CloseWindow(int argc, wchar_t** argv) {
  if (argc < 1) return Fail("close-window: no program");
  std::wstring line = CommandLine(argc, argv);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, DEBUG_ONLY_THIS_PROCESS, nullptr, nullptr,
                      &startup, &process)) {
    return Fail("close-window: cannot start the program");
  }
  HWND window = nullptr;
  bool closed = false, lineAfterClose = false, goneAtLastLine = false;
  for (;;) {
    // Each event holds the program still until it is continued; without one, the wait ends after a
    // tenth of a second, so the window is looked for while the program runs freely too.
    DEBUG_EVENT event{};
    const bool happened = WaitForDebugEvent(&event, 100) != FALSE;
    if (!window) {
      WindowSearch search{process.dwProcessId, nullptr};
      EnumWindows(Visit, LPARAM(&search));
      window = search.found;
    }
    if (window && !closed) closed = PostMessageW(window, WM_CLOSE, 0, 0) != FALSE;
    if (!happened) continue;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile) CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile) CloseHandle(event.u.LoadDll.hFile);
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The first breakpoint is the system's, at the start; every other exception is the
        // program's own business.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case OUTPUT_DEBUG_STRING_EVENT:
        if (closed) {
          lineAfterClose = true;
          goneAtLastLine = !IsWindow(window);
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT: {
        const int code = int(event.u.ExitProcess.dwExitCode);
        ContinueDebugEvent(event.dwProcessId, event.dwThreadId, DBG_CONTINUE);
        if (!closed) return Fail("close-window: the program ended before its window could be closed");
        if (!lineAfterClose) return Fail("close-window: the program wrote nothing after the close");
        if (!goneAtLastLine) {
          std::fprintf(stderr, "win32_probe: the window was still there at the program's last line\n");
          return WINDOW_OUTLIVED_CLOSE;
        }
        std::fprintf(stderr, "win32_probe: the window was destroyed while the program ran\n");
        return code;
      }
      default:
        break;
    }
    ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 2 && std::wcscmp(argv[1], L"console") == 0) return Console(argc - 2, argv + 2);
  if (argc >= 2 && std::wcscmp(argv[1], L"close-console") == 0) return CloseConsole(argc - 2, argv + 2);
  if (argc >= 2 && std::wcscmp(argv[1], L"close-window") == 0) return CloseWindow(argc - 2, argv + 2);
  if (argc >= 2 && std::wcscmp(argv[1], L"wait-window") == 0) return WaitWindow(argc - 2, argv + 2);
  std::fprintf(stderr, "usage: win32_probe console|close-console|close-window|wait-window ...\n");
  return PROBE_FAILED;
}
