#pragma once
// A diagnostic for HDR passes: after every draw and dispatch that writes a floating-point target,
// the target is read back and scanned for NaN and infinity. Such a value is invisible where it is
// made and black wherever a blur or a tone curve carries it, so the first one is reported with
// everything needed to find its cause: the effect, the pass (target and shader), the demo time and
// the texel. Reading back stalls the GPU after every pass, so the check runs only when asked for.

#include <cstdint>
#include <vector>

#include "graphics/pass_watcher.hpp"

namespace kelv {

class FiniteCheck : public PassWatcher {
 public:
  // Watches every pass of `context` from now on, until destroyed.
  explicit FiniteCheck(DeviceContext* context) : PassWatcher(context) {}

  // Passes that wrote at least one non-finite texel; the first is logged, the rest only counted.
  int64_t FailedPasses() const { return _failedPasses; }

 private:
  void Watch(const gpu::PassWrites& writes) override;

  int64_t _failedPasses = 0;
  std::vector<float> _texels;
};

}  // namespace kelv
