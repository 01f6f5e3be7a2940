// The overlay's panels, each a function of what it shows. The timeline spans the window's bottom
// edge; the others stand in a column at the right, collapsed until opened.

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "blackboard/blackboard.hpp"
#include "core/log.hpp"
#include "engine/demo_engine.hpp"
#include "overlay/overlay.hpp"
#include "overlay/value_text.hpp"
#include "platform/system/file_system.hpp"
#include "platform/system/utf8_path.hpp"
#include "platform/window/clipboard.hpp"
#include "sync/sync_client.hpp"
#include "sync/track.hpp"

namespace kelv {

namespace {

constexpr float TIMELINE_HEIGHT = 120.0f;
constexpr float TITLE_STEP = 22.0f;  // the collapsed panels stand one title bar apart
constexpr float COLUMN_WIDTH = 380.0f;
// Applied to the timeline, which is placed anew each frame; the panels of the right column can be
// moved and resized.
constexpr ImGuiWindowFlags FIXED = ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse;

double Seconds(int64_t ticks) { return double(ticks) / double(COUNTER_FREQUENCY); }

// The first effect running now: the one whose values, passes and camera the panels show.
BaseEffect* CurrentEffect(DemoEngine& engine) {
  return engine._activeEffects.empty() ? nullptr : engine._activeEffects.front();
}

ImU32 SpanColour(size_t index) {
  static const ImU32 colours[] = {IM_COL32(70, 110, 170, 255), IM_COL32(150, 90, 60, 255), IM_COL32(80, 140, 90, 255),
                                  IM_COL32(140, 80, 140, 255), IM_COL32(150, 130, 60, 255), IM_COL32(60, 130, 140, 255)};
  // Colours repeat after six spans, so span 6 looks like span 0.
  return colours[index % (sizeof(colours) / sizeof(colours[0]))];
}

}  // namespace

// The panels of the right column start collapsed, one under the other, and open above the
// timeline, no taller than the room left there.
void Overlay::PlacePanel(int index) {
  const float width = std::min(COLUMN_WIDTH, float(_width) * 0.6f);
  const float top = TITLE_STEP * float(index);
  ImGui::SetNextWindowPos(ImVec2(float(_width) - width, top), ImGuiCond_Once);
  ImGui::SetNextWindowSize(ImVec2(width, std::max(80.0f, float(_height) - TIMELINE_HEIGHT - top)), ImGuiCond_Once);
  ImGui::SetNextWindowCollapsed(true, ImGuiCond_Once);
}

// Runs the transport buttons and the strip below them. The strip's map covers the window from x =
// 0 to its full width, so mouse and drawing positions convert to demo time without an offset.
// Later drawing lies on top: spans, then the loop, the beat curves and the playhead.
void Overlay::TimelinePanel(DemoEngine& engine) {
  ImGui::SetNextWindowPos(ImVec2(0, float(_height) - TIMELINE_HEIGHT));
  ImGui::SetNextWindowSize(ImVec2(float(_width), TIMELINE_HEIGHT));
  ImGui::Begin("Timeline", nullptr, FIXED | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoScrollbar);
  const double now = Seconds(engine.Pos());
  const double end = EndOf(_spans);

  if (ImGui::Button(engine.IsPaused() ? "Play" : "Pause")) engine.SetPaused(!engine.IsPaused());
  ImGui::SameLine();
  ImGui::Text("%7.2f s of %.2f s   row %u   %s", now, end, _links.rows.WholeRowAt(engine.Pos()),
              CurrentEffect(engine) ? CurrentEffect(engine)->_instanceName.c_str() : "");
  ImGui::SameLine(float(_width) - 330.0f);
  // A negative mark means that no loop start is pending. The first press stores the current time,
  // and the second closes the loop there.
  if (_loopMark < 0) {
    if (ImGui::Button("Loop from here")) _loopMark = now;
  } else if (ImGui::Button("Loop to here")) {
    // If the demo has been moved back to the mark or before it, no loop is set and the mark is
    // simply dropped.
    if (now > _loopMark) engine.SetLoop(SecondsToTicks(_loopMark), SecondsToTicks(now));
    _loopMark = -1;
  }
  ImGui::SameLine();
  if (ImGui::Button("Clear loop")) {
    engine.SetLoop(0, 0);
    _loopMark = -1;
  }
  ImGui::SameLine();
  if (engine.Looping()) {
    ImGui::Text("loop %.2f-%.2f s", Seconds(engine._loopStart), Seconds(engine._loopEnd));
  } else {
    ImGui::TextDisabled("no loop");
  }

  // The strip: the whole width of the window, the effects in rows, the beat curves along the bottom.
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float height = ImGui::GetContentRegionAvail().y;
  const TimelineMap map{0.0f, float(_width), end};
  // Moves to the window's left edge, past ImGui's padding, so that the strip's pixels agree with
  // the map.
  ImGui::SetCursorScreenPos(ImVec2(0, origin.y));
  ImGui::InvisibleButton("strip", ImVec2(float(_width), height));
  // The item stays active while the mouse button is held, even outside the strip, so dragging
  // scrubs through the demo.
  if (ImGui::IsItemActive()) {
    const double wanted = map.TimeAt(ImGui::GetIO().MousePos.x);
    // The 5 ms tolerance keeps a resting mouse from seeking every frame while paused. During
    // playback the demo is pulled back to the mouse once it has drifted further than that.
    if (std::abs(wanted - now) > 0.005) _links.seek(SecondsToTicks(wanted));
  }
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const float rowHeight = 18.0f;
  for (size_t i = 0; i < _spans.size(); ++i) {
    const TimelineSpan& span = _spans[i];
    const ImVec2 a(map.XAt(span.start), origin.y + float(span.row) * rowHeight);
    // Rows are 18 pixels apart and bars 16 high, which leaves a gap of 2.
    const ImVec2 b(map.XAt(span.end), a.y + rowHeight - 2.0f);
    draw->AddRectFilled(a, b, SpanColour(i), 3.0f);
    // Cuts the name off at the end of its bar, so that a short effect does not write over its
    // neighbour.
    draw->PushClipRect(a, b, true);
    draw->AddText(ImVec2(a.x + 4, a.y + 2), IM_COL32_WHITE, span.name.c_str());
    draw->PopClipRect();
  }
  if (engine.Looping()) {
    draw->AddRectFilled(ImVec2(map.XAt(Seconds(engine._loopStart)), origin.y),
                        ImVec2(map.XAt(Seconds(engine._loopEnd)), origin.y + height), IM_COL32(255, 255, 255, 40));
  }
  // Beat curves, sampled once per strip width: a point every 4 pixels.
  if (_sampledWidth != float(_width) && g_Blackboard) {
    _sampledWidth = float(_width);
    _beatLo.clear();
    _beatHi.clear();
    for (float x = 0; x <= float(_width); x += 4.0f) {
      const float t = float(map.TimeAt(x));
      // A production without this curve gets a flat line at 0 instead of a lookup of a missing
      // name.
      _beatLo.push_back(g_Blackboard->FindTrack<float>("Beat-Lo") ? g_Blackboard->GetFloat("Beat-Lo", t) : 0.0f);
      _beatHi.push_back(g_Blackboard->FindTrack<float>("Beat-Hi") ? g_Blackboard->GetFloat("Beat-Hi", t) : 0.0f);
    }
  }
  // Each curve one polyline: its points share their edges, where a line per step would draw every
  // point twice over (the strip's largest share of vertices).
  const float curveTop = origin.y + height - 40.0f;
  for (auto [samples, colour] : {std::pair{&_beatLo, IM_COL32(255, 170, 60, 200)}, std::pair{&_beatHi, IM_COL32(90, 200, 255, 200)}}) {
    for (size_t i = 0; i < samples->size(); ++i) {
      // Point i belongs to x = 4i, matching the sampling step above. A value of 1 lies at
      // curveTop, 0 lies 38 pixels lower, and 0.25 lies 28.5 lower; values outside 0 to 1 are
      // clamped to stay in the band.
      draw->PathLineTo(ImVec2(float(i) * 4.0f, curveTop + 38.0f * (1.0f - std::clamp((*samples)[i], 0.0f, 1.0f))));
    }
    // Stroking also empties the path, so the second curve starts afresh instead of continuing from
    // the first.
    draw->PathStroke(colour);
  }
  const float playhead = map.XAt(now);
  draw->AddLine(ImVec2(playhead, origin.y), ImVec2(playhead, origin.y + height), IM_COL32(255, 60, 60, 255), 2.0f);
  ImGui::End();
}

void Overlay::FramePanel(DemoEngine& engine) {
  PlacePanel(0);
  if (!ImGui::Begin("Frame", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    // ImGui wants an End for each Begin, even when Begin returns false for a collapsed panel. The
    // other panels do the same on their early returns.
    ImGui::End();
    return;
  }
  float update[FRAME_HISTORY], render[FRAME_HISTORY], whole[FRAME_HISTORY];
  for (int32_t i = 0; i < FRAME_HISTORY; ++i) {
    // Draw has already moved _historyNext past the newest entry, so it points at the oldest. With
    // _historyNext at 5, the plots run from slot 5 round to slot 4, and slot 4 is the latest
    // frame.
    const FrameTimes& t = _history[size_t((_historyNext + i) % FRAME_HISTORY)];
    update[i] = t.update, render[i] = t.render, whole[i] = t.whole;
  }
  const FrameTimes& last = _history[size_t((_historyNext + FRAME_HISTORY - 1) % FRAME_HISTORY)];
  // All three plots share this scale so that their heights can be compared. The floor of 1 ms
  // keeps the range from being empty while the history holds zeros.
  const float top = std::max(1.0f, *std::max_element(whole, whole + FRAME_HISTORY));
  ImGui::PlotLines("frame", whole, FRAME_HISTORY, 0, nullptr, 0, top, ImVec2(0, 40));
  ImGui::PlotLines("render", render, FRAME_HISTORY, 0, nullptr, 0, top, ImVec2(0, 30));
  ImGui::PlotLines("update", update, FRAME_HISTORY, 0, nullptr, 0, top, ImVec2(0, 30));
  ImGui::Text("CPU ms: frame %.2f, render %.2f, update %.2f", last.whole, last.render, last.update);
  if (BaseEffect* effect = CurrentEffect(engine); effect && _passes.contains(effect->_instanceName)) {
    // Sorts a copy, so the stored frame keeps its order of execution. The stable sort leaves
    // passes of equal cost in that order too.
    std::vector<PassTimer::Pass> passes = _passes[effect->_instanceName];
    std::stable_sort(passes.begin(), passes.end(), [](const auto& a, const auto& b) { return a.gpuMs > b.gpuMs; });
    if (ImGui::BeginTable("passes", 4, ImGuiTableFlags_RowBg | ImGuiTableFlags_SizingFixedFit)) {
      for (const char* heading : {"GPU ms", "target", "shader", "draws"}) ImGui::TableSetupColumn(heading);
      ImGui::TableHeadersRow();
      for (const PassTimer::Pass& pass : passes) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::Text("%.3f", pass.gpuMs);
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(pass.target.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(pass.shader.c_str());
        ImGui::TableNextColumn();
        ImGui::TextUnformatted(pass.draws.c_str());
      }
      ImGui::EndTable();
    }
  } else {
    ImGui::TextDisabled("the passes' GPU times follow a few frames behind");
  }
  ImGui::End();
}

// Lists the blackboard's names that contain the filter text, by type. A changed constant takes
// effect in the running demo at once and is also noted in _edits, from which SaveEdits writes the
// sources. Curves and expressions are shown without being editable.
void Overlay::ValuesPanel(DemoEngine& engine) {
  PlacePanel(1);
  if (!ImGui::Begin("Values", nullptr, ImGuiWindowFlags_NoSavedSettings) || !g_Blackboard) {
    ImGui::End();
    return;
  }
  BaseEffect* effect = CurrentEffect(engine);
  const std::string effectName = effect ? effect->_instanceName : std::string();
  // Runs only when the effect changes, so a filter typed by hand lasts until the next effect
  // starts.
  if (effectName != _filterEffect) {  // a new effect: its own values by default
    _filterEffect = effectName;
    std::snprintf(_filter, sizeof(_filter), "%s", effectName.empty() ? "" : (effectName + ".").c_str());
  }
  ImGui::InputText("filter", _filter, sizeof(_filter));
  if (_links.live) {
    if (ImGui::Button("Save") && !_edits.empty()) SaveEdits();
    ImGui::SameLine();
    ImGui::Text("%zu unsaved", _edits.size());
  } else {
    ImGui::TextWrapped("Edits last until quit: start with --live to save them into the sources.");
  }
  if (!_saveReport.empty()) ImGui::TextWrapped("%s", _saveReport.c_str());
  const std::string_view filter(_filter);
  auto listed = [&](std::vector<std::string> names) {
    // The text may stand anywhere in the name, not just at the front, and an empty filter lets
    // every name through.
    std::erase_if(names, [&](const std::string& name) { return name.find(filter) == std::string::npos; });
    std::sort(names.begin(), names.end());
    return names;
  };
  // Expressions are evaluated with the time since the effect's start, not with the demo's time.
  const float localTime = effect ? float(Seconds(engine.Pos() - effect->_startTime)) : 0.0f;
  for (const std::string& name : listed(g_Blackboard->Names<float>())) {
    const Track<float>* track = g_Blackboard->FindTrack<float>(name);
    if (!track->samples.empty()) {  // a curve: drawn, not edited
      // FLT_MAX for both limits lets ImGui fit the scale to the curve's own range.
      ImGui::PlotLines(name.c_str(), track->samples.data(), int(std::min<size_t>(track->samples.size(), 100000)), 0,
                       nullptr, FLT_MAX, FLT_MAX, ImVec2(0, 30));
      continue;
    }
    float value = track->startValue;
    // The drag speed follows the size of the value: 10 moves by 0.05 per pixel. The floor of 0.001
    // lets a value of 0 be dragged at all.
    if (ImGui::DragFloat(name.c_str(), &value, std::max(0.001f, std::abs(value) * 0.005f))) {
      g_Blackboard->SetConstant(name, value);
      // Keyed by name, so a long drag leaves one entry with the last value. The type and text are
      // what ReplaceValue needs later.
      _edits[name] = {"float", ValueText(value)};
    }
  }
  auto vectors = [&]<typename V, int N>(const char* type, auto drag) {
    for (const std::string& name : listed(g_Blackboard->Names<V>())) {
      const Track<V>* track = g_Blackboard->FindTrack<V>(name);
      V value = track->startValue;
      // The samples are tested first, so a vector curve gets no widget. The drag widgets write
      // through the address of x and rely on the components lying side by side as floats.
      if (track->samples.empty() && drag(name.c_str(), &value.x, 0.05f)) {
        g_Blackboard->SetConstant(name, value);
        _edits[name] = {type, ValueText(value)};
      }
    }
  };
  // The vector type appears in no argument, so it cannot be deduced and has to be named through
  // the call operator.
  vectors.template operator()<vec2, 2>("vec2", [](const char* n, float* v, float s) { return ImGui::DragFloat2(n, v, s); });
  vectors.template operator()<vec3, 3>("vec3", [](const char* n, float* v, float s) { return ImGui::DragFloat3(n, v, s); });
  vectors.template operator()<vec4, 4>("vec4", [](const char* n, float* v, float s) { return ImGui::DragFloat4(n, v, s); });
  for (const std::string& name : listed(g_Blackboard->ExpressionNames())) {
    const Expression* expression = g_Blackboard->FindExpression(name);
    ImGui::Text("%s = %.4f", name.c_str(), g_Blackboard->GetExpr(name, localTime));
    ImGui::TextDisabled("  '%s'", expression->text.c_str());
  }
  ImGui::End();
}

// Each edited value goes into the source file that declares it, changing that value's bytes alone;
// live tuning sees the file change and reloads the blackboard as after a hand edit.
void Overlay::SaveEdits() {
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception, and the edits then stay unsaved.
  for (const auto& entry : fs::directory_iterator(platform::PathFromUtf8(_links.blackboardFolder), error)) {
    if (entry.path().extension() == ".bb") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  int saved = 0;
  std::string problems;
  for (auto it = _edits.begin(); it != _edits.end();) {
    bool done = false;
    // The parts are joined in name order, so the last file declaring the name is the one that counts.
    for (auto file = files.rbegin(); file != files.rend() && !done; ++file) {
      const std::string path = platform::Utf8FromPath(*file);
      std::vector<char> bytes;
      std::string refusal;
      if (platform::ReadRegularFile(path, platform::MAX_SOURCE_FILE_BYTES, bytes, refusal) != platform::ReadOutcome::Read) continue;
      std::string text(bytes.begin(), bytes.end()), why;
      // False means that this file gave no replacement, so the search goes on to the file before
      // it in name order.
      if (!ReplaceValue(text, it->second.type, it->first, it->second.text, why)) continue;
      FILE* out = platform::OpenFile(path, "wb");
      done = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
      // Buffered bytes may fail to reach the disk until the close, so its result counts too. The
      // close stands first in the condition so that it also happens after a short write.
      if (out) done = std::fclose(out) == 0 && done;
      if (!done) problems += " " + platform::Utf8FromPath(file->filename()) + " could not be written;";
    }
    if (done) {
      ++saved;
      // Saved edits leave the map, and the rest stay there for the next press of Save. Erase
      // returns the following entry, which keeps the loop valid.
      it = _edits.erase(it);
    } else {
      problems += " " + it->first + " is declared in no source;";
      ++it;
    }
  }
  // With two edits written and one name not found, this reads "saved 2; not saved: NAME is
  // declared in no source;".
  _saveReport = "saved " + std::to_string(saved) + (problems.empty() ? "" : "; not saved:" + problems);
  LOG_INFO_NP << "overlay: " << _saveReport;
}

void Overlay::SyncPanel(DemoEngine& engine) {
  PlacePanel(2);
  if (!ImGui::Begin("Sync", nullptr, ImGuiWindowFlags_NoSavedSettings)) {
    ImGui::End();
    return;
  }
  // Both the function and its result can be missing. The client is asked for anew each frame
  // instead of being kept.
  const SyncClient* client = _links.syncClient ? _links.syncClient() : nullptr;
  if (client) {
    ImGui::Text("editor %s: %s", client->Address().c_str(), client->Connected() ? "connected" : "looking");
  } else {
    ImGui::TextDisabled("no editor (start with --sync)");
  }
  // The fractional row, so track values are shown interpolated as of this moment; the timeline
  // shows the whole row.
  const double row = _links.rows.RowAt(engine.Pos());
  ImGui::Text("row %.2f", row);
  if (_links.tracks) {
    for (const SyncTrack& track : *_links.tracks) {
      if (track.keys.empty()) {
        ImGui::TextDisabled("%s: no keys", track.name.c_str());
      } else {
        ImGui::Text("%s = %.4f (%zu keys)", track.name.c_str(), track.ValueAt(row), track.keys.size());
      }
    }
  }
  ImGui::End();
}

void Overlay::CameraPanel(DemoEngine& engine) {
  PlacePanel(3);
  BaseEffect* effect = CurrentEffect(engine);
  // Begin stands first in the condition, so it has run even when no effect is active and the End
  // below has its partner.
  if (!ImGui::Begin("Camera", nullptr, ImGuiWindowFlags_NoSavedSettings) || !effect) {
    ImGui::End();
    return;
  }
  const FreeflyCamera& camera = effect->_freeflyCamera;
  ImGui::Text("%s's free camera", effect->_instanceName.c_str());
  ImGui::Text("pos   %.2f %.2f %.2f", camera._pos.x, camera._pos.y, camera._pos.z);
  ImGui::Text("dir   %.3f %.3f %.3f", camera._dir.x, camera._dir.y, camera._dir.z);
  ImGui::Text("right %.3f %.3f %.3f", camera._right.x, camera._right.y, camera._right.z);
  ImGui::Text("up    %.3f %.3f %.3f", camera._up.x, camera._up.y, camera._up.z);
  if (ImGui::Button("Copy")) {
    auto v = [](vec3 p) { return ValueText(p); };
    // Holds the camera as it was when Copy was pressed. The text stays in the panel while the
    // camera moves on, or another effect takes over, until the next press.
    _cameraText = "camera: { pos: " + v(camera._pos) + "; dir: " + v(camera._dir) + "; right: " + v(camera._right) +
                  "; up: " + v(camera._up) + "; fov: " + ValueText(camera._fov) + "; near_plane: " +
                  ValueText(camera._nearPlane) + "; far_plane: " + ValueText(camera._farPlane) + "; };";
    platform::SetClipboardText(_cameraText.c_str());
    LOG_INFO_NP << "overlay: " << effect->_instanceName << "'s camera: " << _cameraText;
  }
  if (!_cameraText.empty()) ImGui::TextWrapped("%s", _cameraText.c_str());
  ImGui::End();
}

}  // namespace kelv
