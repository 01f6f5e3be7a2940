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
  EndGroup();
  Collect(true);  // gives every query back to the context
}

void PassTimer::BeginEffect(const std::string& effect, double demoSeconds) {
  EndGroup();
  PassWatcher::BeginEffect(effect, demoSeconds);
  _nextIndex = 0;
  _stamps.push_back({_context->WriteTimestamp(), false, {}});
  _started = true;
}

void PassTimer::BeginGroup(const std::string& name, double demoSeconds) {
  BeginEffect(name, demoSeconds);
  _grouping = true;
}

void PassTimer::EndGroup() {
  _grouping = false;
  if (!_group) return;
  if (_groupDraws > 1) _group->pass.draws = std::to_string(_groupDraws) + " draws";
  _group->query = _context->WriteTimestamp();
  _stamps.push_back(std::move(*_group));
  _group.reset();
}

void PassTimer::Watch(const gpu::PassWrites& writes) {
  if (!_started) BeginEffect(_effect, _demoSeconds);  // a pass before any effect: time it from here
  if (_group) {
    ++_groupDraws;
    return;
  }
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
  if (_grouping) {  // named after its first draw; its timestamp comes at the end
    _group = std::move(stamp);
    _groupDraws = 1;
    return;
  }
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
