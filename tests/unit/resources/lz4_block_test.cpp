#include "resources/lz4_block.hpp"

#include <gtest/gtest.h>
#include <lz4.h>
#include <lz4hc.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace kelv {
namespace {

// Bytes after the destination's capacity that decoding must leave as they are.
constexpr size_t GUARD = 64;
constexpr char GUARD_BYTE = '\x5A';

struct Decoded {
  int result;
  std::vector<char> bytes;  // the destination's capacity, without the guard
};

// Decodes with the block in an allocation of exactly its size (AddressSanitizer catches a read past
// it) and a guard after the destination's capacity (checked here, in every build).
Decoded Decode(const std::vector<char>& block, size_t capacity) {
  const std::vector<char> source(block);
  std::vector<char> destination(capacity + GUARD, GUARD_BYTE);
  const int result = DecodeLz4Block(source.data(), static_cast<int>(source.size()), destination.data(),
                                    static_cast<int>(capacity));
  EXPECT_EQ(std::string(destination.end() - GUARD, destination.end()), std::string(GUARD, GUARD_BYTE))
      << "wrote past the destination";
  destination.resize(capacity);
  return {result, destination};
}

std::vector<char> CompressFast(const std::vector<char>& input) {
  std::vector<char> block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
  const char none = 0;  // liblz4 wants a real pointer for an empty input
  const int size = LZ4_compress_default(input.empty() ? &none : input.data(), block.data(),
                                        static_cast<int>(input.size()), static_cast<int>(block.size()));
  EXPECT_GT(size, 0);
  block.resize(static_cast<size_t>(size));
  return block;
}

// As the packer compresses the archive.
std::vector<char> CompressHigh(const std::vector<char>& input) {
  std::vector<char> block(static_cast<size_t>(LZ4_compressBound(static_cast<int>(input.size()))));
  const char none = 0;
  const int size = LZ4_compress_HC(input.empty() ? &none : input.data(), block.data(), static_cast<int>(input.size()),
                                   static_cast<int>(block.size()), LZ4HC_CLEVEL_MAX);
  EXPECT_GT(size, 0);
  block.resize(static_cast<size_t>(size));
  return block;
}

std::vector<char> Text(size_t size) {
  const std::string line = "float speed = 1.25; // tuning\nvec3 tint = vec3(0.2, 0.4, 0.8);\n";
  std::vector<char> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = line[(i * 7 + i / 97) % line.size()];
  return out;
}

std::vector<char> Noise(size_t size, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<char> out(size);
  for (char& c : out) c = static_cast<char>(random());
  return out;
}

std::vector<char> Repeat(const std::string& pattern, size_t size) {
  std::vector<char> out(size);
  for (size_t i = 0; i < size; ++i) out[i] = pattern[i % pattern.size()];
  return out;
}

// Random words of 2 to 12 bytes, each said two or three times: short matches a few bytes back,
// some overlapping their own output.
std::vector<char> Stutter(size_t size) {
  std::mt19937 random(3);
  std::vector<char> out;
  while (out.size() < size) {
    const std::vector<char> word = Noise(2 + random() % 11, static_cast<uint32_t>(random()));
    for (uint32_t times = 2 + random() % 2; times > 0; --times) out.insert(out.end(), word.begin(), word.end());
  }
  out.resize(size);
  return out;
}

// About 1 MiB of 64 KiB stretches of text, noise and short-period runs in turn: matches reaching
// back across kinds, literal runs longer than a length byte, matches longer than many.
std::vector<char> Mixed() {
  std::vector<char> out;
  for (uint32_t part = 0; part < 16; ++part) {
    const std::vector<char> piece = part % 3 == 0   ? Text(65536 + part)
                                    : part % 3 == 1 ? Noise(65536 - part, part)
                                                    : Repeat(std::string("0123456789abc").substr(0, 1 + part % 13), 65536);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

// A block written out byte by byte.
std::vector<char> Block(std::initializer_list<int> bytes) { return std::vector<char>(bytes.begin(), bytes.end()); }

struct RoundTrip {
  const char* what;
  std::vector<char> input;
};

TEST(DecodeLz4Block, DecodesWhatLiblz4Compresses) {
  const RoundTrip cases[] = {
      {"empty", {}},
      {"one byte", {'x'}},
      {"text", Text(5000)},
      {"one byte repeated (offset 1)", std::vector<char>(100000, 'x')},
      {"period 3", Repeat("abc", 10000)},
      {"period 11", Repeat("abcdefghijk", 10000)},
      {"short repeats", Stutter(20000)},
      {"noise", Noise(70000, 1)},
      {"mixed, 1 MiB", Mixed()},
  };
  for (const RoundTrip& c : cases) {
    for (const std::vector<char>& block : {CompressFast(c.input), CompressHigh(c.input)}) {
      const Decoded decoded = Decode(block, c.input.size());
      EXPECT_EQ(decoded.result, static_cast<int>(c.input.size())) << c.what;
      EXPECT_TRUE(decoded.bytes == c.input) << c.what;
    }
  }
}

struct Handmade {
  const char* what;
  std::vector<char> block;
  std::string output;
};

// The format lets a match reach the very end of the output, with a last sequence of no literals.
// liblz4 never writes such blocks and refuses them; they are where a copy would most easily run
// past the end of the destination.
TEST(DecodeLz4Block, DecodesAMatchThatEndsTheOutput) {
  const Handmade cases[] = {
      {"4 bytes from 16 back",
       Block({0xF0, 0x01, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p', 0x10, 0x00, 0x00}),
       "abcdefghijklmnopabcd"},
      {"4 bytes from 1 back", Block({0x10, 'a', 0x01, 0x00, 0x00}), "aaaaa"},
      {"19 bytes from 2 back", Block({0x2F, 'a', 'b', 0x02, 0x00, 0x00, 0x00}), "ababababababababababa"},
  };
  for (const Handmade& c : cases) {
    const Decoded decoded = Decode(c.block, c.output.size());
    EXPECT_EQ(decoded.result, static_cast<int>(c.output.size())) << c.what;
    EXPECT_EQ(std::string(decoded.bytes.begin(), decoded.bytes.end()), c.output) << c.what;
  }
}

// A block cut short never decodes to the whole file: it fails, or (cut right after some literals,
// which reads as a shorter block) decodes to fewer bytes.
TEST(DecodeLz4Block, EveryTruncationComesShort) {
  const std::vector<char> input = Mixed();
  const std::vector<char> sample(input.begin() + 62000, input.begin() + 68000);  // text, then noise
  for (const std::vector<char>& block : {CompressFast(sample), CompressHigh(sample)}) {
    for (size_t length = 0; length < block.size(); ++length) {
      const Decoded decoded = Decode(std::vector<char>(block.begin(), block.begin() + length), sample.size());
      EXPECT_LT(decoded.result, static_cast<int>(sample.size())) << length;
    }
  }
}

struct Malformed {
  const char* what;
  std::vector<char> block;
  size_t capacity;
};

// Each block is refused by liblz4 as well, so each is malformed by the format and not by this
// decoder's reading of it.
TEST(DecodeLz4Block, RefusesMalformedBlocks) {
  const std::vector<char> text = Text(5000);
  const std::vector<char> run(1000, 'x');
  const Malformed cases[] = {
      {"empty", {}, 16},
      {"offset 0", Block({0x14, 'a', 0x00, 0x00, 0x10, 'b'}), 64},
      {"offset before the output", Block({0x14, 'a', 0x02, 0x00, 0x10, 'b'}), 64},
      {"offset 65535 after 1 byte", Block({0x14, 'a', 0xFF, 0xFF, 0x10, 'b'}), 64},
      {"literals past the input", Block({0x50, 'a', 'b'}), 64},
      {"literal length bytes past the input", Block({0xF0, 0xFF, 0xFF}), 1 << 20},
      {"15 literals announced, none there", Block({0xF0, 0x00}), 64},
      {"match length bytes past the input", Block({0x1F, 'a', 0x01, 0x00}), 1 << 20},
      {"only one offset byte", Block({0x10, 'a', 0x01}), 64},
      {"ends after a match", Block({0x10, 'a', 0x01, 0x00}), 64},
      {"match past the capacity", Block({0x1F, 'a', 0x01, 0x00, 0x80, 0x50, 'a', 'a', 'a', 'a', 'a'}), 100},
      {"text, capacity one byte short", CompressHigh(text), text.size() - 1},
      {"run, capacity one byte short", CompressHigh(run), run.size() - 1},
      {"run, capacity half the run", CompressHigh(run), run.size() / 2},
      {"run, no capacity", CompressFast(run), 0},
  };
  for (const Malformed& c : cases) {
    EXPECT_LT(Decode(c.block, c.capacity).result, 0) << c.what;
    std::vector<char> liblz4Output(c.capacity + 1);
    EXPECT_LT(LZ4_decompress_safe(c.block.data(), liblz4Output.data(), static_cast<int>(c.block.size()),
                                  static_cast<int>(c.capacity)),
              0)
        << c.what << " (liblz4)";
  }
}

}  // namespace
}  // namespace kelv
