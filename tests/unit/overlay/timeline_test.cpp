#include <gtest/gtest.h>

#include <string_view>

#include "overlay/timeline.hpp"
#include "parser/settings.hpp"
#include "parser/settings_reader.hpp"

namespace kelv {
namespace {

// The strip's ends are the demo's: x at the left edge is 0, at the right edge the timeline's end,
// and a point outside the strip holds to the nearer end.
TEST(TimelineMap, XAndTimeMapBothWays) {
  const TimelineMap map{100.0f, 800.0f, 160.0};
  struct Case {
    float x;
    double seconds;
  };
  for (const Case& c : {Case{100.0f, 0.0}, Case{500.0f, 80.0}, Case{900.0f, 160.0}, Case{300.0f, 40.0}}) {
    EXPECT_DOUBLE_EQ(map.TimeAt(c.x), c.seconds) << c.x;
    EXPECT_FLOAT_EQ(map.XAt(c.seconds), c.x) << c.seconds;
  }
  EXPECT_DOUBLE_EQ(map.TimeAt(0.0f), 0.0);
  EXPECT_DOUBLE_EQ(map.TimeAt(2000.0f), 160.0);
  EXPECT_DOUBLE_EQ((TimelineMap{0.0f, 0.0f, 160.0}.TimeAt(10.0f)), 0.0);  // no strip: no time
}

// The spans of a demo configuration: in start order, named, in seconds, overlapping effects in rows
// of their own and an effect that starts where another ends in the same row.
TEST(TimelineSpans, FromADemoConfiguration) {
  constexpr std::string_view text = R"({
    soundtrack: "a.ogg";
    effects: [
      { factory: "plexus"; name: "second"; start_time: 20000; end_time: 50000; settings: "b.gb"; }
      { factory: "intro"; name: "first"; start_time: 0; end_time: 20000; settings: "a.gb"; }
      { factory: "tunnel"; name: "over"; start_time: 30000; end_time: 40000; settings: "c.gb"; }
      { factory: "credits"; name: "last"; start_time: 45000; end_time: 60500; settings: "d.gb"; }
    ];
  })";
  const DemoSettings settings = parser::ReadSettingsText<DemoSettings>(text);
  const std::vector<TimelineSpan> spans = SpansOf(settings);
  ASSERT_EQ(spans.size(), 4u);
  struct Expected {
    const char* name;
    double start, end;
    int32_t row;
  };
  const Expected expected[] = {{"first", 0, 20, 0}, {"second", 20, 50, 0}, {"over", 30, 40, 1}, {"last", 45, 60.5, 1}};
  for (size_t i = 0; i < spans.size(); ++i) {
    EXPECT_EQ(spans[i].name, expected[i].name);
    EXPECT_DOUBLE_EQ(spans[i].start, expected[i].start) << expected[i].name;
    EXPECT_DOUBLE_EQ(spans[i].end, expected[i].end) << expected[i].name;
    EXPECT_EQ(spans[i].row, expected[i].row) << expected[i].name;
  }
  EXPECT_DOUBLE_EQ(EndOf(spans), 60.5);
}

}  // namespace
}  // namespace kelv
