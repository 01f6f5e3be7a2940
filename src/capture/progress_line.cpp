/*
 * Formats a capture's progress and prints it no more often than an interval allows. An in-place
 * line stays open, its width remembered for the next update, until End closes it.
 */
#include "capture/progress_line.hpp"

#include <algorithm>
#include <cmath>

namespace kelv {

std::string ProgressText(int64_t framesDone, int64_t framesTotal, double demoSeconds, double elapsedSeconds) {
  const double rate = framesDone > 0 && elapsedSeconds > 0 ? double(framesDone) / elapsedSeconds : 0.0;
  char left[32] = "--:--";
  if (rate > 0) {
    // For 120 of 780 frames at 3.1 fps, 660 / 3.1 rounds to 213 seconds, shown as 3:33. A count
    // beyond the total gives 0:00.
    const int64_t seconds = std::llround(double(std::max<int64_t>(framesTotal - framesDone, 0)) / rate);
    std::snprintf(left, sizeof left, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  char text[160];
  std::snprintf(text, sizeof text, "frame %lld/%lld  demo %.2f s  %.1f fps  %s left", static_cast<long long>(framesDone),
                static_cast<long long>(framesTotal), demoSeconds, rate, left);
  return text;
}

void ProgressLine::Update(const std::string& text, double nowSeconds) {
  if (nowSeconds - _last < (_inPlace ? IN_PLACE_INTERVAL : PLAIN_INTERVAL)) return;
  _last = nowSeconds;
  if (_inPlace) {
    // The padding blanks the rest of a longer earlier text: 3 spaces when 50 characters become 47.
    std::fprintf(_out, "\r%s%*s", text.c_str(), int(_width > text.size() ? _width - text.size() : 0), "");
    _width = text.size();
    _open = true;
  } else {
    std::fprintf(_out, "%s\n", text.c_str());
  }
  std::fflush(_out);
}

void ProgressLine::End() {
  if (_open) std::fputc('\n', _out);
  std::fflush(_out);
  _open = false;
  _width = 0;
}

}  // namespace kelv
