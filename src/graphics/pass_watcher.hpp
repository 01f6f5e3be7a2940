#pragma once
// Something that looks at every draw and dispatch of a context while it lives (the check for
// non-finite values, the GPU pass timer): it registers itself as one of the context's pass
// observers and is told which effect renders the passes that follow.

#include <cstdint>
#include <string>

#include "graphics/gpu.hpp"

namespace kelv {

class PassWatcher {
 public:
  PassWatcher(const PassWatcher&) = delete;
  PassWatcher& operator=(const PassWatcher&) = delete;

  // An effect starts to render at this demo time.
  virtual void BeginEffect(const std::string& effect, double demoSeconds) {
    _effect = effect;
    _demoSeconds = demoSeconds;
  }

 protected:
  explicit PassWatcher(DeviceContext* context)
      : _context(context),
        _observer(context->AddPassObserver([this](const gpu::PassWrites& writes) { Watch(writes); })) {}
  virtual ~PassWatcher() { _context->RemovePassObserver(_observer); }

  // After every draw and dispatch, with what it wrote.
  virtual void Watch(const gpu::PassWrites& writes) = 0;

  DeviceContext* _context;
  std::string _effect = "(no effect)";
  double _demoSeconds = 0.0;

 private:
  uint32_t _observer;
};

}  // namespace kelv
