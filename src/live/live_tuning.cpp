#include "live/live_tuning.hpp"

#include <filesystem>

#include "blackboard/blackboard.hpp"
#include "blackboard/blackboard_parts.hpp"
#include "core/log.hpp"
#include "live/live_shaders.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/utf8_path.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {

namespace {

// Absolute, so a later change of working directory does not matter, and free of "." and "..",
// because Poll compares paths as text. Symbolic links are not resolved.
std::string Normal(const std::string& path) {
  return platform::Utf8FromPath(std::filesystem::absolute(platform::PathFromUtf8(path)).lexically_normal());
}

std::string FileName(const std::string& path) {
  return platform::Utf8FromPath(platform::PathFromUtf8(path).filename());
}

}  // namespace

LiveTuning::Folders LiveTuning::DefaultFolders(const std::string& dataFolder) {
  return {dataFolder.empty() ? ORVANE_DATA_DIR : dataFolder, ORVANE_STAGED_CURVES};
}

// Defined here, like the destructor, because the unique_ptr member needs LiveShaders complete and
// the header only forward-declares it.
LiveTuning::LiveTuning() = default;

// Graphics holds a raw pointer to _shaders, so it is withdrawn before the member is destroyed.
LiveTuning::~LiveTuning() {
  if (_shaders) Graphics::SetShaderSource(nullptr);
}

bool LiveTuning::Open(const Folders& folders, platform::FileWatch::Method method) {
  _folders = {Normal(folders.data), folders.curvesFile.empty() ? std::string() : Normal(folders.curvesFile)};
  // data/ itself too, for a scratch.dat of the demo maker's own.
  std::vector<std::string> watched = {_folders.data, _folders.data + "/blackboard", _folders.data + "/shaders"};
  const std::string curvesFolder = platform::Utf8FromPath(platform::PathFromUtf8(CurvesFile()).parent_path());
  if (!CurvesFile().empty() && curvesFolder != _folders.data &&
      std::filesystem::is_directory(platform::PathFromUtf8(curvesFolder))) {
    watched.push_back(curvesFolder);
  }
  if (!_watch.Open(watched, method)) {
    LOG_WARN_NP << "live: cannot watch " << _folders.data << " (it needs blackboard/ and shaders/ folders)";
    return false;
  }
  _shaders = std::make_unique<LiveShaders>(_folders.data + "/shaders");
  Graphics::SetShaderSource(_shaders.get());
  LOG_INFO_NP << "live: tuning from " << _folders.data << " ("
              << (_watch.UsedMethod() == platform::FileWatch::Method::Notify ? "change notification" : "polling")
              << ")";
  // The curves in force until the folder's own are read: the archive's.
  if (g_ResourceManager && g_Blackboard && !g_Blackboard->DataFileName().empty()) {
    RESOURCE_MANAGER.LoadFile(g_Blackboard->DataFileName().c_str(), &_curves);
  }
  ReloadBlackboard("loaded the blackboard from " + _folders.data + "/blackboard");
  return true;
}

// The curves live in data/ when a demo maker keeps a copy there; otherwise the build's own, which
// the beat tool rewrites when the soundtrack changes.
std::string LiveTuning::CurvesFile() const {
  const std::string own = _folders.data + "/scratch.dat";
  const bool ownExists = std::filesystem::exists(platform::PathFromUtf8(own));
  // With neither file present the result is still data/scratch.dat, so messages have a name to
  // show.
  return ownExists || _folders.curvesFile.empty() ? own : _folders.curvesFile;
}

bool LiveTuning::ReadsFrom(const std::string& path) const {
  namespace fs = std::filesystem;
  std::error_code unreadable;
  const fs::path file = platform::PathFromUtf8(path);
  // equivalent compares the files themselves, so another spelling or a link also matches; with the
  // error code a missing file counts as no match instead of throwing.
  if (fs::equivalent(file, platform::PathFromUtf8(CurvesFile()), unreadable)) return true;
  const fs::path folder = fs::absolute(file, unreadable).parent_path();
  for (const std::string& sources : {_folders.data + "/blackboard", _folders.data + "/shaders"}) {
    if (fs::equivalent(folder, platform::PathFromUtf8(sources), unreadable)) return true;
  }
  return false;
}

