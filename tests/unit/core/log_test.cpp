/*
 * Checks that log statements reach sinks as formatted entries, and that the init sequence's nested
 * scopes gather failures into one report printed through the same log. A sink that stores what it
 * receives takes the place of real output, so the report tests compare lists of texts. Scopes are
 * entered and left in pairs, and LeaveScope returns false while a depth it spans holds a failure.
 * That record outlives the scopes, so the fixture clears it around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/init_sequence.hpp"
#include "core/log.hpp"

namespace kelv {
namespace {

struct CapturedEntry {
  int32_t severity;
  int32_t flags;
  std::string text;
};

// Constructing the sink is all it takes to receive entries; no test registers it by hand. Texts
// are kept as strings of its own, so they can be read after the logging statement is over.
class CaptureSink : public LogSink {
 public:
  void Log(const LogEntry& entry) override { entries.push_back({entry.severity, entry.flags, entry.text}); }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& e : entries) texts.push_back(e.text);
    return texts;
  }
  std::vector<CapturedEntry> entries;
};

TEST(Log, StreamsTextAndNumbersWithDefaultFormatting) {
  CaptureSink sink;
  // The entry has arrived by the end of the statement. Default stream formatting keeps six
  // significant digits, which turns 1234567.0 into 1.23457e+06.
  LOG_INFO << "value " << 42 << " ratio " << 0.5f << " big " << 1234567.0;
  ASSERT_EQ(sink.entries.size(), 1u);
  EXPECT_EQ(sink.entries[0].severity, Info);
  EXPECT_EQ(sink.entries[0].flags, 0);
  EXPECT_EQ(sink.entries[0].text, "value 42 ratio 0.5 big 1.23457e+06");
}

TEST(Log, DeliversToSinksInRegistrationOrderAndForgetsDestroyedOnes) {
  std::vector<int> order;
  struct Tagged : LogSink {
    Tagged(std::vector<int>& o, int t) : out(o), tag(t) {}
    void Log(const LogEntry&) override { out.push_back(tag); }
    std::vector<int>& out;
    int tag;
  };
  Tagged first(order, 1);
  {
    Tagged second(order, 2);
    Tagged third(order, 3);
    // Reaches all three sinks, giving 1, 2, 3. The closing brace then destroys the inner two, so
    // the next warning adds only a 1.
    LOG_WARN << "x";
  }
  LOG_WARN << "y";
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 1}));
}

TEST(Log, FormatStringFitsAnyLength) {
  EXPECT_EQ(FormatString("%s(%d): ", "a.cpp", 12), "a.cpp(12): ");
  const std::string longText(5000, 'q');
  EXPECT_EQ(FormatString("<%s>", longText.c_str()).size(), 5002u);
  EXPECT_EQ(FormatString("%s", ""), "");
}

class InitSequenceTest : public testing::Test {
 protected:
  void SetUp() override { ResetInitSequence(); }
  void TearDown() override { ResetInitSequence(); }
  CaptureSink log;
};

const char* const HEADER = "=========================== INIT FAILURES ===========================";
const char* const FOOTER = "=====================================================================";

// Three nested routines: the innermost fails, then each caller's hard check fails in turn.
bool Depth2() {
  EnterScope();
  RecordFailure("c.cpp", 3, "Inner()");
  return LeaveScope();
}
bool Depth1() {
  EnterScope();
  // On failure this records the text of the expression, leaves the scope and returns false, so the
  // LeaveScope below is not reached.
  INIT_HARD(Depth2());
  return LeaveScope();
}
bool Depth0() {
  EnterScope();
  INIT_HARD(Depth1());
  return LeaveScope();
}

TEST_F(InitSequenceTest, NestedFailuresReportOutermostFirstIndentedByDepth) {
  EXPECT_FALSE(Depth0());
  // A depth of -1 means no scope is open, so the early returns of the hard checks kept enters and
  // leaves balanced.
  EXPECT_EQ(CurrentScopeDepth(), -1);
  const std::string file = __FILE__;
  // Three scopes fail but only one report appears, when the outermost is left: header, three
  // failures, footer.
  ASSERT_EQ(log.entries.size(), 5u);
  for (const auto& e : log.entries) {
    EXPECT_EQ(e.severity, Warning);
    EXPECT_EQ(e.flags, NoPrefix);
  }
  const auto texts = log.Texts();
  EXPECT_EQ(texts[0], HEADER);
  // The number in brackets depends on where the check stands in this file, so only the text around
  // it is compared.
  EXPECT_TRUE(texts[1].starts_with(file + "(")) << texts[1];
  EXPECT_TRUE(texts[1].ends_with("): [XX] Depth1()")) << texts[1];
  EXPECT_TRUE(texts[2].starts_with("  " + file + "(")) << texts[2];
  EXPECT_TRUE(texts[2].ends_with("): [XX] Depth2()")) << texts[2];
  EXPECT_EQ(texts[3], "    c.cpp(3): [XX] Inner()");
  EXPECT_EQ(texts[4], FOOTER);
}

TEST_F(InitSequenceTest, MessagesAloneProduceNoReport) {
  InitSequenceSink record;
  EnterScope();
  EnterScope();
  LOG_INFO << "loaded";
  EXPECT_TRUE(LeaveScope());
  EXPECT_TRUE(LeaveScope());
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"loaded"});
}

TEST_F(InitSequenceTest, MessagesAreReportedOnlyAtFailedDepths) {
  InitSequenceSink record;
  EnterScope();
  RecordMessage("a.cpp", 1, "note at the failing depth");
  RecordFailure("a.cpp", 2, "Step()");
  EnterScope();
  RecordMessage("b.cpp", 7, "note at a healthy depth");
  EXPECT_FALSE(LeaveScope());  // spans depth 0, which failed
  // Drops anything logged so far, so the comparison below sees only what leaving the outermost
  // scope prints.
  log.entries.clear();
  EXPECT_FALSE(LeaveScope());
  // The note from depth 1 is missing because nothing failed there. Depth 0 prints its note and its
  // failure in the order they were recorded.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{HEADER, "a.cpp(1): note at the failing depth",
                                                   "a.cpp(2): [XX] Step()", FOOTER}));
}

TEST_F(InitSequenceTest, FailureOutsideAnyScopeIsIgnored) {
  RecordFailure("a.cpp", 1, "Nothing()");
  EnterScope();
  EXPECT_TRUE(LeaveScope());
  EXPECT_TRUE(log.entries.empty());
}

TEST_F(InitSequenceTest, LaterOutermostScopeFailsAgainAndReprints) {
  EnterScope();
  EnterScope();
  RecordFailure("a.cpp", 5, "Broken()");
  LeaveScope();
  EXPECT_FALSE(LeaveScope());
  log.entries.clear();

  // Nothing fails in this second round. The failure recorded at depth 1 in the first round is
  // still held, so leaving the outermost scope returns false again.
  EnterScope();
  EnterScope();
  LeaveScope();
  EXPECT_FALSE(LeaveScope());
  // Broken() was recorded at depth 1 yet has no indent: depth 0 has no failure, so it adds no
  // indent step.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{HEADER, "a.cpp(5): [XX] Broken()", FOOTER}));
}

TEST_F(InitSequenceTest, SoftCheckGoesOnHardCheckWithMessageStops) {
  int steps = 0;
  auto routine = [&]() -> bool {
    EnterScope();
    INIT_SOFT(false);
    ++steps;
    // Logs its message at once as an error, ahead of the report, and leaves the routine before the
    // second increment, so steps stays at 1.
    INIT_HARD_MSG(1 + 1 == 3, "Only a single effect can be marked as force!");
    ++steps;
    return LeaveScope();
  };
  EXPECT_FALSE(routine());
  EXPECT_EQ(steps, 1);
  const auto texts = log.Texts();
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(texts[0], "Only a single effect can be marked as force!");
  EXPECT_EQ(log.entries[0].severity, Error);
  EXPECT_EQ(log.entries[0].flags, NoPrefix);
  EXPECT_TRUE(texts[2].ends_with("): [XX] false"));
  EXPECT_TRUE(texts[3].ends_with("): [XX] 1 + 1 == 3"));
}

}  // namespace
}  // namespace kelv
