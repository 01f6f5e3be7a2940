// orvane-synth: renders the production's soundtrack, an original piece of 80 bars at 120 BPM
// (160 s), 44100 Hz stereo, and writes it as Ogg Vorbis. Everything is computed from fixed seeds, and
// the Ogg stream serial number (which the encoder picks at random) is fixed afterwards, so every build
// writes the same bytes.
//
//   orvane-synth OUT.ogg
//
// The sections follow the demo's timeline (bars): intro 0-10, landscape 10-24, plexus 24-40,
// tunnel 40-52, split 52-66, credits 66-80.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

constexpr int RATE = 44100;
constexpr double BPM = 120.0;
constexpr double BEAT = 60.0 / BPM;
constexpr double BAR = 4 * BEAT;
constexpr int BARS = 80;
constexpr double LENGTH = BARS * BAR;
constexpr double PI = 3.14159265358979323846;

struct Section {
  int firstBar;
  bool kick, clap, hats16, bass, arp;
  float pad;  // pad level
};

// What plays where. A section lasts until the next one starts.
const Section SECTIONS[] = {
    {0, false, false, false, false, false, 1.0f},   // intro: pads, hats creep in
    {10, true, false, false, true, false, 0.8f},    // landscape: pulse and bass
    {24, true, true, true, true, true, 0.7f},       // plexus: everything
    {40, true, true, true, true, true, 0.5f},       // tunnel: driving
    {52, true, false, false, true, true, 0.9f},     // split: half time, bright pads
    {66, true, false, true, false, false, 1.0f},    // credits: winding down
};

const Section& SectionAt(int bar) {
  const Section* current = &SECTIONS[0];
  for (const Section& s : SECTIONS)
    if (bar >= s.firstBar) current = &s;
  return *current;
}

// A minor progression, one chord a bar: Am F C G. Roots as MIDI notes in the bass octave.
const int CHORD_ROOTS[4] = {45, 41, 48, 43};
const int CHORD_THIRDS[4] = {3, 4, 4, 4};  // minor third for Am, major for the others