void LiveTuning::Poll(int64_t now) {
  _now = now;
  for (std::string& path : _watch.TakeChanged()) {
    // Only the first path of a batch sets _firstChange. Changes seen at 0 and 60 ms are due at 210
    // ms; changes every 100 ms never leave 150 ms of quiet and are due at 500 ms.
    if (_pending.empty()) _firstChange = now;
    _pending.insert(std::move(path));
    _lastChange = now;
  }
  // Files that never stay quiet (a tool saving over and over) are still taken every LONGEST_WAIT.
  if (!_pending.empty() && (now - _lastChange >= SETTLE_TIME || now - _firstChange >= LONGEST_WAIT)) {
    // Copied out and cleared before reloading, so that later changes start a new batch; the set
    // has already sorted the paths and dropped duplicates.
    const std::vector<std::string> changed(_pending.begin(), _pending.end());
    _pending.clear();
    std::string parts;
    bool blackboard = false;
    for (const std::string& path : changed) {
      const bool part = path.rfind(_folders.data + "/blackboard/", 0) == 0 && path.ends_with(".bb");
      if (part) parts += (parts.empty() ? "" : ", ") + FileName(path);
      blackboard = blackboard || part || path == CurvesFile();
    }
    if (blackboard) ReloadBlackboard("reloaded " + (parts.empty() ? FileName(CurvesFile()) : parts));
    ReloadShaders(changed);
  }
  if (_messageUntil != 0 && now >= _messageUntil) {
    _messageUntil = 0;
    if (_titleSink) _titleSink("");
  }
}

bool LiveTuning::ReloadBlackboard(const std::string& success) {
  if (!g_Blackboard) return false;
  BlackboardParts parts;
  std::string error;
  if (!parts.Read(_folders.data + "/blackboard", error)) {
    Report(false, error);
    return false;
  }
  // An editor that saves in place truncates the file before it writes it: a reload that falls in
  // between sees an empty part, and the write that follows brings another reload. A part meant to
  // hold nothing is deleted instead.
  for (const BlackboardParts::Part& part : parts.parts) {
    if (part.size == 0) {
      Report(false, part.name + ": is empty (a save caught half-way?)");
      return false;
    }
  }
  if (parts.parts.empty()) {
    Report(false, "blackboard: holds no .bb parts");
    return false;
  }
  // A curves file gone missing (deleted, or between an editor's delete and write) keeps the curves
  // in force rather than dropping every one of them; one that is there but cannot be taken (not a
  // regular file, too large) is refused like a broken part.
  std::vector<char> curves;
  std::string problem;
  const platform::ReadOutcome read =
      platform::ReadRegularFile(CurvesFile(), platform::MAX_SOURCE_FILE_BYTES, curves, problem);
  if (read == platform::ReadOutcome::Refused) {
    Report(false, FileName(CurvesFile()) + ": " + problem);
    return false;
  }
  const bool found = read == platform::ReadOutcome::Read;
  if (!found) curves = _curves;
  const bool keptCurves = !found && !curves.empty();
  Blackboard::ParseFailure failure;
  if (!g_Blackboard->Reload(parts.text, found || keptCurves ? &curves : nullptr, &failure)) {
    const bool inCurves = failure.offset == Blackboard::ParseFailure::IN_DATA_FILE;
    Report(false, (inCurves ? FileName(CurvesFile()) : parts.Place(failure.offset)) + ": error: " + failure.reason);
    return false;
  }
  _curves = std::move(curves);
  Report(true, keptCurves ? success + " (" + FileName(CurvesFile()) + " cannot be read: the curves in force are kept)"
                          : success);
  return true;
}

void LiveTuning::ReloadShaders(const std::vector<std::string>& changed) {
  if (!_shaders || !g_Graphics) return;
  const LiveShaders::Outcome outcome = _shaders->Reload(changed);
  // Refusals go first, so that when some shaders did reload, the success is what stays in the
  // title.
  for (const std::string& refusal : outcome.refusals) Report(false, refusal);
  if (outcome.reloaded.empty()) return;
  // One line however many shaders a save touched: the saved files, and how many sources were
  // recompiled when that is more than were saved (an included file).
  std::string saved;
  size_t savedCount = 0;
  for (const std::string& path : changed) {
    if (!_shaders->Uses(path)) continue;
    saved += (saved.empty() ? "" : ", ") + FileName(path);
    ++savedCount;
  }
  std::string text = "reloaded " + saved;
  // Saving one common.hlsl that three sources include gives "reloaded common.hlsl (3 shader
  // files)"; if a single other source was recompiled, its name is given instead.
  if (outcome.reloaded.size() == 1 && saved != outcome.reloaded.front()) {
    text += " (" + outcome.reloaded.front() + ")";
  } else if (outcome.reloaded.size() > savedCount) {
    text += " (" + std::to_string(outcome.reloaded.size()) + " shader files)";
  }
  Report(true, text);
}

void LiveTuning::Report(bool ok, const std::string& text) {
  if (ok) {
    LOG_INFO_NP << "live: " << text;
  } else {
    LOG_WARN_NP << "live: " << text;
  }
  _lastMessage = text;
  _messageUntil = _now + MESSAGE_TIME;
  if (_titleSink) _titleSink(text);
}

}  // namespace kelv
