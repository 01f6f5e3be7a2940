#pragma once
// The timeline panel's geometry: where on the strip a demo time lies and which time a point of the
// strip means, and the effects as spans laid into rows so that overlapping ones are seen apart.

#include <cstdint>
#include <string>
#include <vector>

namespace kelv {

struct DemoSettings;
class DemoEngine;

// A strip from x = left to x = left + width showing demo time 0 to `end` seconds.
struct TimelineMap {
  float left = 0;
  float width = 0;
  double end = 0;

  // The demo time at x, held to 0..end (a click left of the strip is the start).
  double TimeAt(float x) const;
  // Where the strip shows demo time t; outside the strip for t outside 0..end.
  float XAt(double seconds) const;
};

struct TimelineSpan {
  std::string name;
  double start = 0;  // seconds
  double end = 0;
  int32_t row = 0;  // 0 the top row; an effect overlapping one already placed goes a row lower
};

// The spans in start order, each in the first row free over all of its time.
std::vector<TimelineSpan> LayOutSpans(std::vector<TimelineSpan> spans);
// The timeline of a demo configuration, and of a running engine (the same once it is built).
std::vector<TimelineSpan> SpansOf(const DemoSettings& settings);
std::vector<TimelineSpan> SpansOf(const DemoEngine& engine);
// The end of the last span: the strip's right edge.
double EndOf(const std::vector<TimelineSpan>& spans);

}  // namespace kelv
