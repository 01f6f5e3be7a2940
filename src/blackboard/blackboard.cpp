#include "blackboard/blackboard.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "core/log.hpp"
#include "parser/value_parsers.hpp"
#include "platform/system/utf8_path.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {

Blackboard* g_Blackboard = nullptr;

namespace {

// Namespace blocks are parsed recursively; this bounds the recursion for hostile texts.
constexpr size_t MAX_NAMESPACE_DEPTH = 64;

// Element types of the data file's tracks.
enum DataTrackType : int32_t { DATA_FLOAT = 1, DATA_VEC2 = 2, DATA_VEC3 = 3 };

// Float to int32 toward zero, saturating instead of overflowing; NaN gives 0.
int32_t TruncateToInt(float x) {
  if (!(x == x)) return 0;
  if (x >= 2147483648.0f) return INT32_MAX;
  if (x <= -2147483648.0f) return INT32_MIN;
  return int32_t(x);
}

float Lerp(float a, float b, float f) { return (1 - f) * a + f * b; }
vec2 Lerp(vec2 a, vec2 b, float f) { return (1 - f) * a + f * b; }
vec3 Lerp(vec3 a, vec3 b, float f) { return (1 - f) * a + f * b; }
vec4 Lerp(vec4 a, vec4 b, float f) { return (1 - f) * a + f * b; }
int32_t Lerp(int32_t a, int32_t b, float f) { return TruncateToInt(Lerp(float(a), float(b), f)); }

// A time of 0, or one that is not a number, means "no range" for a sampled track.
bool IsSetTime(float time) { return time != 0 && !std::isnan(time); }

std::string ReadName(parser::InputBuffer& in) {
  const uint64_t start = in.Position();
  in.SkipWhile(parser::IsIdentifierChar);
  return in.SubStr(start, in.Position() - start);
}

// Index of the "}" that closes the "{" at `open`, counting every brace of the raw text.
size_t FindClosingBrace(std::string_view text, size_t open) {
  size_t depth = 0;
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '{') ++depth;
    if (text[i] == '}' && --depth == 0) return i;
  }
  return std::string_view::npos;
}

// The declared name prefixed by the enclosing namespaces, innermost first: "b.a.n" for n inside
// namespace b inside namespace a.
std::string FullName(const std::vector<std::string>& namespaces, const std::string& name) {
  std::string full;
  for (auto it = namespaces.rbegin(); it != namespaces.rend(); ++it) full += *it + ".";
  return full + name;
}

template <typename T>
Track<T> Constant(T value) {
  Track<T> track;
  track.startValue = value;
  track.endValue = value;
  return track;
}

// A bounds-checked cursor over the data file: every read says whether the bytes were there.
struct ByteReader {
  std::span<const char> data;
  size_t pos = 0;

  size_t Remaining() const { return data.size() - pos; }
  bool Read(void* out, size_t count) {
    if (count > Remaining()) return false;
    if (count == 0) return true;  // an empty sample vector has no storage to copy into
    std::memcpy(out, data.data() + pos, count);  // the file is little-endian, as is this machine
    pos += count;
    return true;
  }
  template <typename T>
  bool Read(T& value) {
    return Read(&value, sizeof(T));
  }
};

struct DataTracks {
  std::vector<std::pair<std::string, Track<float>>> floats;
  std::vector<std::pair<std::string, Track<vec2>>> vec2s;
  std::vector<std::pair<std::string, Track<vec3>>> vec3s;
};

// Reads one track payload; false when any part of it lies beyond the end of the file.
template <typename T>
bool ReadTrackPayload(ByteReader& in, Track<T>& track) {
  int32_t count = 0;
  if (!in.Read(track.startValue) || !in.Read(track.endValue) || !in.Read(track.startTime) ||
      !in.Read(track.endTime) || !in.Read(track.step) || !in.Read(count)) {
    return false;
  }
  if (count < 0 || uint64_t(count) * sizeof(T) > in.Remaining()) return false;
  track.samples.resize(size_t(count));
  return in.Read(track.samples.data(), size_t(count) * sizeof(T));
}

