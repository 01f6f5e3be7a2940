#pragma once
// Keeping the fences of Mesa's llvmpipe alive until its rasteriser threads are done with them.
// Internal to the GPU layer.
//
// llvmpipe records draws into a scene and hands each ended scene to its rasteriser threads with a
// fence of its own, which every thread signals as lock, count, broadcast, unlock. The drawing
// thread takes a full count as "done" without the lock: it recycles the scene at the next scene it
// starts (lp_setup_get_empty_scene) and drops the scene's reference to the fence. When that is the
// last reference, the fence is freed before the last thread has unlocked it, and the unlock writes
// into freed memory. A fence made later reaching its count proves the threads are past an earlier
// one: they finish each scene together before starting the next.
//
// So the context ends each scene itself with glFenceSync, which hands the scene over and takes a
// reference to its fence (the driver's latest) in the same call, and deletes that sync only once a
// fence made after it is seen signalled. The driver's reference is then never the last one while a
// thread may still be unlocking. Seeing a sync signalled drops its reference, so every eighth hold
// gets a twin, the probe, which is the one asked.
//
// What the driver ends inside one call cannot be kept this way, only the last scene of the call. A
// scene that outgrows the driver's memory for a scene (36 MiB) is ended inside the draw that fills
// it (the landscape's terrain fills several a frame). Those fences are kept another way: llvmpipe
// gives a timestamp query a reference to the fence of the scene it lands in, held until the query
// is written again or deleted. The context draws a long list in runs shorter than any scene holds,
// with a query written before each run, so that every scene ended inside the draw holds one; the
// queries are let go of as the holds are. Mip generation, which ends a scene a level inside one
// call, stays exposed, though only when the rasteriser finishes one of those just as the drawing
// thread starts a scene.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace kelv::gpu {

class SceneFences {
 public:
  SceneFences() = default;
  ~SceneFences();  // waits for the rasteriser, then lets every fence go
  SceneFences(const SceneFences&) = delete;
  SceneFences& operator=(const SceneFences&) = delete;

  // Ends the scene being recorded (the rasteriser starts on it) and keeps its fence; lets go of
  // the fences the rasteriser is known to be past.
  void Hold();
  // Keeps the fence of the scene being recorded without ending the scene (a timestamp query).
  void KeepCurrent();

  // Holds not yet let go, for tests.
  size_t Held() const { return _holds.size(); }

 private:
  void Release();

  static constexpr uint32_t HOLDS_PER_PROBE = 8;

  std::deque<void*> _holds;  // GLsync, oldest first
  uint64_t _firstHold = 0;   // the number of the oldest hold among all made
  struct Probe {
    void* sync;
    uint64_t twin;  // the number of the hold made with it
  };
  std::deque<Probe> _probes;
  uint32_t _sinceProbe = 0;
  struct KeptQuery {
    uint32_t query;
    uint64_t nextHold;  // the number of the first hold made after it: its scene ends by then
  };
  std::deque<KeptQuery> _keptQueries;
  std::vector<uint32_t> _spareQueries;  // let go of; writing one again takes a newer fence
};

// True when the current context's driver is llvmpipe with rasteriser threads.
bool SceneFencesNeeded();

}  // namespace kelv::gpu
