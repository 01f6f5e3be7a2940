#include "graphics/pass_timer.hpp"

#include "graphics/graphics.hpp"

namespace kelv {

namespace {

std::string DrawsOf(const gpu::PassWrites& writes) {
  if (writes.dispatch) return "compute, " + std::to_string(writes.elements) + " groups";
  switch (writes.topology) {
    case D3D11_PRIMITIVE_TOPOLOGY_POINTLIST: return std::to_string(writes.elements) + " points";
    case D3D11_PRIMITIVE_TOPOLOGY_LINELIST: return std::to_string(writes.elements / 2) + " lines";
    case D3D11_PRIMITIVE_TOPOLOGY_LINESTRIP: return "a strip of " + std::to_string(writes.elements) + " vertices";
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST:
      // The post-processing passes draw one or two triangles over the whole target.
      return writes.elements <= 6 ? "full screen" : std::to_string(writes.elements / 3) + " triangles";
    case D3D11_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP:
      return std::to_string(writes.elements > 2 ? writes.elements - 2 : 0) + " triangles";
    default: return "nothing";
  }
}

}  // namespace

PassTimer::~PassTimer() {
  Collect(true);  // gives every query back to the context
}

void PassTimer::BeginEffect(const std::string& effect, double demoSeconds) {
  PassWatcher::BeginEffect(effect, demoSeconds);
  _nextIndex = 0;
  _stamps.push_back({_context->WriteTimestamp(), false, {}});
  _started = true;
}

void PassTimer::Watch(const gpu::PassWrites& writes) {
  if (!_started) BeginEffect(_effect, _demoSeconds);  // a pass before any effect: time it from here
  Stamp stamp{0, true, {}};
  Pass& pass = stamp.pass;
  pass.demoSeconds = _demoSeconds;
  pass.effect = _effect;
  pass.index = _nextIndex++;
  // Named now: the objects are only pointers, and pooled targets change hands within a frame.
  if (g_Graphics) {
    pass.target = writes.count > 0 ? g_Graphics->DescribeTexture(writes.targets[0]) : "nothing";
    pass.shader = g_Graphics->DescribeShader(writes.shader);
  }
  pass.draws = DrawsOf(writes);
  stamp.query = _context->WriteTimestamp();
  _stamps.push_back(std::move(stamp));
}

std::vector<PassTimer::Pass> PassTimer::Collect(bool wait) {
  std::vector<Pass> done;
  while (!_stamps.empty()) {
    Stamp& stamp = _stamps.front();
    uint64_t time = _previous;
    // Waiting, a timestamp that cannot be read is lost: its pass counts as taking no time.
    if (!_context->ReadTimestamp(stamp.query, time, wait) && !wait) break;
    if (stamp.isPass) {
      stamp.pass.gpuMs = double(time - _previous) / 1e6;
      done.push_back(std::move(stamp.pass));
    }
    _previous = time;
    _stamps.pop_front();
  }
  _lastCollected = done;
  return done;
}

}  // namespace kelv