// Parses the whole file before anything is stored; null reason means success.
const char* ParseDataFile(std::span<const char> data, DataTracks& tracks) {
  ByteReader in{data};
  int32_t entryCount = 0;
  if (!in.Read(entryCount)) return "no entry count";
  if (entryCount < 0) return "negative entry count";
  for (int32_t entry = 0; entry < entryCount; ++entry) {
    int32_t nameLength = 0;
    if (!in.Read(nameLength)) return "entry runs past the end";
    if (nameLength < 0 || size_t(nameLength) > in.Remaining()) return "name runs past the end";
    std::string name(data.data() + in.pos, size_t(nameLength));
    in.pos += size_t(nameLength);
    int32_t type = 0;
    if (!in.Read(type)) return "entry runs past the end";
    bool ok = true;
    switch (type) {
      case DATA_FLOAT: ok = ReadTrackPayload(in, tracks.floats.emplace_back(name, Track<float>{}).second); break;
      case DATA_VEC2: ok = ReadTrackPayload(in, tracks.vec2s.emplace_back(name, Track<vec2>{}).second); break;
      case DATA_VEC3: ok = ReadTrackPayload(in, tracks.vec3s.emplace_back(name, Track<vec3>{}).second); break;
      default: break;  // other types carry no payload
    }
    if (!ok) return "track runs past the end";
  }
  return nullptr;
}

std::string HeaderName(std::string name) {
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

std::string HeaderValue(int32_t v) { return FormatString("%d", v); }
std::string HeaderValue(float v) { return FormatString("%ff", v); }
std::string HeaderValue(vec2 v) { return FormatString("vec2{ %ff, %ff }", v.x, v.y); }
std::string HeaderValue(vec3 v) { return FormatString("vec3{ %ff, %ff, %ff }", v.x, v.y, v.z); }
std::string HeaderValue(vec4 v) { return FormatString("vec4{ %ff, %ff, %ff, %ff }", v.x, v.y, v.z, v.w); }

template <typename T>
void AppendHeaderLines(std::string& out, const char* typeName, const NameMap<Track<T>>& tracks) {
  for (const auto& [name, track] : tracks) {
    if (!track.samples.empty()) continue;
    out += FormatString("    static %s %s = %s;\n", typeName, HeaderName(name).c_str(),
                        HeaderValue(track.startValue).c_str());
  }
}

}  // namespace

template <typename T>
T Track<T>::Evaluate(float t) const {
  if (samples.empty()) return t > startTime ? endValue : startValue;
  if (IsSetTime(startTime) && IsSetTime(endTime)) {
    if (!(t > startTime)) return startValue;
    if (t >= endTime) return endValue;
  }
  if (t < startTime) return samples[0];
  // Sample index from the time; a time past the last sample, a NaN or an odd step (zero, negative)
  // clamps into the samples instead of reading outside them.
  const int32_t last = int32_t(samples.size()) - 1;
  const float inv = 1.0f / step;
  const float position = inv * (t - startTime);
  const int32_t i = position > 0 ? (position < float(last) ? int32_t(position) : last) : 0;
  const int32_t j = std::min(i + 1, last);
  if (i == j) return samples[i];  // holding the last sample, exactly
  float f = (t - startTime - float(i) * step) * inv;
  if (!(f > 0)) f = 0;
  if (f > 1) f = 1;
  return Lerp(samples[i], samples[j], f);
}

template struct Track<int32_t>;
template struct Track<float>;
template struct Track<vec2>;
template struct Track<vec3>;
template struct Track<vec4>;

template <> NameMap<Track<int32_t>>& Blackboard::Tracks<int32_t>() { return _ints; }
template <> NameMap<Track<float>>& Blackboard::Tracks<float>() { return _floats; }
template <> NameMap<Track<vec2>>& Blackboard::Tracks<vec2>() { return _vec2s; }
template <> NameMap<Track<vec3>>& Blackboard::Tracks<vec3>() { return _vec3s; }
template <> NameMap<Track<vec4>>& Blackboard::Tracks<vec4>() { return _vec4s; }

template <typename T>
const NameMap<Track<T>>& Blackboard::Tracks() const {
  return const_cast<Blackboard*>(this)->Tracks<T>();
}

bool Blackboard::Create(const char* textFileName, const char* dataFileName) {
  if (!g_Blackboard) return false;
  g_Blackboard->_textFileName = textFileName;
  g_Blackboard->_dataFileName = dataFileName;
  return g_Blackboard->Load(textFileName);
}

bool Blackboard::Load(const char* textFileName) {
  if (!g_ResourceManager) {
    LOG_ERROR << "No resource archive to read " << textFileName << " from";
    return false;
  }
  // A text that does not decode is refused rather than parsed: its bytes are undefined.
  std::vector<char> text;
  if (!RESOURCE_MANAGER.LoadFile(textFileName, &text)) return false;
  std::vector<char> data;
  const bool haveData = !text.empty() && !_dataFileName.empty() &&
                        RESOURCE_MANAGER.LoadFile(_dataFileName.c_str(), &data);
  parser::ReadingFile reading(textFileName, {text.data(), text.size()});
  return LoadFromMemory({text.data(), text.size()}, haveData ? &data : nullptr);
}