double MidiToHz(double note) {
  return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

struct Noise {
  uint32_t state = 0x9E3779B9u;
  float Next() {  // xorshift32, uniform in [-1, 1)
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return float(state) / 2147483648.0f - 1.0f;
  }
};

class Track {
 public:
  explicit Track(double seconds) : _left(size_t(seconds * RATE) + RATE, 0.0f), _right(_left.size(), 0.0f) {}

  void Add(size_t i, float l, float r) {
    if (i < _left.size()) {
      _left[i] += l;
      _right[i] += r;
    }
  }
  size_t Size() const { return _left.size(); }
  std::vector<float>& Left() { return _left; }
  std::vector<float>& Right() { return _right; }

 private:
  std::vector<float> _left, _right;
};

void Kick(Track& t, double at, float gain) {
  const size_t start = size_t(at * RATE);
  double phase = 0;
  for (int n = 0; n < int(0.45 * RATE); ++n) {
    const double s = double(n) / RATE;
    const double freq = 45.0 + 110.0 * std::exp(-s * 28.0);
    phase += 2 * PI * freq / RATE;
    const float v = float(std::sin(phase) * std::exp(-s * 7.0) * gain);
    t.Add(start + n, v, v);
  }
}

void Hat(Track& t, Noise& noise, double at, float gain, double decay) {
  const size_t start = size_t(at * RATE);
  float previous = 0;
  for (int n = 0; n < int(decay * 6 * RATE); ++n) {
    const float white = noise.Next();
    const float high = white - previous;  // first difference: keeps the hiss, drops the body
    previous = white;
    const float v = high * float(std::exp(-double(n) / RATE / decay)) * gain;
    t.Add(start + n, v * 0.8f, v);
  }
}

void Clap(Track& t, Noise& noise, double at, float gain) {
  const size_t start = size_t(at * RATE);
  float low = 0;
  for (int n = 0; n < int(0.3 * RATE); ++n) {
    const double s = double(n) / RATE;
    low += 0.35f * (noise.Next() - low);  // one-pole low pass, then subtract: a rough band
    const float band = noise.Next() * 0.3f + low;
    const float body = float(std::sin(2 * PI * 185.0 * s) * std::exp(-s * 30.0));
    const float v = (band * float(std::exp(-s * 14.0)) + body * 0.5f) * gain;
    t.Add(start + n, v, v * 0.9f);
  }
}

// A saw through a one-pole low pass whose cutoff falls with the note's envelope.
void Bass(Track& t, double at, double length, double note, float gain) {
  const size_t start = size_t(at * RATE);
  const double freq = MidiToHz(note);
  double phase = 0;
  float filtered = 0;
  for (int n = 0; n < int(length * RATE); ++n) {
    const double s = double(n) / RATE;
    phase += freq / RATE;
    phase -= std::floor(phase);
    const float saw = float(2 * phase - 1);
    const float cutoff = float(0.04 + 0.25 * std::exp(-s * 12.0));
    filtered += cutoff * (saw - filtered);
    const float env = float(std::min(1.0, s * 200.0) * std::exp(-s * 3.0) * std::min(1.0, (length - s) * 100.0));
    const float v = filtered * env * gain;
    t.Add(start + n, v, v);
  }
}

// Detuned saws on the chord tones, slow attack and release, spread across the stereo field.
void Pad(Track& t, double at, double length, int chord, float gain) {
  const size_t start = size_t(at * RATE);
  const int root = CHORD_ROOTS[chord] + 24;
  const int notes[3] = {root, root + CHORD_THIRDS[chord], root + 7};
  const double detune[2] = {-0.08, 0.08};
  double phases[3][2] = {{0, 0.3}, {0.1, 0.6}, {0.2, 0.9}};
  float filteredL = 0, filteredR = 0;
  const double tail = 0.6;
  for (int n = 0; n < int((length + tail) * RATE); ++n) {
    const double s = double(n) / RATE;
    float left = 0, right = 0;
    for (int k = 0; k < 3; ++k) {
      for (int d = 0; d < 2; ++d) {
        double& ph = phases[k][d];
        ph += MidiToHz(notes[k] + detune[d]) / RATE;
        ph -= std::floor(ph);
        const float saw = float(2 * ph - 1);
        (d == 0 ? left : right) += saw;
      }
    }
    filteredL += 0.06f * (left - filteredL);
    filteredR += 0.06f * (right - filteredR);
    const double attack = std::min(1.0, s / 0.5);
    const double release = s > length ? std::max(0.0, 1.0 - (s - length) / tail) : 1.0;
    const float env = float(attack * release) * gain;
    t.Add(start + n, filteredL * env, filteredR * env);
  }
}

// A plucked pulse wave with a fast decay.
void Pluck(Track& t, double at, double note, float gain, float pan) {
  const size_t start = size_t(at * RATE);
  const double freq = MidiToHz(note);
  double phase = 0;
  for (int n = 0; n < int(0.35 * RATE); ++n) {
    const double s = double(n) / RATE;
    phase += freq / RATE;
    phase -= std::floor(phase);
    const float pulse = phase < 0.3 ? 1.0f : -1.0f;
    const float v = pulse * float(std::exp(-s * 14.0) * std::min(1.0, s * 400.0)) * gain;
    t.Add(start + n, v * (1 - pan), v * (1 + pan));
  }
}

void Compose(Track& track) {
  Noise noise;
  for (int bar = 0; bar < BARS; ++bar) {
    const Section& section = SectionAt(bar);
    const double barStart = bar * BAR;
    const int chord = bar % 4;
    const bool halfTime = section.firstBar == 52;

    Pad(track, barStart, BAR, chord, 0.05f * section.pad * (bar < 4 ? float(bar + 1) / 4 : 1.0f));

    for (int beat = 0; beat < 4; ++beat) {
      const double at = barStart + beat * BEAT;
      const bool lastBars = bar >= 76;
      if (section.kick && !lastBars && (!halfTime || beat % 2 == 0)) Kick(track, at, 0.9f);
      if (section.clap && (beat == 1 || beat == 3)) Clap(track, noise, at, 0.35f);
      if (bar >= 4) Hat(track, noise, at + BEAT / 2, 0.22f, 0.05);  // offbeat hat
      if (section.hats16)
        for (int sixteenth : {1, 3}) Hat(track, noise, at + sixteenth * BEAT / 4, 0.08f, 0.02);
      if (section.bass)
        for (int eighth = 0; eighth < 2; ++eighth) {
          const int octave = (beat * 2 + eighth) % 4 == 3 ? 12 : 0;
          Bass(track, at + eighth * BEAT / 2, BEAT / 2 * 0.9, CHORD_ROOTS[chord] + octave, 0.22f);
        }
      if (section.arp) {
        const int root = CHORD_ROOTS[chord] + 24;
        const int tones[4] = {root, root + CHORD_THIRDS[chord], root + 7, root + 12};
        for (int sixteenth = 0; sixteenth < 4; ++sixteenth) {
          const int step = beat * 4 + sixteenth;
          const double when = at + sixteenth * BEAT / 4;
          const double note = tones[(step * 3) % 4] + (step % 8 >= 6 ? 12 : 0);
          Pluck(track, when, note, 0.06f, 0.4f);
          Pluck(track, when + 3 * BEAT / 4, note, 0.025f, -0.4f);  // dotted-eighth echo, other side
        }
      }
    }
  }
}

void Master(Track& track) {
  auto& l = track.Left();
  auto& r = track.Right();
  const size_t length = size_t(LENGTH * RATE);
  l.resize(length);
  r.resize(length);
  float peak = 1e-6f;
  for (size_t i = 0; i < length; ++i) {
    l[i] = std::tanh(l[i]);
    r[i] = std::tanh(r[i]);
    peak = std::max({peak, std::fabs(l[i]), std::fabs(r[i])});
  }
  const float fadeStart = float(LENGTH - 4.0);
  for (size_t i = 0; i < length; ++i) {
    const float t = float(i) / RATE;
    const float fade = t > fadeStart ? std::max(0.0f, 1.0f - (t - fadeStart) / 4.0f) : 1.0f;
    l[i] = l[i] / peak * 0.89f * fade;
    r[i] = r[i] / peak * 0.89f * fade;
  }
}

// Ogg pages carry a CRC-32 (polynomial 0x04C11DB7, no reflection) over the page with its CRC zeroed.
uint32_t OggCrc(const uint8_t* data, size_t size) {
  static uint32_t table[256];
  if (!table[1]) {
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t r = i << 24;
      for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
      table[i] = r;
    }
  }
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ data[i]) & 0xFF];
  return crc;
}

