#pragma once
// Decoding one LZ4 block, the compression of every archive entry. The packer compresses with
// liblz4; the program decodes with this, so the reader builds wherever a C++ compiler does.

namespace kelv {

// Decodes the block of sourceSize bytes at source into destination. Returns the number of bytes
// written, or a negative value when the block is malformed or decodes to more than
// destinationCapacity bytes. Reads only inside the source and writes only inside the destination,
// whatever the bytes: the archive may be damaged.
int DecodeLz4Block(const char* source, int sourceSize, char* destination, int destinationCapacity);

}  // namespace kelv
