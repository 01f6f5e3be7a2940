/*
 * Keeps one record of failures and messages per nesting depth, shared by all scopes opened at that
 * depth. EnterScope and LeaveScope move the current depth, Record files entries under it, and
 * LeaveScope combines the levels into a result. Closing the outermost scope with a failure writes
 * the report. The state is global and has no lock.
 */
#include "core/init_sequence.hpp"

#include <string>
#include <vector>

#include "core/log.hpp"

namespace kelv {

namespace {

enum EntryKind : int32_t { Failure = 1, Message = 2 };

struct InitEntry {
  const char* file;
  int32_t line;
  std::string text;
  int32_t kind;
};

struct InitLevel {
  std::vector<InitEntry> entries;  // never cleared
  bool ok = true;                  // false from the first failure on
  int32_t reach = 0;               // depth of the latest EnterScope at or below this level
};

constexpr int32_t MAX_DEPTH = 32;
InitLevel g_levels[MAX_DEPTH];
int32_t g_depth = -1;

const char* const REPORT_HEADER = "=========================== INIT FAILURES ===========================";
const char* const REPORT_FOOTER = "=====================================================================";

std::string g_lastReport;

void Record(const char* file, int32_t line, const char* text, int32_t kind) {
  // Without an open scope, or beyond 32 levels, the entry is dropped. This also keeps the report's
  // own log lines, sent at depth -1, out of the record.
  if (g_depth < 0 || g_depth >= MAX_DEPTH) return;
  InitLevel& level = g_levels[g_depth];
  level.entries.push_back({file, line, text, kind});
  if (kind == Failure) level.ok = false;
}

}  // namespace

void EnterScope() {
  ++g_depth;
  // Tells the enclosing levels how deep to look: entering depth 2 sets reach to 2 on levels 0 to
  // 2.
  for (int32_t i = 0; i <= g_depth && i < MAX_DEPTH; ++i) g_levels[i].reach = g_depth;
}

void RecordFailure(const char* file, int32_t line, const char* text) {
  Record(file, line, text, Failure);
}

void RecordMessage(const char* file, int32_t line, const char* text) {
  Record(file, line, text, Message);
}

bool LeaveScope() {
  const int32_t d = g_depth;
  g_depth = d - 1;
  if (d < 0 || d >= MAX_DEPTH) return false;  // unbalanced or too deep: a caller error

  bool result = true;
  std::vector<std::string> report;
  std::string indent;
  const int32_t reach = g_levels[d].reach < MAX_DEPTH ? g_levels[d].reach : MAX_DEPTH - 1;
  for (int32_t i = 0; i <= reach; ++i) {
    const InitLevel& level = g_levels[i];
    // Enclosing levels count too, so a failure recorded earlier in an outer scope makes this one
    // return false.
    result = result && level.ok;
    // Only the outermost close builds lines, and indenting starts at the first failed level: with
    // level 0 fine and levels 1 and 2 failed, those two get no indent and two spaces.
    if (g_depth != -1 || result) continue;
    if (!level.ok) {
      for (const InitEntry& e : level.entries) {
        const char* format = e.kind == Failure ? "%s%s(%d): [XX] %s" : "%s%s(%d): %s";
        report.push_back(FormatString(format, indent.c_str(), e.file, e.line, e.text.c_str()));
      }
    }
    indent += "  ";
  }

  if (!report.empty()) {
    LOG_WARN_NP << REPORT_HEADER;
    g_lastReport = std::string(REPORT_HEADER) + "\n";
    for (const std::string& line : report) {
      LOG_WARN_NP << line;
      g_lastReport += line + "\n";
    }
    LOG_WARN_NP << REPORT_FOOTER;
    g_lastReport += REPORT_FOOTER;
  }
  return result;
}

const std::string& LastFailureReport() { return g_lastReport; }

int32_t CurrentScopeDepth() {
  return g_depth;
}

void ResetInitSequence() {
  for (InitLevel& level : g_levels) level = InitLevel{};
  g_depth = -1;
  g_lastReport.clear();
}

}  // namespace kelv
