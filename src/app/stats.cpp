#include "app/stats.hpp"

#include "engine/demo_engine.hpp"
#include "graphics/graphics.hpp"
#include "platform/system/utf8_path.hpp"

namespace kelv {

namespace {

// A field as RFC 4180 writes it: as it is, or, where it holds a comma, a quote or a line break
// (a compute pass draws "compute, 3 groups"), between quotes with its quotes doubled.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

StatsWriter::~StatsWriter() { Close(); }

bool StatsWriter::Close() {
  if (PassTimer* timer = g_Graphics ? g_Graphics->GetPassTimer() : nullptr) WritePasses(timer->Collect(true));
  bool written = true;
  for (FILE** file : {&_file, &_passes}) {
    if (!*file) continue;
    written = !std::ferror(*file) && written;
    // fclose stands left of the && so that the second file is closed even after the first one
    // failed; it also reports errors from the final flush, which ferror cannot see yet.
    written = std::fclose(*file) == 0 && written;
    *file = nullptr;
  }
  return written;
}

std::string StatsWriter::PassesPath(const std::string& path) {
  // "run.csv" gives "run-passes.csv", while "run.txt" keeps its ending and gives
  // "run.txt-passes.csv".
  const std::string stem = path.ends_with(".csv") ? path.substr(0, path.size() - 4) : path;
  return stem + "-passes.csv";
}

bool StatsWriter::Open(const std::string& path) {
  _file = platform::OpenFile(path, "w");
  _passes = platform::OpenFile(PassesPath(path), "w");
  if (!_file || !_passes) return false;
  std::fputs("frame,demo_time_s,effect,update_ms,render_ms,frame_ms\n", _file);
  std::fputs("demo_time_s,effect,pass,target,shader,draws,gpu_ms\n", _passes);
  if (g_Graphics) g_Graphics->EnablePassTimer();
  return true;
}

void StatsWriter::WritePasses(const std::vector<PassTimer::Pass>& passes) {
  if (!_passes) return;
  for (const PassTimer::Pass& p : passes) {
    std::fprintf(_passes, "%.4f,%s,%d,%s,%s,%s,%.4f\n", p.demoSeconds, CsvField(p.effect).c_str(), p.index,
                 CsvField(p.target).c_str(), CsvField(p.shader).c_str(), CsvField(p.draws).c_str(), p.gpuMs);
  }
}

void StatsWriter::Write(int64_t frame, const DemoEngine& engine, int64_t demoTime, int64_t frameTime) {
  if (!_file) return;
  const double toMs = 1000.0 / double(COUNTER_FREQUENCY);
  for (const BaseEffect* effect : engine._activeEffects) {
    std::fprintf(_file, "%lld,%.4f,%s,%.4f,%.4f,%.4f\n", static_cast<long long>(frame),
                 double(demoTime) / double(COUNTER_FREQUENCY), CsvField(effect->_instanceName).c_str(),
                 double(effect->_updateTime) * toMs, double(effect->_renderTime) * toMs, double(frameTime) * toMs);
  }
  if (PassTimer* timer = g_Graphics ? g_Graphics->GetPassTimer() : nullptr) WritePasses(timer->Collect());
  // Each frame reaches the files as it ends, so they can be followed while the demo plays.
  std::fflush(_file);
  if (_passes) std::fflush(_passes);
}

}  // namespace kelv
