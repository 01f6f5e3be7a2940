#pragma once
// The line a capture keeps on the terminal: which frame, the demo time, the rate so far and the
// time left at that rate. On a terminal it is rewritten in place; into a log it is a plain line
// every few seconds, so the log stays readable.

#include <cstdint>
#include <cstdio>
#include <string>

namespace kelv {

// "frame 120/780  demo 24.00 s  3.1 fps  3:33 left": framesDone of framesTotal after
// elapsedSeconds of wall time. The time left is unknown (--:--) before the first frame.
std::string ProgressText(int64_t framesDone, int64_t framesTotal, double demoSeconds, double elapsedSeconds);

class ProgressLine {
 public:
  // inPlace: out is a terminal, so each update replaces the line ('\r').
  ProgressLine(FILE* out, bool inPlace) : _out(out), _inPlace(inPlace) {}

  // Shows text unless the last update was too recent (nowSeconds on any steady clock).
  void Update(const std::string& text, double nowSeconds);
  // Ends a line left open in place; then the next output starts on a line of its own.
  void End();

 private:
  static constexpr double IN_PLACE_INTERVAL = 0.1;
  static constexpr double PLAIN_INTERVAL = 5.0;

  FILE* _out;
  bool _inPlace;
  bool _open = false;  // an in-place line waits for its newline
  double _last = -1e9;
  size_t _width = 0;   // of the last in-place text, to blank what a shorter one leaves
};

}  // namespace kelv
