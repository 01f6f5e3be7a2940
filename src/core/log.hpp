#pragma once
// The log: one statement composes a message with a severity, its source file and line and streamed
// text, and hands it to every registered sink when the statement ends.
//
//   LOG_WARN << "unknown variable " << name;
//   LOG_ERROR_NP << "Only a single effect can be marked as force!";

#include <cstdint>
#include <sstream>
#include <string>

namespace kelv {

enum LogSeverity : int32_t { Info = 2, Warning = 3, Error = 4 };
enum LogFlags : int32_t { NoPrefix = 1 };

struct LogEntry {
  int32_t severity;
  int32_t flags;
  const char* file;
  int32_t line;
  const char* text;  // valid only while the sinks are called
};

// A receiver of log entries. Constructing one registers it; destroying it unregisters it.
class LogSink {
 public:
  LogSink();
  virtual ~LogSink();
  LogSink(const LogSink&) = delete;
  LogSink& operator=(const LogSink&) = delete;
  virtual void Log(const LogEntry& entry) = 0;
};

// Sends every entry to the start-up failure record, so the report shows messages next to failures.
class InitSequenceSink : public LogSink {
 public:
  void Log(const LogEntry& entry) override;
};

// One log statement; delivers its text when the temporary dies at the end of the statement.
class LogMessage {
 public:
  LogMessage(int32_t severity, const char* file, int32_t line, int32_t flags = 0);
  ~LogMessage();
  LogMessage(const LogMessage&) = delete;
  LogMessage& operator=(const LogMessage&) = delete;
  std::ostringstream& Stream() { return _text; }

 private:
  std::ostringstream _text;
  int32_t _severity;
  const char* _file;
  int32_t _line;
  int32_t _flags;
};

// An Error breaks into an attached debugger once every sink has it. The log sits below the platform
// layer, so the program hands it the platform's two calls at start; until then (tools, tests)
// nothing breaks.
struct DebuggerCalls {
  bool (*isAttached)() = nullptr;
  void (*breakIn)() = nullptr;
};
void SetLogDebugger(DebuggerCalls calls);

// printf-style formatting into a string of whatever length the result needs.
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace kelv

#define LOG_AT(severity, flags) ::kelv::LogMessage(severity, __FILE__, __LINE__, flags).Stream()
#define LOG_INFO LOG_AT(::kelv::Info, 0)
#define LOG_WARN LOG_AT(::kelv::Warning, 0)
#define LOG_ERROR LOG_AT(::kelv::Error, 0)
#define LOG_INFO_NP LOG_AT(::kelv::Info, ::kelv::NoPrefix)
#define LOG_WARN_NP LOG_AT(::kelv::Warning, ::kelv::NoPrefix)
#define LOG_ERROR_NP LOG_AT(::kelv::Error, ::kelv::NoPrefix)
