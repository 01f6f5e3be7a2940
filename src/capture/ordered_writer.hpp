#pragma once
// Frames encoded on worker threads, in any order, and written one at a time in the order they were
// pushed. The render loop hands a frame over and goes on with the next; at most `capacity` frames
// are held at once, so a slow disk or encoder holds the loop back instead of filling memory.
//
//   OrderedWriter writer(2, 4, EncodePng, WriteFile);
//   for (...) if (!writer.Push(std::move(pixels))) break;  // false: a write failed
//   if (!writer.Finish()) report(writer.Error());

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelv {

struct CaptureFrame {
  int64_t index = 0;             // 0, 1, 2... in the order pushed
  std::vector<uint8_t> pixels;   // what was pushed
  std::vector<uint8_t> encoded;  // what the encode step made of it
};

class OrderedWriter {
 public:
  // Both steps return an empty string on success, else what went wrong. Encode runs on any worker,
  // several frames at once; write runs on one thread, frame after frame in index order.
  using Step = std::function<std::string(CaptureFrame&)>;

  OrderedWriter(int workers, int capacity, Step encode, Step write);
  ~OrderedWriter();  // Finish()
  OrderedWriter(const OrderedWriter&) = delete;
  OrderedWriter& operator=(const OrderedWriter&) = delete;

  // Hands a frame over; waits while `capacity` frames are in flight. False once a step has failed:
  // the frame is dropped and so is every later one.
  bool Push(std::vector<uint8_t> pixels);
  // Waits until every frame pushed is written (or dropped after a failure) and ends the threads.
  // False when a step failed. Idempotent.
  bool Finish();
  // The first failure's message; empty while none.
  std::string Error() const;

 private:
  void EncodeLoop();
  void WriteLoop();

  Step _encode;
  Step _write;
  const int _capacity;

  mutable std::mutex _mutex;
  std::condition_variable _changed;  // a frame pushed, encoded or written, a failure, the end
  std::deque<CaptureFrame> _toEncode;        // oldest first
  struct Encoded {
    CaptureFrame frame;
    std::string error;  // from the encode step: reported in the frame's turn, after those before it
  };
  std::map<int64_t, Encoded> _toWrite;       // encoded, waiting for their turn
  int64_t _pushed = 0;
  int64_t _nextToWrite = 0;  // every frame before it is written, or dropped after a failure
  bool _finishing = false;
  std::string _error;

  std::vector<std::thread> _encoders;
  std::thread _writer;
};

}  // namespace kelv
