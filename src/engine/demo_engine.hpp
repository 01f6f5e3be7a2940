#pragma once
// The demo engine: the registry of effect factories, the timeline built from the demo
// configuration, the demo and real-time clocks, and the soundtrack that follows the demo clock.
//
// Every frame Tick converts the demo time elapsed into whole 0.01 s fixed steps (keeping the
// remainder), moves every effect's free-flying camera with the real-time delta, retires ended
// effects from the front of the active queue, updates the active ones, activates the pending ones
// whose start has come and renders the active ones in queue order.
//
// The clocks read a CounterSource: the system counter by default, or one the caller steps, which
// is how an offline capture runs the timeline headless at exactly 1/N s per frame:
//
//   ManualCounter counter;
//   engine.SetCounterSource(&counter);
//   engine.Start();
//   for (int64_t frame = 0; !engine.IsFinished(); ++frame) {
//     counter.SetFrame(frame, fps);
//     engine.Tick();
//   }
//
// Main thread only.

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base_effect.hpp"
#include "engine/timer.hpp"
#include "platform/audio/audio.hpp"

namespace kelv {

struct DemoSettings;

class DemoEngine {
 public:
  static constexpr float FIXED_STEP = 0.01f;  // seconds
  static constexpr int32_t WARM_UP_PASSES = 3;

  DemoEngine();
  ~DemoEngine();
  DemoEngine(const DemoEngine&) = delete;
  DemoEngine& operator=(const DemoEngine&) = delete;

  // A second registration under the same name is logged and ignored.
  void RegisterFactory(const std::string& name, EffectFactory factory);

  // Plays the soundtrack on the clock alone, opening no sound device: a capture renders offline and
  // must be heard nowhere. Call before Init.
  void PlayWithoutSoundDevice() { _soundDevice = 0; }

  // Loads the demo configuration from the archive, creates and initialises its effects, opens the
  // soundtrack and builds the timeline at demo time 0. False after any recorded failure. The
  // application instance is not needed here and may be null.
  bool Init(const char* config, void* instance = nullptr);
  bool ApplySettings(const DemoSettings& settings);
  // Hands the effect the text of its settings file; false when the file cannot be loaded.
  bool LoadConfigFile(const std::string& filename, BaseEffect* effect);

  // Places an effect the caller created on the timeline; the engine owns it from here.
  void AddEffect(BaseEffect* effect, int64_t startTime, int64_t endTime);

  // Warm-up passes, then the soundtrack and both clocks start.
  bool Start();
  void Tick();

  int64_t Pos();  // demo time in ticks (samples the demo clock)
  // While looping, a seek to the loop's end or past it (or past the timeline's end) goes to the
  // loop's start, as the clock does when it gets there; otherwise a seek past the end ends the demo.
  void Seek(int64_t t);
  // From now on, a tick that finds the demo clock at or past `end` first seeks back to `start`, so
  // a section plays over and over with its music; an end past the timeline loops when the last
  // effect has ended. An end not after the start turns looping off.
  void SetLoop(int64_t start, int64_t end);
  bool Looping() const { return _loopEnd > _loopStart; }
  // The end of the timeline: the latest end of an effect (0 without effects).
  int64_t End() const;
  bool IsPaused() const { return !_demoTimer.running; }
  void SetPaused(bool paused);
  bool IsFinished() const { return _expiredEffects.size() == _effects.size(); }
  // Re-sorts the effects by start and refiles each in exactly one queue at the current demo time.
  void ResetTimeline();

  // While false, Tick plays its frames without drawing them: every effect's RenderUnseen runs where
  // its Render would. A capture's span plays the frames before its first this way.
  void SetDrawing(bool drawing) { _drawing = drawing; }

  // Null restores the system counter. Set before Start; the source must outlive the engine's use.
  void SetCounterSource(CounterSource* counter);

  struct Settings {
    std::string soundtrack;  // file-system path, relative to the application root
    bool silent = false;
    int32_t rowsPerBeat = 8;         // the tempo a sync-tracker editor counts rows in
    float beatsPerMinute = 120.0f;
  };

  std::deque<BaseEffect*> _activeEffects;   // in the order they entered
  std::deque<BaseEffect*> _pendingEffects;  // in start order
  std::deque<BaseEffect*> _expiredEffects;
  std::vector<BaseEffect*> _effects;        // owning; sorted by start at every rebuild
  Timer _demoTimer;                         // paused and moved by the user
  Timer _realTimer;                         // never paused or moved; drives the cameras
  Settings _settings;
  std::unordered_map<std::string, EffectFactory> _effectFactories;
  uint32_t _nextEffectId = 1;
  platform::HSTREAM _stream = 0;
  int32_t _soundDevice = -1;  // -1: the system's default output; 0: no device at all
  UpdateState _updateState;                 // for effects' first updates
  FixedUpdateState _fixedUpdateState;       // for effects' first fixed steps
  BaseEffect* _forceEffect = nullptr;
  bool _forceFirstFrame = false;
  double _fixedAccumulator = 0.0;           // seconds of demo time not yet run as fixed steps
  int64_t _loopStart = 0;                   // ticks; looping only when _loopEnd > _loopStart
  int64_t _loopEnd = 0;

 private:
  int64_t ReadCounter() { return _counter->Read(); }
  void OpenSoundtrack();
  void StartSoundtrack();
  void TickForced(int64_t now, const UpdateState& frame, const FixedUpdateState& fixedFrame,
                  int32_t count);

  bool _drawing = true;
  SystemCounter _systemCounter;
  CounterSource* _counter = &_systemCounter;
};

// The one engine of the process; null until the application creates it.
extern DemoEngine* g_DemoEngine;

// Whole fixed steps in a frame of demoDelta ticks plus the carried remainder; updates the
// remainder. Exposed so its arithmetic can be checked on its own.
int32_t ConsumeFixedSteps(int64_t demoDelta, double* accumulator, int64_t frequency = COUNTER_FREQUENCY);

}  // namespace kelv