bool Blackboard::LoadFromMemory(std::string_view text, const std::vector<char>* dataFile) {
  if (text.empty()) return true;
  Clear();
  _failure = {};
  std::vector<std::string> namespaces;
  const bool parsed = ParseText(text, namespaces);
  if (!parsed && _logParseErrors) {
    // One line that says where and what; a value that does not parse throws and says so itself.
    const parser::ReadingFile* file = parser::ReadingFile::Current();
    LOG_WARN_NP << "orvane: " << (file ? file->Describe(_failure.offset) : std::string("the blackboard text")) << ": "
                << _failure.reason;
  }
  if (parsed) {
    if (dataFile) ReadDataFile(*dataFile);
    std::lock_guard guard(_clientsLock);
    _clients.clear();
  }
  WriteGeneratedHeader();
  return parsed;
}

bool Blackboard::Reload(std::string_view text, const std::vector<char>* dataFile, ParseFailure* failure) {
  if (text.empty()) return true;  // as at start-up: an empty text changes nothing
  Blackboard fresh;
  fresh._dataFileName = _dataFileName;
  fresh._logParseErrors = false;  // the caller reports the failure once, with its place
  fresh._refuseUnclosedExpressions = true;
  std::vector<std::string> namespaces;
  bool parsed = false;
  try {
    parsed = fresh.ParseText(text, namespaces);
  } catch (const parser::ParseExpcetion&) {
    parsed = false;  // the place and the routine are in fresh._failure
  }
  if (!parsed) {
    if (failure) *failure = fresh._failure;
    return false;
  }
  std::string problem;
  if (dataFile && !fresh.ReadDataFile(*dataFile, &problem)) {
    if (failure) *failure = {ParseFailure::IN_DATA_FILE, "corrupt data file: " + problem};
    return false;
  }
  _ints.swap(fresh._ints);
  _floats.swap(fresh._floats);
  _vec2s.swap(fresh._vec2s);
  _vec3s.swap(fresh._vec3s);
  _vec4s.swap(fresh._vec4s);
  _expressions.swap(fresh._expressions);
  {
    std::lock_guard guard(_clientsLock);
    _clients.clear();
  }
  WriteGeneratedHeader();
  return true;
}

void Blackboard::Clear() {
  _ints.clear();
  _floats.clear();
  _vec2s.clear();
  _vec3s.clear();
  _vec4s.clear();
  _expressions.clear();
}

bool Blackboard::Fail(size_t offset, const std::string& reason) {
  // Failures unwind through the enclosing namespace blocks; the innermost one says where.
  if (_failure.reason.empty()) _failure = {offset, reason};
  return false;
}

