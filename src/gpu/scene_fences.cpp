#include "gpu/scene_fences.hpp"

#include <cstdlib>
#include <cstring>

#include "gpu/opengl.hpp"

namespace kelv::gpu {

namespace {

GLsync MakeFence() { return glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0); }

bool Signalled(void* sync) {
  const GLenum status = glClientWaitSync(static_cast<GLsync>(sync), 0, 0);
  return status == GL_ALREADY_SIGNALED || status == GL_CONDITION_SATISFIED;
}

}  // namespace

SceneFences::~SceneFences() {
  // Once a fence made now is signalled, the rasteriser is past every held one.
  if (GLsync last = MakeFence()) {
    while (glClientWaitSync(last, 0, 1000000000) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(last);
  }
  for (const Probe& probe : _probes) glDeleteSync(static_cast<GLsync>(probe.sync));
  for (void* hold : _holds) glDeleteSync(static_cast<GLsync>(hold));
  for (const KeptQuery& kept : _keptQueries) _spareQueries.push_back(kept.query);
  if (!_spareQueries.empty()) glDeleteQueries(GLsizei(_spareQueries.size()), _spareQueries.data());
}

void SceneFences::Hold() {
  GLsync hold = MakeFence();
  if (!hold) return;  // out of memory: the driver has said so through the error callback
  _holds.push_back(hold);
  if (++_sinceProbe == HOLDS_PER_PROBE) {
    _sinceProbe = 0;
    if (GLsync probe = MakeFence()) _probes.push_back({probe, _firstHold + _holds.size() - 1});
  }
  Release();
}

void SceneFences::KeepCurrent() {
  _keptQueries.push_back({QueueTimestamp(_spareQueries), _firstHold + _holds.size()});
}

// A signalled probe lets go of the holds made before its twin: their fences are older than its
// own. The twin itself stays until a later probe is signalled, as a thread may still be unlocking
// the probe's fence. A kept query goes with the holds made before it.
void SceneFences::Release() {
  while (!_probes.empty() && Signalled(_probes.front().sync)) {
    for (; _firstHold < _probes.front().twin; ++_firstHold) {
      glDeleteSync(static_cast<GLsync>(_holds.front()));
      _holds.pop_front();
    }
    while (!_keptQueries.empty() && _keptQueries.front().nextHold < _probes.front().twin) {
      _spareQueries.push_back(_keptQueries.front().query);
      _keptQueries.pop_front();
    }
    glDeleteSync(static_cast<GLsync>(_probes.front().sync));
    _probes.pop_front();
  }
}

bool SceneFencesNeeded() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer || !std::strstr(renderer, "llvmpipe")) return false;
  // The driver reads its thread count from LP_NUM_THREADS as it starts; 0 rasterises on the
  // drawing thread, with no hand-over to race.
  const char* threads = std::getenv("LP_NUM_THREADS");
  if (!threads || !*threads) return true;
  char* end = nullptr;
  const long count = std::strtol(threads, &end, 0);
  return !(*end == '\0' && count == 0);
}

}  // namespace kelv::gpu
