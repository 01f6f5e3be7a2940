#include "engine/demo_engine.hpp"

#include <algorithm>
#include <utility>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/graphics.hpp"
#include "platform/system/clock.hpp"
#include "support/camera.hpp"

namespace kelv {

namespace {

// Runs work and adds the CPU time it took to total (for the timing report).
template <typename Work>
void Timed(int64_t& total, Work&& work) {
  const int64_t start = platform::PerformanceCounter();
  work();
  total += platform::PerformanceCounter() - start;
}

// Renders one effect, its CPU time added to the timing report, its passes named after it; or, in
// a frame not drawn, carries only what its Render leaves for later frames.
void RenderEffect(BaseEffect* effect, int64_t demoTime, bool drawing) {
  if (!drawing) {
    Timed(effect->_renderTime, [&] { effect->RenderUnseen(); });
    return;
  }
  if (g_Graphics) g_Graphics->BeginEffectRender(effect->_instanceName, TicksToSeconds(demoTime));
  Timed(effect->_renderTime, [&] { effect->Render(); });
}

}  // namespace

using namespace platform;

DemoEngine* g_DemoEngine = nullptr;

int32_t ConsumeFixedSteps(int64_t demoDelta, double* accumulator, int64_t frequency) {
  // The delta truncated to whole microseconds; the step compared in single precision, as the
  // effects' own 0.01f arithmetic sees it.
  const double x =
      double(int64_t(double(demoDelta) * 1000000.0 / double(frequency))) * 0.000001 + *accumulator;
  const int32_t count = int32_t(x / double(DemoEngine::FIXED_STEP));
  *accumulator = x - double(float(count) * DemoEngine::FIXED_STEP);
  return count;
}

DemoEngine::DemoEngine() {
  // Every effect's cameras project onto the default back buffer; the display exists by now.
  if (g_Graphics != nullptr && g_Graphics->DefaultSwapChain() != nullptr) {
    const Viewport& viewport = g_Graphics->DefaultSwapChain()->viewport;
    SetCameraViewport(viewport.Width, viewport.Height);
  }
}

DemoEngine::~DemoEngine() {
  for (BaseEffect* effect : _effects) delete effect;
  _effects.clear();
  _activeEffects.clear();
  _pendingEffects.clear();
  _expiredEffects.clear();
  _forceEffect = nullptr;
  BASS_StreamFree(_stream);
  BASS_Free();
  _stream = 0;
}

void DemoEngine::SetCounterSource(CounterSource* counter) {
  _counter = counter != nullptr ? counter : &_systemCounter;
}

void DemoEngine::RegisterFactory(const std::string& name, EffectFactory factory) {
  if (_effectFactories.contains(name)) {
    LOG_ERROR << "Duplicate factory registration: " << name;
    return;
  }
  _effectFactories.emplace(name, std::move(factory));
}

void DemoEngine::AddEffect(BaseEffect* effect, int64_t startTime, int64_t endTime) {
  _effects.push_back(effect);
  effect->_endTime = endTime;
  effect->_startTime = startTime;
}

void DemoEngine::OpenSoundtrack() {
  INIT_SOFT(BASS_Init(_soundDevice, 44100, 0, 0, 0));
  INIT_SOFT(_stream = BASS_StreamCreateFile(false, _settings.soundtrack.c_str(), 0, 0, BASS_STREAM_PRESCAN));
}

void DemoEngine::StartSoundtrack() {
  BASS_Start();
  BASS_ChannelPlay(_stream, false);
  // Never set back: a silent run stays silent through pauses and seeks.
  if (_settings.silent) BASS_ChannelSetAttribute(_stream, BASS_ATTRIB_VOL, 0.0f);
}

void DemoEngine::ResetTimeline() {
  const int64_t now = _demoTimer.Sample(ReadCounter());
  _demoTimer.previous = now;  // the next frame's delta starts here

  std::stable_sort(_effects.begin(), _effects.end(),
                   [](const BaseEffect* a, const BaseEffect* b) { return a->_startTime < b->_startTime; });
  _activeEffects.clear();
  _pendingEffects.clear();
  _expiredEffects.clear();
  for (BaseEffect* effect : _effects) {
    effect->_running = effect->_startTime <= now && now <= effect->_endTime;
    if (now < effect->_startTime) {
      _pendingEffects.push_back(effect);
    } else if (now > effect->_endTime) {
      _expiredEffects.push_back(effect);
    } else {
      _activeEffects.push_back(effect);
    }
  }
}

bool DemoEngine::Start() {
  for (int32_t pass = 0; pass < WARM_UP_PASSES; ++pass) {
    for (BaseEffect* effect : _effects) {
      if (_forceEffect != nullptr && effect != _forceEffect) continue;
      effect->FixedUpdate(_fixedUpdateState);
      effect->Update(_updateState);
      RenderEffect(effect, 0, true);
    }
  }
  StartSoundtrack();
  _demoTimer.Start(ReadCounter());
  _realTimer.Start(ReadCounter());
  if (_forceEffect != nullptr) Seek(_forceEffect->_startTime);
  return true;
}

int64_t DemoEngine::Pos() { return _demoTimer.Sample(ReadCounter()); }

void DemoEngine::Seek(int64_t t) {
  // Else the timeline would be over before the tick that wraps, and the demo would end.
  if (Looping() && t >= std::min(_loopEnd, End())) t = _loopStart;
  if (_forceEffect != nullptr && t < _forceEffect->_startTime) t = _forceEffect->_startTime;
  _demoTimer.Set(t);
  if (_stream != 0) {
    // The music goes to the demo time truncated to whole milliseconds; a position before the
    // start plays from the start.
    const QWORD pos = BASS_ChannelSeconds2Bytes(_stream, TicksToWholeMilliseconds(t));
    BASS_ChannelSetPosition(_stream, pos, BASS_POS_BYTE);
  }
  ResetTimeline();
}

int64_t DemoEngine::End() const {
  int64_t end = 0;
  for (const BaseEffect* effect : _effects) end = std::max(end, effect->_endTime);
  return end;
}

void DemoEngine::SetLoop(int64_t start, int64_t end) {
  _loopStart = start;
  _loopEnd = end;
}

void DemoEngine::SetPaused(bool paused) {
  if (paused) {
    if (_stream != 0) BASS_ChannelPause(_stream);
    _demoTimer.Stop();
  } else {
    if (_stream != 0) BASS_ChannelPlay(_stream, false);
    _demoTimer.Start(ReadCounter());
  }
}

void DemoEngine::Tick() {
  // Seeking as the keys do: the music follows, and the frame runs from the loop's start.
  if (Looping() && Pos() >= _loopEnd) Seek(_loopStart);
  const int64_t r = _realTimer.Sample(ReadCounter());
  const int64_t realDelta = r - _realTimer.previous;
  _realTimer.previous = r;

  const int64_t now = _demoTimer.Sample(ReadCounter());
  const int64_t demoDelta = now - _demoTimer.previous;
  _demoTimer.previous = now;
  const bool paused = !_demoTimer.running;

  FixedUpdateState fixedFrame{now, 0, FIXED_STEP, paused};
  UpdateState frame{now, 0, demoDelta, paused};
  const int32_t count = ConsumeFixedSteps(demoDelta, &_fixedAccumulator);

  // Cameras fly on real time, so they keep moving while the demo is paused.
  const float realSeconds = TicksToSeconds(realDelta);
  for (BaseEffect* effect : _effects) {
    effect->_freeflyCamera.Update(realSeconds);
    effect->_updateTime = effect->_renderTime = 0;
  }

  if (_forceEffect != nullptr) {
    TickForced(now, frame, fixedFrame, count);
    return;
  }

  // Only the front is examined: an effect behind one still running stays active until
  // everything ahead of it has been retired.
  while (!_activeEffects.empty() && _activeEffects.front()->_endTime <= now) {
    BaseEffect* effect = _activeEffects.front();
    _activeEffects.pop_front();
    _expiredEffects.push_back(effect);
    effect->_running = false;
  }

  for (BaseEffect* effect : _activeEffects) {
    fixedFrame.localTime = now - effect->_startTime;
    frame.localTime = now - effect->_startTime;
    Timed(effect->_updateTime, [&] {
      for (int32_t i = 0; i < count; ++i) effect->FixedUpdate(fixedFrame);
      effect->Update(frame);
    });
  }

  _updateState.globalTime = now;
  _fixedUpdateState.globalTime = now;
  _updateState.paused = paused;
  _fixedUpdateState.paused = paused;

  // An effect whose end has passed too is activated all the same and retired by a later tick.
  while (!_pendingEffects.empty() && _pendingEffects.front()->_startTime <= now) {
    BaseEffect* effect = _pendingEffects.front();
    _pendingEffects.pop_front();
    _activeEffects.push_back(effect);
    effect->_running = true;
    _updateState.localTime = now - effect->_startTime;
    _fixedUpdateState.localTime = now - effect->_startTime;
    Timed(effect->_updateTime, [&] {
      effect->OnStart();
      effect->Update(_updateState);
      effect->FixedUpdate(_fixedUpdateState);
    });
  }

  for (BaseEffect* effect : _activeEffects) RenderEffect(effect, now, _drawing);
  // A loop that ends past the timeline goes back when the last effect has ended, rather than
  // letting the demo finish.
  if (Looping() && IsFinished()) Seek(_loopStart);
}

void DemoEngine::TickForced(int64_t now, const UpdateState& frame,
                            const FixedUpdateState& fixedFrame, int32_t count) {
  BaseEffect* effect = _forceEffect;
  UpdateState update = frame;
  FixedUpdateState fixed = fixedFrame;
  update.localTime = now - effect->_startTime;
  fixed.localTime = now - effect->_startTime;
  if (_forceFirstFrame) {
    // The first frame runs on the kept records, whose times are still zero.
    _forceFirstFrame = false;
    Timed(effect->_updateTime, [&] {
      effect->Update(_updateState);
      effect->FixedUpdate(_fixedUpdateState);
    });
    RenderEffect(effect, now, _drawing);
    return;
  }
  Timed(effect->_updateTime, [&] {
    effect->Update(update);
    for (int32_t i = 0; i < count; ++i) effect->FixedUpdate(fixed);
  });
  RenderEffect(effect, now, _drawing);
}

}  // namespace kelv