bool Blackboard::ParseText(std::string_view text, std::vector<std::string>& namespaces, size_t base) {
  parser::InputBuffer in(text);
  try {
    while (!in.AtEnd()) {
      in.SkipWhitespace();
      if (in.AtEnd()) break;
      const size_t statement = base + in.Position();
      const std::string keyword = ReadName(in);
      in.SkipWhitespace();

      if (keyword == "namespace") {
        std::string name = ReadName(in);
        in.SkipWhitespace();
        if (in.AtEnd() || in.Peek() != '{') return Fail(statement, "namespace without its \"{\"");
        const size_t open = in.Position();
        const size_t close = FindClosingBrace(text, open);
        if (close == std::string_view::npos) return Fail(statement, "namespace without its closing \"}\"");
        if (namespaces.size() >= MAX_NAMESPACE_DEPTH) {
          LOG_ERROR << "namespaces nested more than " << MAX_NAMESPACE_DEPTH << " deep";
          return Fail(statement, "namespaces nested too deep");
        }
        namespaces.push_back(std::move(name));
        if (!ParseText(text.substr(open + 1, close - open - 1), namespaces, base + open + 1)) return false;
        namespaces.pop_back();
        while (in.Position() <= close) in.Consume();
        continue;
      }

      const bool isInt = keyword == "int", isFloat = keyword == "float", isVec2 = keyword == "vec2",
                 isVec3 = keyword == "vec3", isVec4 = keyword == "vec4", isExpr = keyword == "expr";
      if (!(isInt || isFloat || isVec2 || isVec3 || isVec4 || isExpr)) {
        if (_logParseErrors) LOG_ERROR << "unknown keyword";
        return Fail(statement, "unknown keyword");
      }
      const std::string name = isInt || isFloat ? ReadName(in) : parser::ParseIdentifier(in, false);
      in.SkipWhitespace();
      if (!in.Get('=')) return Fail(base + in.Position() - 1, "expected \"=\"");
      in.SkipWhitespace();
      std::string fullName = FullName(namespaces, name);
      if (isInt) {
        _ints[std::move(fullName)] = Constant(parser::ParseInt(in));
      } else if (isFloat) {
        _floats[std::move(fullName)] = Constant(parser::ParseFloat(in));
      } else if (isVec2) {
        _vec2s[std::move(fullName)] = Constant(parser::ParseVec2(in));
      } else if (isVec3) {
        _vec3s[std::move(fullName)] = Constant(parser::ParseVec3(in));
      } else if (isVec4) {
        _vec4s[std::move(fullName)] = Constant(parser::ParseVec4(in));
      } else {
        const size_t value = base + in.Position();
        Expression expression;
        expression.text = parser::ParseString(in);
        // On a tokenizing error Tokenize warns and keeps what it read.
        if (Tokenize(expression.text.c_str(), expression.tokens) && !ParenthesesClosed(expression.tokens)) {
          const std::string reason = "expression " + fullName + " leaves a \"(\" unclosed: '" + expression.text + "'";
          if (_refuseUnclosedExpressions) return Fail(value, reason);
          const parser::ReadingFile* file = parser::ReadingFile::Current();
          LOG_WARN_NP << "orvane: " << (file ? file->Describe(value) : std::string("the blackboard text")) << ": "
                      << reason << " (it is evaluated as if the \"(\" were not there)";
        }
        _expressions[std::move(fullName)] = std::move(expression);
      }
      in.SkipWhitespace();
      if (!in.Get(';')) return Fail(base + in.Position() - 1, "expected \";\"");
    }
  } catch (const parser::ParseExpcetion& e) {
    // Noted for Reload, then passed on: a malformed value still stops a start-up load.
    // At the end of a text or block the statement was cut short (a missing ";" most often).
    Fail(base + in.Position(), std::string(in.AtEnd() ? "unfinished statement (" : "malformed value (") + e.what() + ")");
    throw;
  }
  return true;
}

bool Blackboard::ReadDataFile(std::span<const char> data, std::string* problem) {
  DataTracks tracks;
  if (const char* reason = ParseDataFile(data, tracks)) {
    if (_logParseErrors) LOG_WARN << "Skipping corrupt blackboard data file \"" << _dataFileName << "\": " << reason;
    if (problem) *problem = reason;
    return false;
  }
  for (auto& [name, track] : tracks.floats) _floats[name] = std::move(track);
  for (auto& [name, track] : tracks.vec2s) _vec2s[name] = std::move(track);
  for (auto& [name, track] : tracks.vec3s) _vec3s[name] = std::move(track);
  return true;
}

// Effects ask for their values every frame: a missing name is reported the first time only, not
// thousands of times a second.
bool Blackboard::FirstReportOf(std::string_view kind, std::string_view name) const {
  std::lock_guard guard(_reportedLock);
  return _reported.emplace(std::string(kind) + std::string(name)).second;
}

namespace {

// A vector read with the components the overrides set for its name put in.
template <typename T>
T WithComponents(const ValueOverrides& overrides, std::string_view name, T value) {
  if constexpr (std::is_same_v<T, vec2>) {
    float c[2] = {value.x, value.y};
    overrides.ApplyComponents(name, c, 2);
    return {c[0], c[1]};
  } else if constexpr (std::is_same_v<T, vec3>) {
    float c[3] = {value.x, value.y, value.z};
    overrides.ApplyComponents(name, c, 3);
    return {c[0], c[1], c[2]};
  } else if constexpr (std::is_same_v<T, vec4>) {
    float c[4] = {value.x, value.y, value.z, value.w};
    overrides.ApplyComponents(name, c, 4);
    return {c[0], c[1], c[2], c[3]};
  } else {
    return value;  // integers are not keyframed
  }
}

}  // namespace

template <typename T>
T Blackboard::Get(std::string_view name, float t) const {
  // One test of a pointer and a count when nothing is keyframed.
  const ValueOverrides* overrides = _overrides != nullptr && !_overrides->Empty() ? _overrides : nullptr;
  if constexpr (std::is_same_v<T, float>) {
    if (overrides) {
      if (const float* value = overrides->Find(name)) return *value;
    }
  }
  const Track<T>* track = FindTrack<T>(name);
  if (!track) {
    if (FirstReportOf("Unknown variable: ", name)) LOG_ERROR << "Unknown variable: " << name;
    return T{};
  }
  return overrides ? WithComponents(*overrides, name, track->Evaluate(t)) : track->Evaluate(t);
}

