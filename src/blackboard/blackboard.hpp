#pragma once
// The blackboard: named tuning parameters that effects read by dotted full names such as
// "intro.textSize", so visuals can be tuned in a text file without touching code.
//
//   float size = g_Blackboard->GetFloat("intro.textSize", 0);
//   float beat = g_Blackboard->GetFloat("Beat-Lo", localTime);   // a sampled curve
//   float fade = g_Blackboard->GetExpr("intro.text0Brightness", localTime);
//   if (g_Blackboard->IsDirty(this)) RebuildFromParameters();
//
// Two archive files fill it: a text of typed declarations inside namespaces ("config/scratch.bb")
// and a binary file of sampled curves ("data/scratch.dat"). After each load a C++ header listing the
// constant values is written to <app root>/generated/blackboard_static.hpp, only when that folder
// exists (a development checkout makes it; a plain install, a test or a tool has none).
//
// Loading happens at start-up on the main thread. Afterwards the store is only read, so the
// getters may be called from any number of threads at once; IsDirty takes a lock of its own.
// Live tuning reloads it with Reload on the main thread between two frames, when no task runs.
//
// Values keyframed in a sync tracker take the place of the store's own through a table of
// overrides (blackboard/value_overrides.hpp) the application hands over with SetOverrides and
// refreshes between frames. Without one, or while it is empty, a read does not look at it.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "blackboard/evaluator.hpp"
#include "blackboard/value_overrides.hpp"
#include "support/math.hpp"

namespace kelv {

// A value over time. A declared constant has no samples and both times 0; a curve from the data
// file is sampled every `step` seconds from `startTime`.
template <typename T>
struct Track {
  T startValue{};
  T endValue{};
  float startTime = 0;
  float endTime = 0;
  float step = 1.0f;
  std::vector<T> samples;

  T Evaluate(float t) const;
};

// An expression text and its tokens, made once at load.
struct Expression {
  std::string text;
  std::vector<Token> tokens;
};

class Blackboard {
 public:
  // On the global instance (constructed by the caller): remembers both file names and loads the
  // text file, which loads the data file in turn. False when g_Blackboard is null.
  static bool Create(const char* textFileName, const char* dataFileName);

  // Reads the text file and the data file from the archive and replaces the store. A text that
  // does not parse returns false (values declared before the failing statement stay); a malformed
  // number throws parser::ParseExpcetion. An archive entry that fails to decode returns false
  // without touching the store.
  bool Load(const char* textFileName);

  // Load without the archive: `dataFile` is null when the data file could not be read. An empty
  // text changes nothing and returns true.
  bool LoadFromMemory(std::string_view text, const std::vector<char>* dataFile);

  // Where a reload failed: the byte offset into the whole text and what went wrong, or IN_DATA_FILE
  // when the data file was the trouble.
  struct ParseFailure {
    static constexpr size_t IN_DATA_FILE = size_t(-1);
    size_t offset = 0;
    std::string reason;
  };

  // A reload while the demo plays: parses the text (and the data file, when given) into a fresh
  // store and takes it over only when both read whole, so a broken text or a corrupt data file
  // leaves every value as it was and says where it broke. An expression that leaves a "(" unclosed
  // is broken here (a start-up load only warns of it). Nothing throws. On success IsDirty tells
  // every client once.
  bool Reload(std::string_view text, const std::vector<char>* dataFile, ParseFailure* failure);

  // Adds the curves of a data file to the store. A file whose counts or lengths run past its end
  // (or are negative) is skipped whole with a warning, and false is returned (with the reason in
  // `problem` when given).
  bool ReadDataFile(std::span<const char> data, std::string* problem = nullptr);

  // Values by full name; a missing name logs an error and reads as 0 (or the zero vector).
  int32_t GetInt(std::string_view name) const;
  float GetFloat(std::string_view name, float t) const;
  vec2 GetVec2(std::string_view name) const;
  vec3 GetVec3(std::string_view name) const;
  vec4 GetVec4(std::string_view name) const;
  // Evaluates the named expression with the variable "t" set to t; a missing name logs and gives 0.
  float GetExpr(std::string_view name, float t) const;

  // From now on float reads (GetFloat) and vector reads (GetVec2, GetVec3, GetVec4) give the
  // overrides' values where they are set; null turns them off. The table must outlive its use and
  // change only between frames.
  void SetOverrides(const ValueOverrides* overrides) { _overrides = overrides; }

  // True the first time a client asks after each successful load, false afterwards.
  bool IsDirty(const void* client);

  // Lookups that neither log nor evaluate, for inspection tools; null when the name is missing.
  template <typename T>
  const Track<T>* FindTrack(std::string_view name) const;
  const Expression* FindExpression(std::string_view name) const;
  // Every name of a kind (a track type, or the expressions), unordered, for the maker's overlay.
  template <typename T>
  std::vector<std::string> Names() const;
  std::vector<std::string> ExpressionNames() const;

  // A tuning edit of the overlay: a declared constant (not a sampled curve) takes a new value, and
  // every client hears of it through IsDirty as after a load. False when no such constant exists.
  // Main thread only, between frames, as a reload.
  template <typename T>
  bool SetConstant(std::string_view name, T value);

  // The text of the generated header for the current store.
  std::string GeneratedHeader() const;

  // The archive name of the sampled curves Create read ("data/scratch.dat"); empty before.
  const std::string& DataFileName() const { return _dataFileName; }

 private:
  template <typename T>
  NameMap<Track<T>>& Tracks();
  template <typename T>
  const NameMap<Track<T>>& Tracks() const;
  template <typename T>
  T Get(std::string_view name, float t) const;

  void Clear();
  // `base` is the offset of `text` within the whole file, so a failure inside a namespace block
  // can still be placed.
  bool ParseText(std::string_view text, std::vector<std::string>& namespaces, size_t base = 0);
  bool Fail(size_t offset, const std::string& reason);
  void WriteGeneratedHeader() const;

  NameMap<Track<int32_t>> _ints;
  NameMap<Track<float>> _floats;
  NameMap<Track<vec2>> _vec2s;
  NameMap<Track<vec3>> _vec3s;
  NameMap<Track<vec4>> _vec4s;
  NameMap<Expression> _expressions;
  std::string _textFileName;
  std::string _dataFileName;
  ParseFailure _failure;  // the innermost failure of the last parse
  const ValueOverrides* _overrides = nullptr;
  bool _logParseErrors = true;
  // Reload's reading: an expression that leaves a "(" unclosed fails the parse. A start-up load
  // warns and keeps it, as it keeps every other expression it can tokenize.
  bool _refuseUnclosedExpressions = false;

  bool FirstReportOf(std::string_view kind, std::string_view name) const;
  mutable std::mutex _reportedLock;
  mutable std::unordered_set<std::string> _reported;  // missing names already reported
  std::mutex _clientsLock;
  std::unordered_set<const void*> _clients;  // clients told since the last successful load
};

// The one instance; null until the application constructs it, deleted and cleared at shutdown.
extern Blackboard* g_Blackboard;

// Where the generated header goes: the application root, read at every write (the App names its
// own at construction). Null or empty, as in tests and tools without an App, writes nothing.
void SetGeneratedHeaderRoot(const std::string* appRoot);

}  // namespace kelv
