#pragma once
// The maker's overlay: Dear ImGui panels over the running demo (timeline, frame times and passes,
// blackboard values, sync tracks, the free camera), shown and hidden with Tab in interactive play.
// Hidden, it takes no message and draws nothing; a capture never makes one.
//
//   Overlay overlay;
//   overlay.Init(context, width, height, links);
//   ... in the window procedure, before the demo's keys:
//   if (overlay.TakesMessage(message, wParam, lParam)) return 0;
//   ... after the frame is rendered, before Present:
//   overlay.Draw(engine, frameTimes);
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "graphics/pass_timer.hpp"
#include "overlay/overlay_renderer.hpp"
#include "overlay/timeline.hpp"
#include "platform/window/messages.hpp"
#include "sync/row_timing.hpp"

struct ImGuiContext;

namespace kelv {

class DemoEngine;
class SyncClient;
struct SyncTrack;

// What the overlay reads of the program above it, and how it moves the demo.
struct OverlayLinks {
  std::function<void(int64_t ticks)> seek;  // as the keys seek: the music and the editor follow
  const std::vector<SyncTrack>* tracks = nullptr;
  std::function<const SyncClient*()> syncClient;  // null without --sync
  RowTiming rows;
  bool live = false;               // under --live, Save writes into blackboardFolder
  std::string blackboardFolder;    // the sources live tuning reads
  bool statsCollects = false;      // the timing report collects the pass times; the overlay reads along
};

// One frame's CPU times in milliseconds.
struct FrameTimes {
  float update = 0;
  float render = 0;
  float whole = 0;
};

class Overlay {
 public:
  static constexpr int32_t FRAME_HISTORY = 300;

  Overlay();
  ~Overlay();
  Overlay(const Overlay&) = delete;
  Overlay& operator=(const Overlay&) = delete;

  bool Init(GraphicsContext* context, uint32_t width, uint32_t height, OverlayLinks links);

  bool Shown() const { return _shown; }
  void Toggle();

  // A window message while shown: ImGui hears it, and true means it wanted it (a drag, a click on a
  // panel, typing into a field), so the demo's keys must not act on it. Hidden: always false.
  bool TakesMessage(uint32_t message, WPARAM wParam, LPARAM lParam);

  // After the demo's frame: records its times and, when shown, builds and draws the panels over the
  // bound back buffer.
  void Draw(DemoEngine& engine, const FrameTimes& times);

 private:
  void NewFrame(float seconds);
  void PlacePanel(int index);
  void TimelinePanel(DemoEngine& engine);
  void FramePanel(DemoEngine& engine);
  void ValuesPanel(DemoEngine& engine);
  void SyncPanel(DemoEngine& engine);
  void CameraPanel(DemoEngine& engine);
  void TakePasses();
  void SaveEdits();

  ImGuiContext* _imgui = nullptr;
  OverlayRenderer _renderer;
  OverlayLinks _links;
  uint32_t _width = 0;
  uint32_t _height = 0;
  bool _shown = false;
  bool _ready = false;
  int64_t _lastFrame = 0;

  // Mouse buttons pressed since the last frame: a release in the same frame waits one frame, so a
  // quick click still reaches ImGui as a press and a release.
  bool _pressedThisFrame[3] = {};
  bool _releaseNextFrame[3] = {};
  bool _releaseDue[3] = {};

  std::vector<TimelineSpan> _spans;
  std::vector<float> _beatLo, _beatHi;  // the beat curves sampled across the strip
  float _sampledWidth = 0;
  double _loopMark = -1;  // a loop's start once "loop from here" was pressed

  std::vector<FrameTimes> _history;  // a ring of the last FRAME_HISTORY frames
  int32_t _historyNext = 0;
  std::map<std::string, std::vector<PassTimer::Pass>> _passes;  // each effect's latest frame
  std::map<std::string, std::vector<PassTimer::Pass>> _collecting;

  char _filter[128] = {};
  std::string _filterEffect;  // the effect whose prefix the filter holds
  struct Edit {
    std::string type;
    std::string text;
  };
  std::map<std::string, Edit> _edits;  // value name -> its type and new value text, unsaved
  std::string _saveReport;
  std::string _cameraText;
};

}  // namespace kelv
