#include "app/stats.hpp"

#include "engine/demo_engine.hpp"

namespace kelv {

StatsWriter::~StatsWriter() { Close(); }

bool StatsWriter::Close() {
  if (!_file) return true;
  const bool written = !std::ferror(_file);
  const bool closed = std::fclose(_file) == 0;
  _file = nullptr;
  return written && closed;
}

bool StatsWriter::Open(const std::string& path) {
  _file = std::fopen(path.c_str(), "w");
  if (_file) std::fputs("frame,demo_time_s,effect,update_ms,render_ms,frame_ms\n", _file);
  return _file != nullptr;
}

void StatsWriter::Write(int64_t frame, const DemoEngine& engine, int64_t demoTime, int64_t frameTime) {
  if (!_file) return;
  const double toMs = 1000.0 / double(COUNTER_FREQUENCY);
  for (const BaseEffect* effect : engine._activeEffects) {
    std::fprintf(_file, "%lld,%.4f,%s,%.4f,%.4f,%.4f\n", static_cast<long long>(frame),
                 double(demoTime) / double(COUNTER_FREQUENCY), effect->_instanceName.c_str(),
                 double(effect->_updateTime) * toMs, double(effect->_renderTime) * toMs, double(frameTime) * toMs);
  }
}

}  // namespace kelv
