/*
 * Runs frames through two steps on its own threads: Push numbers a frame and queues it, encoder
 * threads finish frames in any order, and one writer thread picks them up strictly by index. One
 * mutex guards the queues, counters and error, and one condition variable announces every change
 * to them. After the first error, frames still pass through both loops but the steps are skipped.
 */
#include "capture/ordered_writer.hpp"

#include <algorithm>
#include <utility>

namespace kelv {

OrderedWriter::OrderedWriter(int workers, int capacity, Step encode, Step write)
    : _encode(std::move(encode)), _write(std::move(write)), _capacity(std::max(1, capacity)) {
  for (int i = 0; i < std::max(1, workers); ++i) _encoders.emplace_back([this] { EncodeLoop(); });
  _writer = std::thread([this] { WriteLoop(); });
}

OrderedWriter::~OrderedWriter() { Finish(); }

bool OrderedWriter::Push(std::vector<uint8_t> pixels) {
  std::unique_lock lock(_mutex);
  // The window counts frames queued, encoding, waiting and being written: with capacity 4, frame 4
  // waits until frame 0 has had its turn. A failure also ends the wait.
  _changed.wait(lock, [&] { return !_error.empty() || _pushed - _nextToWrite < _capacity; });
  if (!_error.empty() || _finishing) return false;
  _toEncode.push_back({_pushed++, std::move(pixels), {}});
  _changed.notify_all();
  return true;
}

bool OrderedWriter::Finish() {
  {
    std::lock_guard lock(_mutex);
    _finishing = true;
  }
  _changed.notify_all();
  for (std::thread& t : _encoders) {
    if (t.joinable()) t.join();
  }
  if (_writer.joinable()) _writer.join();
  return Error().empty();
}

std::string OrderedWriter::Error() const {
  std::lock_guard lock(_mutex);
  return _error;
}

void OrderedWriter::EncodeLoop() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [&] { return !_toEncode.empty() || _finishing; });
    if (_toEncode.empty()) return;  // finishing, and nothing left to take
    CaptureFrame frame = std::move(_toEncode.front());
    _toEncode.pop_front();
    // After a failure nothing more is written, so there is no point encoding it.
    std::string error;
    if (_error.empty()) {
      lock.unlock();
      error = _encode(frame);
      lock.lock();
    }
    const int64_t index = frame.index;
    // Failed and skipped frames are handed on too, since WriteLoop needs every index to move
    // forward.
    _toWrite.emplace(index, Encoded{std::move(frame), std::move(error)});
    _changed.notify_all();
  }
}

void OrderedWriter::WriteLoop() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _changed.wait(lock, [&] { return _toWrite.contains(_nextToWrite) || (_finishing && _nextToWrite == _pushed); });
    auto next = _toWrite.find(_nextToWrite);
    if (next == _toWrite.end()) return;  // finishing, and every frame pushed has had its turn
    Encoded encoded = std::move(next->second);
    _toWrite.erase(next);
    // An encode error counts only in its frame's turn: if frame 3 fails to encode, frames 0 to 2
    // are written first.
    if (_error.empty() && !encoded.error.empty()) _error = std::move(encoded.error);
    if (_error.empty()) {
      lock.unlock();
      std::string error = _write(encoded.frame);
      lock.lock();
      if (!error.empty()) _error = std::move(error);
    }
    ++_nextToWrite;
    _changed.notify_all();
  }
}

}  // namespace kelv
