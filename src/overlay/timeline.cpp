/*
 * Turns effect times, taken from the demo settings or from a running engine, into spans in seconds
 * with a row each, and converts between seconds and x positions on a strip. Both SpansOf overloads
 * finish in LayOutSpans, which sorts before it assigns rows.
 */
#include "overlay/timeline.hpp"

#include <algorithm>

#include "engine/demo_engine.hpp"
#include "parser/settings.hpp"

namespace kelv {

double TimelineMap::TimeAt(float x) const {
  if (width <= 0 || end <= 0) return 0;
  return std::clamp(double(x - left) / double(width), 0.0, 1.0) * end;
}

float TimelineMap::XAt(double seconds) const {
  if (end <= 0) return left;
  return left + float(seconds / end * double(width));
}

std::vector<TimelineSpan> LayOutSpans(std::vector<TimelineSpan> spans) {
  std::stable_sort(spans.begin(), spans.end(),
                   [](const TimelineSpan& a, const TimelineSpan& b) { return a.start < b.start; });
  std::vector<double> rowEnds;  // where each row's last span ends
  for (TimelineSpan& span : spans) {
    // The comparison is strict, so a span may reuse a row whose last span ends exactly where it
    // starts: 0-10, 5-15 and 10-20 take rows 0, 1 and 0.
    size_t row = 0;
    while (row < rowEnds.size() && rowEnds[row] > span.start) ++row;
    if (row == rowEnds.size()) rowEnds.push_back(0);
    rowEnds[row] = span.end;
    span.row = int32_t(row);
  }
  return spans;
}

std::vector<TimelineSpan> SpansOf(const DemoSettings& settings) {
  std::vector<TimelineSpan> spans;
  for (const EffectSetting& effect : settings.effects) {
    spans.push_back({effect.name, effect.start_time / 1000.0, effect.end_time / 1000.0, 0});
  }
  return LayOutSpans(std::move(spans));
}

std::vector<TimelineSpan> SpansOf(const DemoEngine& engine) {
  std::vector<TimelineSpan> spans;
  for (const BaseEffect* effect : engine._effects) {
    spans.push_back({effect->_instanceName, double(effect->_startTime) / double(COUNTER_FREQUENCY),
                     double(effect->_endTime) / double(COUNTER_FREQUENCY), 0});
  }
  return LayOutSpans(std::move(spans));
}

double EndOf(const std::vector<TimelineSpan>& spans) {
  // The last span to start need not be the last to end, so every end is compared. An empty list
  // gives 0, for which TimeAt and XAt return early.
  double end = 0;
  for (const TimelineSpan& span : spans) end = std::max(end, span.end);
  return end;
}

}  // namespace kelv
