#include "resources/lz4_block.hpp"

#include <cstddef>
#include <cstring>

namespace kelv {

namespace {

using Byte = unsigned char;

constexpr size_t MIN_MATCH = 4;            // a match field of 0 means 4 bytes
constexpr size_t LENGTH_CONTINUES = 15;    // a 4-bit length field this large goes on in later bytes
constexpr size_t MAX_LENGTH = 0x7FFFFFFF;  // longer than any buffer an int can size

// Most literal runs and matches are short. Those are copied as a fixed 16 bytes (two moves instead
// of a call) when both sides have the room; the bytes past the run are rewritten by the next
// sequence or lie past the decoded data.
constexpr size_t SHORT_COPY = 16;

// Adds the bytes that continue a length field to *length: each byte is added, and a byte of 255
// means another follows. False when the input ends first or the length outgrows every buffer (so
// the sum never overflows).
bool ReadLengthBytes(const Byte*& in, const Byte* end, size_t* length) {
  Byte byte;
  do {
    if (in == end) return false;
    byte = *in++;
    *length += byte;
    if (*length > MAX_LENGTH) return false;
  } while (byte == 255);
  return true;
}

// Copies length bytes from offset bytes back; room is what the output can still take. When the two
// ranges overlap, the stretch from match to out repeats every offset bytes, so it is copied onto
// its own end in pieces that each double it.
void CopyMatch(Byte* out, size_t offset, size_t length, size_t room) {
  const Byte* match = out - offset;
  if (length <= SHORT_COPY && offset >= SHORT_COPY && room >= SHORT_COPY) {
    memcpy(out, match, SHORT_COPY);
    return;
  }
  while (length > 0) {
    const size_t written = static_cast<size_t>(out - match);
    const size_t piece = length < written ? length : written;
    memcpy(out, match, piece);
    out += piece;
    length -= piece;
  }
}

}  // namespace

// A block is a run of sequences: a token (literal length in the high 4 bits, match length - 4 in
// the low ones), the rest of the literal length, the literals, a 2-byte little-endian offset back
// into the output, and the rest of the match length. The last sequence stops after its literals,
// exactly at the end of the block.
int DecodeLz4Block(const char* source, int sourceSize, char* destination, int destinationCapacity) {
  if (sourceSize < 0 || destinationCapacity < 0) return -1;
  const Byte* in = reinterpret_cast<const Byte*>(source);
  const Byte* const inEnd = in + sourceSize;
  Byte* const outStart = reinterpret_cast<Byte*>(destination);
  Byte* out = outStart;
  Byte* const outEnd = out + destinationCapacity;

  while (in != inEnd) {
    const Byte token = *in++;

    size_t literals = token >> 4;
    if (literals == LENGTH_CONTINUES && !ReadLengthBytes(in, inEnd, &literals)) return -1;
    const size_t inRoom = static_cast<size_t>(inEnd - in);
    const size_t outRoom = static_cast<size_t>(outEnd - out);
    if (literals > inRoom || literals > outRoom) return -1;
    if (literals <= SHORT_COPY && inRoom >= SHORT_COPY && outRoom >= SHORT_COPY) {
      memcpy(out, in, SHORT_COPY);
    } else if (literals > 0) {  // memcpy wants real pointers even for 0 bytes
      memcpy(out, in, literals);
    }
    in += literals;
    out += literals;
    if (in == inEnd) return static_cast<int>(out - outStart);

    if (inEnd - in < 2) return -1;
    const size_t offset = in[0] | static_cast<size_t>(in[1]) << 8;
    in += 2;
    size_t length = token & 0x0F;
    if (length == LENGTH_CONTINUES && !ReadLengthBytes(in, inEnd, &length)) return -1;
    length += MIN_MATCH;
    if (offset == 0 || offset > static_cast<size_t>(out - outStart)) return -1;
    if (length > static_cast<size_t>(outEnd - out)) return -1;
    CopyMatch(out, offset, length, static_cast<size_t>(outEnd - out));
    out += length;
  }
  return -1;  // empty, or ended after a match: a block ends with literals
}

}  // namespace kelv
