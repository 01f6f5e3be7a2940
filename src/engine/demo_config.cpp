// The demo engine's start-up: the demo configuration read from the archive, the effects it lists
// created through their factories and initialised, the soundtrack opened.
#include <string_view>
#include <vector>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "engine/demo_engine.hpp"
#include "parser/settings.hpp"
#include "parser/settings_reader.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {

bool DemoEngine::Init(const char* config, void*) {
  EnterScope();
  _fixedUpdateState = FixedUpdateState{};
  _updateState = UpdateState{};

  std::vector<char> buf;
  INIT_HARD(RESOURCE_MANAGER.LoadFile(config, &buf));
  // A malformed configuration throws from the reader and stops the program with the reason.
  const std::string_view text(buf.data(), buf.size());
  parser::ReadingFile reading(config, text);
  const DemoSettings settings = parser::ReadSettingsText<DemoSettings>(text);

  if (ApplySettings(settings)) {
    OpenSoundtrack();
    ResetTimeline();
  } else {
    RecordFailure(__FILE__, __LINE__, "ApplySettings(settings)");
  }
  return LeaveScope();
}

bool DemoEngine::ApplySettings(const DemoSettings& settings) {
  EnterScope();

  bool hasForceEffect = false;
  for (const EffectSetting& entry : settings.effects) {
    if (!entry.force) continue;
    INIT_HARD_MSG(!hasForceEffect, "Only a single effect can be marked as force!");
    hasForceEffect = true;
  }

  for (const EffectSetting& entry : settings.effects) {
    const auto it = _effectFactories.find(entry.factory);
    INIT_HARD_MSG(it != _effectFactories.end(), "Unable to find factory: " << entry.factory);

    BaseEffect* effect = it->second(entry.name.c_str(), entry.settings.c_str(), _nextEffectId++);
    AddEffect(effect, MillisecondsToTicks(entry.start_time), MillisecondsToTicks(entry.end_time));
    // A load failure is already recorded and fails this scope at its end.
    LoadConfigFile(entry.settings, effect);

    // With one entry forced, the others are created and configured but never initialised.
    if (!hasForceEffect || entry.force) {
      INIT_HARD(effect->Init());
      if (entry.force) {
        _forceEffect = effect;
        _forceFirstFrame = true;
      }
    }
  }

  _settings.soundtrack = settings.soundtrack;
  _settings.silent = settings.silent;
  _settings.rowsPerBeat = settings.rows_per_beat;
  _settings.beatsPerMinute = settings.beats_per_minute;
  return LeaveScope();
}

bool DemoEngine::LoadConfigFile(const std::string& filename, BaseEffect* effect) {
  std::vector<char> buf;
  if (!RESOURCE_MANAGER.LoadFile(filename.c_str(), &buf)) {
    RecordFailure(__FILE__, __LINE__, "RESOURCE_MANAGER.LoadFile(filename.c_str(), &buf)");
    LOG_ERROR_NP << "Error loading config file: " << filename;
    return false;
  }
  parser::ReadingFile reading(filename, std::string_view(buf.data(), buf.size()));
  return effect->OnConfigChanged(buf);
}

}  // namespace kelv
