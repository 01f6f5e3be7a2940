/*
 * Drives a DemoEngine with hand-set counter values and checks which effect operations it runs, in
 * what order and with which times. The effects append a line per call to one shared log, which a
 * test empties and compares after the ticks it cares about. A test adds its effects, builds and
 * starts the timeline, then moves the counter and ticks. Counter and demo time agree until a seek,
 * a pause, a loop's wrap or a forced effect sets them apart. Some tests also look straight into
 * the engine's pending, active and expired queues.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/kelv.hpp"
#include "engine/demo_engine.hpp"

namespace kelv {
namespace {

// Counter ticks in one millisecond; times handed to the engine in milliseconds are multiplied by
// it.
constexpr int64_t MS = COUNTER_FREQUENCY / 1000;

// Writes every call it receives, with the times it was given, to a shared log.
class RecordingEffect : public BaseEffect {
 public:
  RecordingEffect(const std::string& name, std::vector<std::string>* log)
      : BaseEffect(name, "", 0), _log(log) {}
  const char* FactoryName() const override { return "recording"; }

  bool OnStart() override { return Note("start"); }
  bool Update(const UpdateState& s) override {
    _lastUpdate = s;
    return Note("update " + Ms(s.globalTime) + " local " + Ms(s.localTime) + " delta " + Ms(s.delta) +
                (s.paused ? " paused" : ""));
  }
  bool FixedUpdate(const FixedUpdateState& s) override {
    return Note("fixed " + Ms(s.globalTime) + " local " + Ms(s.localTime));
  }
  bool Render() override { return Note("render"); }

  UpdateState _lastUpdate;

 private:
  // Integer division drops any part of a millisecond, so the log compares as whole numbers.
  static std::string Ms(int64_t ticks) { return std::to_string(ticks / MS); }
  // Always reports success, so these tests exercise no failing effect.
  bool Note(const std::string& what) {
    _log->push_back(_instanceName + ": " + what);
    return true;
  }
  std::vector<std::string>* _log;
};

class Timeline : public ::testing::Test {
 protected:
  Timeline() { _engine.SetCounterSource(&_counter); }

  RecordingEffect* Add(const char* name, int32_t startMs, int32_t endMs) {
    auto* effect = new RecordingEffect(name, &_log);
    _engine.AddEffect(effect, MillisecondsToTicks(startMs), MillisecondsToTicks(endMs));
    return effect;
  }
  // As the application does: timeline built at demo time 0, then the warm-up passes and clocks.
  void Begin() {
    // The rebuild has to come first: it sorts the effects and sets up the queues that Start then
    // runs on.
    _engine.ResetTimeline();
    _engine.Start();
    // Drops what the warm-up passes logged, so later expectations hold only the calls of real
    // ticks.
    _log.clear();
  }
  // Takes an absolute counter value, not a step: TickAt(1985) then TickAt(2000) gives a frame of
  // 15 ms.
  void TickAt(int64_t ms) {
    _counter.Set(ms * MS);
    _engine.Tick();
  }
  // Empties the log as it returns it, so each expectation sees only the calls since the last take.
  std::vector<std::string> TakeLog() { return std::exchange(_log, {}); }

  // Declared before the engine because members are destroyed in reverse order: the log and the
  // counter outlive the engine that was given pointers to them.
  std::vector<std::string> _log;
  ManualCounter _counter;
  DemoEngine _engine;
};

using Log = std::vector<std::string>;

TEST_F(Timeline, AnEffectBehindOneStillRunningIsRetiredWithIt) {
  RecordingEffect* x = Add("X", 0, 10000);
  RecordingEffect* y = Add("Y", 2000, 5000);
  Begin();
  EXPECT_TRUE(x->_running);
  EXPECT_FALSE(y->_running);

  TickAt(1985);
  TakeLog();
  TickAt(2000);
  // Fixed steps are 10 ms. The tick at 1985 leaves 5 ms over, and 15 more make 20, hence two steps
  // for X. Y, starting in this frame, is updated first and then gets a single fixed step at local
  // 0.
  const Log expected = {"X: fixed 2000 local 2000", "X: fixed 2000 local 2000", "X: update 2000 local 2000 delta 15", "Y: start",
                        "Y: update 2000 local 0 delta 0", "Y: fixed 2000 local 0", "X: render", "Y: render"};
  EXPECT_EQ(TakeLog(), expected);

  TickAt(6000);
  Log log = TakeLog();
  EXPECT_EQ(log.back(), "Y: render");  // past its end, still behind X in the queue
  EXPECT_TRUE(y->_running);

  TickAt(10000);
  // Retirement comes before the updates within a tick, so the frame that reaches X's end calls
  // nothing on either effect.
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_EQ(_engine._expiredEffects, (std::deque<BaseEffect*>{x, y}));
  EXPECT_FALSE(x->_running || y->_running);
  EXPECT_TRUE(_engine.IsFinished());

  // The rebuild judges each effect by its own end: at 6000 X is active again, while Y, which ended
  // at 5000, stays expired although it ran at 6000 before.
  _engine.Seek(6000 * MS);
  EXPECT_EQ(_engine._activeEffects, std::deque<BaseEffect*>{x});
  EXPECT_EQ(_engine._expiredEffects, std::deque<BaseEffect*>{y});
  EXPECT_FALSE(_engine.IsFinished());
}

TEST_F(Timeline, FirstFrameOfAnEffectRunsItsFixedStepsBeforeItsUpdate) {
  Add("X", 0, 10000);
  Begin();
  TickAt(25);
  // No start is logged, since an effect beginning at 0 is already active after the rebuild. Both
  // steps carry the frame's time, 25, rather than 10 and 20; the other 5 ms are carried over.
  EXPECT_EQ(TakeLog(), (Log{"X: fixed 25 local 25", "X: fixed 25 local 25", "X: update 25 local 25 delta 25",
                            "X: render"}));
}

TEST_F(Timeline, AnEffectOfZeroLengthRunsOneFrameAndRetiresInTheNext) {
  Add("Z", 3000, 3000);
  Begin();
  TickAt(3000);
  EXPECT_EQ(TakeLog(), (Log{"Z: start", "Z: update 3000 local 0 delta 0", "Z: fixed 3000 local 0", "Z: render"}));
  TickAt(3010);
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_TRUE(_engine.IsFinished());
}

TEST_F(Timeline, AtTheInstantOfItsEndAnEffectIsActiveUntilTheNextTick) {
  RecordingEffect* e = Add("E", 1000, 5000);
  Begin();
  // A rebuild still counts an effect as active when the time equals its end, whereas a tick at
  // that same time retires it.
  _engine.Seek(5000 * MS);
  EXPECT_EQ(_engine._activeEffects, std::deque<BaseEffect*>{e});
  EXPECT_TRUE(e->_running);
  EXPECT_EQ(TakeLog(), Log{}) << "a rebuild calls no effect operation";
  TickAt(0);  // the counter has not moved: demo time is still exactly the end
  EXPECT_EQ(TakeLog(), Log{});
  EXPECT_TRUE(_engine.IsFinished());
}

TEST_F(Timeline, SeekingBackBeforeTheStartRunsOnStartAgain) {
  RecordingEffect* e = Add("E", 2000, 8000);
  Begin();
  TickAt(3000);
  _engine.Seek(1000 * MS);
  EXPECT_EQ(_engine._pendingEffects, std::deque<BaseEffect*>{e});
  EXPECT_FALSE(e->_running);
  TakeLog();
  TickAt(3500);  // 500 ms of counter after the seek: demo time 1500
  EXPECT_EQ(TakeLog(), Log{});
  // The seek to 1000 was made at counter 3000, so counter 4000 is demo time 2000, exactly E's
  // start.
  TickAt(4000);
  EXPECT_EQ(TakeLog(), (Log{"E: start", "E: update 2000 local 0 delta 0", "E: fixed 2000 local 0", "E: render"}));
}

TEST_F(Timeline, PausedFramesUpdateAndRenderWithoutTimeOrFixedStepsWhileCamerasMove) {
  App app;
  g_App = &app;
  RecordingEffect* e = Add("E", 0, 10000);
  Begin();
  TickAt(1000);
  TakeLog();
  _engine.SetPaused(true);
  EXPECT_TRUE(_engine.IsPaused());
  app._input.keys['W'] = true;
  TickAt(1500);
  TickAt(2000);
  // The app is a local of this test, so the global pointer is cleared once the frames that read
  // its keys are done.
  g_App = nullptr;
  EXPECT_EQ(TakeLog(), (Log{"E: update 1000 local 1000 delta 0 paused", "E: render",
                            "E: update 1000 local 1000 delta 0 paused", "E: render"}));
  // W is held over two paused frames of 500 ms each, so the camera moves for one real second while
  // demo time stands at 1000.
  EXPECT_FLOAT_EQ(e->_freeflyCamera._pos.z, 2.0f) << "cameras run on real time";

  _engine.SetPaused(false);
  TickAt(2030);
  // The last paused tick was at counter 2000, so 2030 adds only 30 ms to the 1000 at which the
  // demo paused.
  EXPECT_EQ(TakeLog()[0], "E: fixed 1030 local 1030") << "resumes where it paused";
  EXPECT_EQ(_engine.Pos(), 1030 * MS);
}

TEST_F(Timeline, ThirtyFiveMillisecondsRunThreeFixedStepsAndCarryTheRest) {
  Add("E", 0, 10000);
  Begin();
  TickAt(35);
  const Log log = TakeLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "E: fixed 35 local 35"), 3);
  // The accumulator is in seconds: 35 ms less three steps of 10 leaves 0.005. The 5 ms up to the
  // next tick complete a fourth step.
  EXPECT_NEAR(_engine._fixedAccumulator, 0.005, 1e-6);
  TickAt(40);
  EXPECT_EQ(TakeLog()[0], "E: fixed 40 local 40");
}

TEST_F(Timeline, ForcedEffectRunsEveryFrameFromItsStartWhateverTheTimeline) {
  RecordingEffect* f = Add("F", 4000, 6000);
  Add("G", 0, 1000);
  // Must be set before Begin, because Start is what seeks to the forced effect's start.
  _engine._forceEffect = f;
  _engine._forceFirstFrame = true;
  Begin();
  EXPECT_EQ(_engine.Pos(), 4000 * MS) << "start seeks to the forced effect";

  TickAt(10);
  EXPECT_EQ(TakeLog(), (Log{"F: update 0 local 0 delta 0", "F: fixed 0 local 0", "F: render"}))
      << "the first frame runs on the kept records";
  TickAt(30);
  EXPECT_EQ(TakeLog(), (Log{"F: update 4030 local 30 delta 20", "F: fixed 4030 local 30",
                            "F: fixed 4030 local 30", "F: render"}));

  _engine.Seek(1000 * MS);
  EXPECT_EQ(_engine.Pos(), 4000 * MS) << "no seek before the forced start";
  _engine.Seek(7000 * MS);
  TickAt(40);
  EXPECT_EQ(TakeLog().back(), "F: render") << "keeps running past its own end";
  EXPECT_TRUE(_engine.IsFinished()) << "yet the timeline ends when every effect has";
}

TEST_F(Timeline, WarmUpPassesRunEveryEffectThreeTimesWithZeroTimes) {
  Add("A", 5000, 6000);
  Add("B", 0, 1000);
  // Begin is not used here because it would clear the very calls this test checks.
  _engine.ResetTimeline();
  _engine.Start();
  const Log pass = {"B: fixed 0 local 0", "B: update 0 local 0 delta 0", "B: render",
                    "A: fixed 0 local 0", "A: update 0 local 0 delta 0", "A: render"};
  Log expected;
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), pass.begin(), pass.end());
  EXPECT_EQ(TakeLog(), expected) << "in start order, as the rebuild sorted them";
}

TEST_F(Timeline, EqualStartsKeepTheirOrderAndAnEmptyTimelineIsFinishedAtOnce) {
  EXPECT_TRUE(_engine.IsFinished());
  std::vector<BaseEffect*> added;
  // Odd numbers start at 50 and even ones at 100, so sorting must move every odd one ahead while
  // keeping the order within each group. With only a few effects an unstable sort might pass by
  // luck.
  for (int i = 0; i < 40; ++i) added.push_back(Add(std::to_string(i).c_str(), i % 2 == 0 ? 100 : 50, 200));
  _engine.ResetTimeline();
  std::vector<BaseEffect*> expected;
  for (int parity : {1, 0})
    for (int i = 0; i < 40; ++i)
      if (i % 2 == parity) expected.push_back(added[i]);
  EXPECT_EQ(_engine._effects, expected);
}

TEST(DemoEngine, DuplicateFactoryKeepsTheFirst) {
  DemoEngine engine;
  int calls = 0;
  engine.RegisterFactory("x", [&](const char*, const char*, uint32_t) -> BaseEffect* { ++calls; return nullptr; });
  // Adds 100 instead of 1, so the total tells which of the two factories ran.
  engine.RegisterFactory("x", [&](const char*, const char*, uint32_t) -> BaseEffect* { calls += 100; return nullptr; });
  engine._effectFactories.at("x")("n", "s", 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(Timeline, ALoopSeeksBackToItsStartWhenTheClockReachesItsEnd) {
  RecordingEffect* a = Add("A", 0, 3000);
  RecordingEffect* b = Add("B", 3000, 10000);
  _engine.SetLoop(2000 * MS, 4000 * MS);
  Begin();
  TickAt(3990);
  EXPECT_TRUE(b->_running);
  EXPECT_EQ(_engine.Pos(), 3990 * MS);
  TakeLog();

  TickAt(4000);  // the end: this frame already runs from the start
  EXPECT_EQ(_engine.Pos(), 2000 * MS);
  EXPECT_TRUE(a->_running);
  EXPECT_FALSE(b->_running);
  // The wrap acts as a seek: A is active again without a start call, and the frame has no delta
  // and no fixed steps.
  EXPECT_EQ(TakeLog(), (Log{"A: update 2000 local 2000 delta 0", "A: render"}));

  TickAt(5500);  // and plays on from there
  EXPECT_EQ(_engine.Pos(), 3500 * MS);
  EXPECT_TRUE(b->_running);

  _engine.SetLoop(0, 0);  // off
  TickAt(7000);
  // The 1500 ms since the last tick take 3500 to 5000, past the old loop end at 4000, which no
  // longer wraps.
  EXPECT_EQ(_engine.Pos(), 5000 * MS);
}

TEST_F(Timeline, ALoopEndingPastTheTimelineGoesBackWhenTheLastEffectHasEnded) {
  RecordingEffect* a = Add("A", 1000, 3000);
  _engine.SetLoop(1500 * MS, 60000 * MS);
  Begin();
  TickAt(2000);
  TickAt(3000);  // A retires: the demo would be over
  EXPECT_FALSE(_engine.IsFinished());
  // The loop's end at 60000 is never reached; the timeline running out at 3000 triggers the wrap
  // instead.
  EXPECT_EQ(_engine.Pos(), 1500 * MS);
  TickAt(3100);
  EXPECT_TRUE(a->_running);
}

// A seek of the keys (Page Down) past the end: while looping it wraps to the loop's start as the
// clock does when it gets there, so the main loop, which asks whether the demo is over before the
// next tick, does not end it. Without a loop the demo is over.
TEST_F(Timeline, ASeekPastTheEndWrapsWhileLoopingAndEndsTheDemoOtherwise) {
  Add("A", 0, 10000);
  const struct {
    const char* name;
    int64_t loopStartMs, loopEndMs, seekMs, expectedMs;
    bool finished;
  } cases[] = {
      {"looping, past the timeline (the loop ends past it)", 2000, 60000, 40000, 2000, false},
      {"looping, past the timeline (the loop ends inside it)", 2000, 4000, 40000, 2000, false},
      {"looping, at the timeline's end", 2000, 60000, 10000, 2000, false},
      {"looping, at the loop's end", 2000, 4000, 4000, 2000, false},
      {"looping, past the loop's end", 2000, 4000, 5000, 2000, false},
      {"looping, inside the loop", 2000, 4000, 3000, 3000, false},
      {"looping, before the loop", 2000, 4000, 1000, 1000, false},
      {"not looping, past the end", 0, 0, 40000, 40000, true},
      {"not looping, before the end", 0, 0, 9000, 9000, false},
  };
  Begin();
  // The cases share one engine and never tick, so the counter stands still and Pos is exactly
  // where the seek landed. The loop is set before each seek because the seek itself decides
  // whether to wrap.
  for (const auto& c : cases) {
    _engine.SetLoop(c.loopStartMs * MS, c.loopEndMs * MS);
    _engine.Seek(c.seekMs * MS);
    EXPECT_EQ(_engine.Pos(), c.expectedMs * MS) << c.name;
    EXPECT_EQ(_engine.IsFinished(), c.finished) << c.name;
  }
}

}  // namespace
}  // namespace kelv
