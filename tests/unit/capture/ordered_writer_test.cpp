// The capture's writer: frames encoded on several threads are written in the order they were
// handed over, a failed write stops it and is reported, and finishing writes everything pushed.
// The suite runs under the thread sanitizer too.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "capture/ordered_writer.hpp"

namespace kelv {
namespace {

// Frame i's pixels are the single byte i, so a written frame shows which one it was.
std::vector<uint8_t> Pixels(int i) { return {uint8_t(i)}; }

// Frames whose encoding is held until `release` other frames have been encoded: with enough
// workers they finish after frames pushed behind them.
struct HeldEncoder {
  std::mutex mutex;
  std::condition_variable changed;
  int encoded = 0;

  std::string Encode(CaptureFrame& frame, bool held, int release) {
    std::unique_lock lock(mutex);
    if (held) changed.wait(lock, [&] { return encoded >= release; });
    ++encoded;
    changed.notify_all();
    frame.encoded = frame.pixels;
    return {};
  }
};

TEST(OrderedWriterConcurrent, FramesEncodedOutOfOrderAreWrittenInOrder) {
  HeldEncoder encoder;
  std::vector<int> written;  // only the writing thread touches it until Finish has returned
  // Frame 0 waits until frames 1 and 2 are encoded; three workers take 0, 1 and 2 at once.
  OrderedWriter writer(
      3, 3, [&](CaptureFrame& f) { return encoder.Encode(f, f.index == 0, 2); },
      [&](CaptureFrame& f) {
        written.push_back(f.encoded.at(0));
        return std::string();
      });
  for (int i = 0; i < 12; ++i) ASSERT_TRUE(writer.Push(Pixels(i)));
  ASSERT_TRUE(writer.Finish()) << writer.Error();
  std::vector<int> expected;
  for (int i = 0; i < 12; ++i) expected.push_back(i);
  EXPECT_EQ(written, expected);
}

TEST(OrderedWriterConcurrent, AFailedWriteStopsTheWriterAndIsReported) {
  std::vector<int> written;
  OrderedWriter writer(
      2, 2, [](CaptureFrame&) { return std::string(); },
      [&](CaptureFrame& f) {
        if (f.index == 3) return std::string("disk full at frame 3");
        written.push_back(f.pixels.at(0));
        return std::string();
      });
  // Pushing goes on until the failure shows; it never blocks for good.
  int pushed = 0;
  while (pushed < 1000 && writer.Push(Pixels(pushed))) ++pushed;
  EXPECT_LT(pushed, 1000) << "pushing went on after the failed write";
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(writer.Error(), "disk full at frame 3");
  EXPECT_EQ(written, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(writer.Push(Pixels(0)));
}

// In its turn: the frames before it are still written, whichever finished encoding first.
TEST(OrderedWriterConcurrent, AFailedEncodingIsReportedAndNothingAfterItIsWritten) {
  std::vector<int> written;
  OrderedWriter writer(
      2, 2, [](CaptureFrame& f) { return f.index == 1 ? std::string("cannot encode frame 1") : std::string(); },
      [&](CaptureFrame& f) {
        written.push_back(f.pixels.at(0));
        return std::string();
      });
  for (int i = 0; i < 50 && writer.Push(Pixels(i)); ++i) {
  }
  EXPECT_FALSE(writer.Finish());
  EXPECT_EQ(writer.Error(), "cannot encode frame 1");
  EXPECT_EQ(written, (std::vector<int>{0}));
}

TEST(OrderedWriterConcurrent, FinishWritesEveryFrameStillQueued) {
  // Held frames keep the queue full when Finish is called: it must wait for them, not drop them.
  HeldEncoder encoder;
  std::vector<int> written;
  OrderedWriter writer(
      2, 4, [&](CaptureFrame& f) { return encoder.Encode(f, f.index % 2 == 0, int(f.index)); },
      [&](CaptureFrame& f) {
        written.push_back(f.encoded.at(0));
        return std::string();
      });
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(writer.Push(Pixels(i)));
  EXPECT_TRUE(writer.Finish());
  EXPECT_TRUE(writer.Finish()) << "a second Finish changes nothing";
  EXPECT_EQ(written.size(), 9u);
  EXPECT_FALSE(writer.Push(Pixels(9))) << "a finished writer takes no more frames";
}

}  // namespace
}  // namespace kelv
