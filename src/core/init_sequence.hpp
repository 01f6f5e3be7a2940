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
#include <string>

#include "core/log.hpp"

namespace kelv {

void EnterScope();
bool LeaveScope();
void RecordFailure(const char* file, int32_t line, const char* text);
void RecordMessage(const char* file, int32_t line, const char* text);

// The last report of failures as it went to the log, lines joined; empty before any.
const std::string& LastFailureReport();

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

// Soft check of a call whose result is kept: out = expr, and the call's text is recorded when the
// result tests false. For loaders that return handles:
//   INIT_SOFT_ASSIGN(_texture, RESOURCE_MANAGER.LoadTexture("gfx/particle_white.png"));
#define INIT_SOFT_ASSIGN(out, expr)                                 \
  do {                                                              \
    out = (expr);                                                   \
    if (!(out)) ::kelv::RecordFailure(__FILE__, __LINE__, #expr);   \
  } while (0)

// Hard check of a call whose result is kept: as INIT_SOFT_ASSIGN, then leaves the routine.
#define INIT_HARD_ASSIGN(out, expr)                       \
  do {                                                    \
    out = (expr);                                         \
    if (!(out)) {                                         \
      ::kelv::RecordFailure(__FILE__, __LINE__, #expr);   \
      return ::kelv::LeaveScope();                        \
    }                                                     \
  } while (0)

// Hard check for routines that return something other than the scope's result: records the
// failure, closes the scope and returns `result`.
#define INIT_HARD_OR(expr, result)                       \
  do {                                                   \
    if (!(expr)) {                                       \
      ::kelv::RecordFailure(__FILE__, __LINE__, #expr);  \
      ::kelv::LeaveScope();                              \
      return result;                                     \
    }                                                    \
  } while (0)
