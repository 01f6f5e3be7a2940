#pragma once
// GPU time of every pass, for the timing report. A timestamp is queued when an effect starts to
// render and behind every draw and dispatch (of a group of draws, behind its last); they are read
// back once the GPU has passed them, a few frames later, so measuring never makes the CPU wait. A
// pass takes the time from the timestamp before it (the previous pass's, or its effect's start) to
// its own.

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "graphics/pass_watcher.hpp"

namespace kelv {

class PassTimer : public PassWatcher {
 public:
  struct Pass {
    double demoSeconds = 0;
    std::string effect;
    int32_t index = 0;   // the pass's place in its effect's frame, from 0
    std::string target;  // what it wrote
    std::string shader;  // the pixel or compute shader, as "stem (Entry)"
    std::string draws;   // what it drew: "12000 triangles", "3000 points", "full screen", "compute",
                         // a group "24 draws"
    double gpuMs = 0;
  };

  // Times every pass of `context` from now on, until destroyed.
  explicit PassTimer(DeviceContext* context) : PassWatcher(context) {}
  ~PassTimer() override;

  // An effect starts to render at this demo time: its first pass is timed from here.
  void BeginEffect(const std::string& effect, double demoSeconds) override;
  // The draws from here to EndGroup are one pass of `name`, timed with one timestamp behind the
  // last of them: the overlay's dozens of small draws, which are one thing to the person reading
  // the times. The next BeginEffect ends a group left open.
  void BeginGroup(const std::string& name, double demoSeconds);
  void EndGroup();

  // The passes the GPU has finished since the last call, in order. With wait, every pass issued.
  std::vector<Pass> Collect(bool wait = false);
  // What the last Collect returned, for a second reader of the same frames (the overlay beside the
  // timing report).
  const std::vector<Pass>& LastCollected() const { return _lastCollected; }

 private:
  // The timestamps in the order they were queued; a pass's time runs from the one before it.
  struct Stamp {
    uint32_t query = 0;
    bool isPass = false;  // false: an effect's start
    Pass pass;
  };
  void Watch(const gpu::PassWrites& writes) override;

  std::optional<Stamp> _group;  // the open group's pass, from its first draw on
  bool _grouping = false;
  uint32_t _groupDraws = 0;
  std::vector<Pass> _lastCollected;
  int32_t _nextIndex = 0;
  std::deque<Stamp> _stamps;
  bool _started = false;    // a first timestamp is queued
  uint64_t _previous = 0;   // the time of the last timestamp read
};

}  // namespace kelv
