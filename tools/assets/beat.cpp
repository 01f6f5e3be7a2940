// orvane-beat: follows the music. Reads any soundtrack libsndfile can decode and writes two float
// curves for the blackboard's data file: "Beat-Lo", the energy envelope of the low band (kick, bass),
// and "Beat-Hi", of the high band (hats, claps), each sampled at 100 Hz and normalised to 0..1.
// Effects read them as blackboard values that pulse with the music.
//
//   orvane-beat SOUNDTRACK OUT.dat

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double SAMPLE_RATE_HZ = 100.0;  // curve samples per second
constexpr double PI = 3.14159265358979323846;

// A second-order section (RBJ cookbook low/high pass, Q = 0.707).
struct Biquad {
  double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  static Biquad Make(double cutoff, double rate, bool highPass) {
    const double w = 2 * PI * cutoff / rate;
    const double alpha = std::sin(w) / (2 * 0.7071);
    const double c = std::cos(w);
    const double a0 = 1 + alpha;
    Biquad f{};
    if (highPass) {
      f.b0 = (1 + c) / 2 / a0, f.b1 = -(1 + c) / a0, f.b2 = (1 + c) / 2 / a0;
    } else {
      f.b0 = (1 - c) / 2 / a0, f.b1 = (1 - c) / a0, f.b2 = (1 - c) / 2 / a0;
    }
    f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
    return f;
  }
  double Run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// RMS of each 10 ms window of the filtered signal, then a follower that rises at once and falls over
// `release` seconds, normalised so the loudest moments (the 99.5th percentile) reach 1.
std::vector<float> Envelope(const std::vector<float>& mono, double rate, Biquad filter, double release) {
  const size_t hop = size_t(rate / SAMPLE_RATE_HZ);
  const size_t frames = (mono.size() + hop - 1) / hop;
  std::vector<float> env(frames, 0.0f);
  const double fall = std::exp(-1.0 / (release * SAMPLE_RATE_HZ));
  double level = 0;
  for (size_t f = 0; f < frames; ++f) {
    double sum = 0;
    const size_t end = std::min(mono.size(), (f + 1) * hop);
    for (size_t i = f * hop; i < end; ++i) {
      const double y = filter.Run(mono[i]);
      sum += y * y;
    }
    const double rms = std::sqrt(sum / double(std::max<size_t>(1, end - f * hop)));
    level = std::max(rms, level * fall);
    env[f] = float(level);
  }
  std::vector<float> sorted = env;
  if (sorted.empty()) return env;
  const size_t k = std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.995));
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(k), sorted.end());
  const float top = std::max(sorted[k], 1e-9f);
  for (float& v : env) v = std::min(1.0f, v / top);
  return env;
}

void PutInt(std::vector<uint8_t>& out, int32_t v) {
  for (int k = 0; k < 4; ++k) out.push_back(uint8_t(uint32_t(v) >> (8 * k)));
}
void PutFloat(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  PutInt(out, int32_t(bits));
}

// One float track (type 1) of the blackboard data file, starting at 0 s.
void PutTrack(std::vector<uint8_t>& out, const std::string& name, const std::vector<float>& samples) {
  PutInt(out, int32_t(name.size()));
  out.insert(out.end(), name.begin(), name.end());
  PutInt(out, 1);
  const float step = float(1.0 / SAMPLE_RATE_HZ);
  PutFloat(out, samples.empty() ? 0.0f : samples.front());
  PutFloat(out, samples.empty() ? 0.0f : samples.back());
  PutFloat(out, 0.0f);
  PutFloat(out, float(samples.size()) * step);
  PutFloat(out, step);
  PutInt(out, int32_t(samples.size()));
  for (float s : samples) PutFloat(out, s);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: orvane-beat SOUNDTRACK OUT.dat\n");
    return 2;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
  if (!file || info.channels <= 0 || info.samplerate <= 0) {
    std::fprintf(stderr, "orvane-beat: cannot read %s: %s\n", argv[1], sf_strerror(file));
    if (file) sf_close(file);
    return 1;
  }
  std::vector<float> mono;
  std::vector<float> block(size_t(4096) * size_t(info.channels));
  sf_count_t got;
  while ((got = sf_readf_float(file, block.data(), 4096)) > 0) {
    for (sf_count_t i = 0; i < got; ++i) {
      float sum = 0;
      for (int c = 0; c < info.channels; ++c) sum += block[size_t(i) * size_t(info.channels) + size_t(c)];
      mono.push_back(sum / float(info.channels));
    }
  }
  sf_close(file);

  const double rate = info.samplerate;
  const auto low = Envelope(mono, rate, Biquad::Make(120.0, rate, false), 0.12);
  const auto high = Envelope(mono, rate, Biquad::Make(6000.0, rate, true), 0.06);

  std::vector<uint8_t> out;
  PutInt(out, 2);
  PutTrack(out, "Beat-Lo", low);
  PutTrack(out, "Beat-Hi", high);
  FILE* dat = std::fopen(argv[2], "wb");
  if (!dat || std::fwrite(out.data(), 1, out.size(), dat) != out.size()) {
    std::fprintf(stderr, "orvane-beat: cannot write %s\n", argv[2]);
    if (dat) std::fclose(dat);
    return 1;
  }
  std::fclose(dat);
  std::printf("orvane-beat: %zu samples per curve (%.2f s)\n", low.size(), double(low.size()) / SAMPLE_RATE_HZ);
  return 0;
}