// Replaces the random stream serial number of every page with a fixed one.
bool FixSerial(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const uint32_t serial = 0x6F72766E;  // "orvn"
  size_t at = 0;
  while (at + 27 <= bytes.size()) {
    uint8_t* page = &bytes[at];
    if (page[0] != 'O' || page[1] != 'g' || page[2] != 'g' || page[3] != 'S') return false;
    const size_t segments = page[26];
    if (at + 27 + segments > bytes.size()) return false;
    size_t body = 0;
    for (size_t s = 0; s < segments; ++s) body += page[27 + s];
    const size_t pageSize = 27 + segments + body;
    if (at + pageSize > bytes.size()) return false;
    for (int k = 0; k < 4; ++k) page[14 + k] = uint8_t(serial >> (8 * k));
    for (int k = 0; k < 4; ++k) page[22 + k] = 0;
    const uint32_t crc = OggCrc(page, pageSize);
    for (int k = 0; k < 4; ++k) page[22 + k] = uint8_t(crc >> (8 * k));
    at += pageSize;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return at == bytes.size() && bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-synth OUT.ogg\n");
    return 2;
  }
  Track track(LENGTH + 2.0);
  Compose(track);
  Master(track);

  SF_INFO info{};
  info.samplerate = RATE;
  info.channels = 2;
  info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
  SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
  if (!file) {
    std::fprintf(stderr, "orvane-synth: cannot write %s: %s\n", argv[1], sf_strerror(nullptr));
    return 1;
  }
  double quality = 0.4;
  sf_command(file, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
  const auto& l = track.Left();
  const auto& r = track.Right();
  std::vector<float> frames;
  constexpr size_t CHUNK = 4096;
  for (size_t i = 0; i < l.size(); i += CHUNK) {
    const size_t n = std::min(CHUNK, l.size() - i);
    frames.resize(n * 2);
    for (size_t k = 0; k < n; ++k) {
      frames[2 * k] = l[i + k];
      frames[2 * k + 1] = r[i + k];
    }
    sf_writef_float(file, frames.data(), sf_count_t(n));
  }
  sf_close(file);
  if (!FixSerial(argv[1])) {
    std::fprintf(stderr, "orvane-synth: %s is not the Ogg stream expected\n", argv[1]);
    return 1;
  }
  return 0;
}
