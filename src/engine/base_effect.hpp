#pragma once
// The effect interface: what every visual effect derives from, how the engine creates one by name,
// and the time records the engine hands it each frame.
//
// Call order for one effect: factory -> OnConfigChanged(settings text) -> Init -> three warm-up
// passes (FixedUpdate, Update, Render with all times zero) -> per frame while active: its fixed
// steps and one Update, then Render after every effect is updated. OnStart runs each time the
// running timeline reaches the effect's start (not when a seek drops it straight into the middle).
// A frame played without drawing calls RenderUnseen where it would call Render.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/timer.hpp"
#include "support/camera.hpp"

namespace kelv {

class GraphicsContext;
struct FreeflyCameraSettings;

// Passed to Update once per frame. Times in ticks.
struct UpdateState {
  int64_t globalTime = 0;  // demo time of this frame
  int64_t localTime = 0;   // globalTime minus the effect's start
  int64_t delta = 0;       // demo time since the previous frame; 0 while paused and on a first update
  bool paused = false;
};

// Passed to each fixed step. Every step of one frame carries the same times.
struct FixedUpdateState {
  int64_t globalTime = 0;
  int64_t localTime = 0;
  float delta = 0.01f;  // seconds; one fixed step
  bool paused = false;
};

class BaseEffect {
 public:
  BaseEffect(const std::string& instanceName, const std::string& configName, uint32_t id);
  virtual ~BaseEffect() = default;
  BaseEffect(const BaseEffect&) = delete;
  BaseEffect& operator=(const BaseEffect&) = delete;

  // The full settings text, not NUL-terminated (possibly empty). The engine ignores the answer.
  virtual bool OnConfigChanged(const std::vector<char>& buf);
  // One-time creation of everything the effect draws with; false stops start-up.
  virtual bool Init();
  virtual bool Update(const UpdateState& state);
  virtual bool FixedUpdate(const FixedUpdateState& state);
  virtual bool Render();
  // Called instead of Render in a frame that is played but not drawn (a parallel capture's span
  // runs the frames before its own this way, so that it starts where a whole run would be). Does
  // what Render does that later frames depend on, and draws nothing; the base does nothing, which
  // is right for an effect whose Render only reads what its updates made.
  virtual void RenderUnseen();
  virtual bool OnStart();
  virtual const char* FactoryName() const = 0;

  // Places the free-flying camera as the effect's settings record says.
  void ApplyCameraSettings(const FreeflyCameraSettings& settings);

  std::string _instanceName;
  uint32_t _id;
  int64_t _startTime = 0;  // ticks on the timeline; written by the engine
  int64_t _endTime = 0;
  bool _running = false;   // true while in the engine's active queue
  std::string _configName;
  GraphicsContext* _ctx;  // null when made without a display (tools, tests)
  FreeflyCamera _freeflyCamera;

  // CPU time of this effect in the last Tick (counter ticks): its fixed steps and update, its render.
  int64_t _updateTime = 0;
  int64_t _renderTime = 0;
};

// Creates an effect from its instance name, settings file name and id; the caller owns it.
using EffectFactory = std::function<BaseEffect*(const char* name, const char* configName, uint32_t id)>;

}  // namespace kelv