int32_t Blackboard::GetInt(std::string_view name) const { return Get<int32_t>(name, 0); }
float Blackboard::GetFloat(std::string_view name, float t) const { return Get<float>(name, t); }
vec2 Blackboard::GetVec2(std::string_view name) const { return Get<vec2>(name, 0); }
vec3 Blackboard::GetVec3(std::string_view name) const { return Get<vec3>(name, 0); }
vec4 Blackboard::GetVec4(std::string_view name) const { return Get<vec4>(name, 0); }

float Blackboard::GetExpr(std::string_view name, float t) const {
  const Expression* expression = FindExpression(name);
  if (!expression) {
    if (FirstReportOf("Unknown expression: ", name)) LOG_ERROR << "Unknown expression: " << name;
    return 0;
  }
  EvalContext context;
  context.variables.emplace("t", t);
  return Evaluator().Evaluate(expression->tokens, context);
}

bool Blackboard::IsDirty(const void* client) {
  std::lock_guard guard(_clientsLock);
  return _clients.insert(client).second;
}

template <typename T>
const Track<T>* Blackboard::FindTrack(std::string_view name) const {
  const auto& tracks = Tracks<T>();
  const auto it = tracks.find(name);
  return it == tracks.end() ? nullptr : &it->second;
}

template const Track<int32_t>* Blackboard::FindTrack(std::string_view) const;
template const Track<float>* Blackboard::FindTrack(std::string_view) const;
template const Track<vec2>* Blackboard::FindTrack(std::string_view) const;
template const Track<vec3>* Blackboard::FindTrack(std::string_view) const;
template const Track<vec4>* Blackboard::FindTrack(std::string_view) const;

template <typename T>
std::vector<std::string> Blackboard::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, track] : Tracks<T>()) names.push_back(name);
  return names;
}

template std::vector<std::string> Blackboard::Names<float>() const;
template std::vector<std::string> Blackboard::Names<vec2>() const;
template std::vector<std::string> Blackboard::Names<vec3>() const;
template std::vector<std::string> Blackboard::Names<vec4>() const;

std::vector<std::string> Blackboard::ExpressionNames() const {
  std::vector<std::string> names;
  for (const auto& [name, expression] : _expressions) names.push_back(name);
  return names;
}

template <typename T>
bool Blackboard::SetConstant(std::string_view name, T value) {
  auto& tracks = Tracks<T>();
  const auto it = tracks.find(name);
  if (it == tracks.end() || !it->second.samples.empty()) return false;
  it->second.startValue = it->second.endValue = value;
  const std::lock_guard<std::mutex> lock(_clientsLock);
  _clients.clear();
  return true;
}

template bool Blackboard::SetConstant(std::string_view, float);
template bool Blackboard::SetConstant(std::string_view, vec2);
template bool Blackboard::SetConstant(std::string_view, vec3);
template bool Blackboard::SetConstant(std::string_view, vec4);

const Expression* Blackboard::FindExpression(std::string_view name) const {
  const auto it = _expressions.find(name);
  return it == _expressions.end() ? nullptr : &it->second;
}

std::string Blackboard::GeneratedHeader() const {
  std::string out = "#pragma once\n\nnamespace kelv\n{\n  struct StaticBlackboard\n  {\n";
  AppendHeaderLines(out, "int", _ints);
  AppendHeaderLines(out, "float", _floats);
  AppendHeaderLines(out, "vec2", _vec2s);
  AppendHeaderLines(out, "vec3", _vec3s);
  AppendHeaderLines(out, "vec4", _vec4s);
  out += "  };\n}\n";
  return out;
}

namespace {
const std::string* g_generatedHeaderRoot = nullptr;
}  // namespace

void SetGeneratedHeaderRoot(const std::string* appRoot) { g_generatedHeaderRoot = appRoot; }

// Without an App (tests, tools) there is no root to write under. The file only opens when the
// root has a "generated" folder, so a plain install is left untouched; failures are not reported.
void Blackboard::WriteGeneratedHeader() const {
  if (!g_generatedHeaderRoot || g_generatedHeaderRoot->empty()) return;
  const std::string path =
      FormatString("%s//generated//blackboard_static.hpp", g_generatedHeaderRoot->c_str());
  FILE* f = platform::OpenFile(path, "wb");
  if (!f) return;
  const std::string text = GeneratedHeader();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

}  // namespace kelv
