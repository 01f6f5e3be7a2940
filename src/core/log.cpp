/*
 * Delivers each log statement to the registered sinks, in the order they were constructed, when
 * its LogMessage is destroyed. One recursive lock covers the sink list, the delivery and the
 * stored debugger calls. An Error then breaks into the debugger, if both calls are set and one is
 * attached.
 */
#include "core/log.hpp"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

#include "core/init_sequence.hpp"

namespace kelv {

namespace {
// Live sinks in construction order.
std::vector<LogSink*>& Sinks() {
  // Built on first use, so sinks constructed during static initialisation can already register.
  static std::vector<LogSink*> sinks;
  return sinks;
}

// Blackboard getters may warn from worker tasks, so delivery is serialised. Recursive because a
// sink may itself log.
std::recursive_mutex& SinkLock() {
  static std::recursive_mutex lock;
  return lock;
}

DebuggerCalls& Debugger() {
  static DebuggerCalls calls;
  return calls;
}

DebuggerCalls CurrentDebugger() {
  std::lock_guard guard(SinkLock());
  return Debugger();
}
}  // namespace

LogSink::LogSink() {
  std::lock_guard guard(SinkLock());
  Sinks().push_back(this);
}

LogSink::~LogSink() {
  std::lock_guard guard(SinkLock());
  auto& sinks = Sinks();
  auto it = std::find(sinks.begin(), sinks.end(), this);
  if (it != sinks.end()) sinks.erase(it);
}

void InitSequenceSink::Log(const LogEntry& entry) {
  RecordMessage(entry.file, entry.line, entry.text);
}

void SetLogDebugger(DebuggerCalls calls) {
  std::lock_guard guard(SinkLock());
  Debugger() = calls;
}

LogMessage::LogMessage(int32_t severity, const char* file, int32_t line, int32_t flags)
    : _severity(severity), _file(file), _line(line), _flags(flags) {}

LogMessage::~LogMessage() {
  const std::string text = _text.str();
  const LogEntry entry{_severity, _flags, _file, _line, text.c_str()};
  {
    std::lock_guard guard(SinkLock());
    for (LogSink* sink : Sinks()) sink->Log(entry);
  }
  if (_severity != Error) return;
  // A copy, so the calls run outside this function's own hold on the lock.
  const DebuggerCalls debugger = CurrentDebugger();
  if (debugger.isAttached && debugger.breakIn && debugger.isAttached()) debugger.breakIn();
}

std::string FormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list measure;
  // The measuring pass uses up its argument list, so it gets a copy and the second pass keeps the
  // original.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  std::string result(length > 0 ? size_t(length) : 0, '\0');
  // For a length of 3 the size given is 4, and the terminator lands on the string's own. A failed
  // measure leaves the result empty.
  if (length > 0) std::vsnprintf(result.data(), result.size() + 1, format, args);
  va_end(args);
  return result;
}

}  // namespace kelv
