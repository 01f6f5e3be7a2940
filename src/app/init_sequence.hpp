#pragma once
// Start-up failure record. Start-up routines open a scope, run checked steps and return the scope's
// result; when the outermost scope closes with a failure anywhere below it, one report of every
// recorded failure, indented by depth, goes to the log.
//
//   bool Thing::Create() {
//     EnterScope();
//     INIT_HARD(LoadShaders());
//     INIT_SOFT(_cbPerFrame.Create());
//     return LeaveScope();
//   }

#include <cstdint>

#include "app/log.hpp"

namespace kelv {

void EnterScope();
bool LeaveScope();
void RecordFailure(const char* file, int32_t line, const char* text);
void RecordMessage(const char* file, int32_t line, const char* text);

// Current nesting depth, -1 when no scope is open.
int32_t CurrentScopeDepth();

// Forgets every record and closes every scope, as at process start. For tests.
void ResetInitSequence();

}  // namespace kelv

// Soft check: records the failure and goes on.
#define INIT_SOFT(expr)                                          \
  do {                                                           \
    if (!(expr)) ::kelv::RecordFailure(__FILE__, __LINE__, #expr); \
  } while (0)

// Hard check: records the failure and leaves the routine with the scope's result.
#define INIT_HARD(expr)                                  \
  do {                                                   \
    if (!(expr)) {                                       \
      ::kelv::RecordFailure(__FILE__, __LINE__, #expr);  \
      return ::kelv::LeaveScope();                       \
    }                                                    \
  } while (0)

// Hard check that also says what went wrong, as an Error without prefix.
#define INIT_HARD_MSG(expr, message)                          \
  do {                                                        \
    if (!(expr)) {                                            \
      ::kelv::RecordFailure(__FILE__, __LINE__, #expr);       \
      LOG_ERROR_NP << message;                                \
      return ::kelv::LeaveScope();                            \
    }                                                         \
  } while (0)
