// Arbitrary bytes as resources.dat: reading must fail cleanly or succeed, and lookups and decodes
// afterwards must stay inside the archive whatever its tables say.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/init_sequence.hpp"
#include "resources/resource_manager.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const NAMES[] = {"app.gb", "config/scratch.bb", "gfx/greets2.png", "caf\xC3\xA9.txt", "", "x"};

  kelv::ResetInitSequence();
  kelv::RESOURCE_MANAGER_STATIC archive("fuzz");
  FILE* f = size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
  archive.Read(f);
  if (f) fclose(f);

  std::vector<char> buffer;
  for (const char* name : NAMES) archive.LoadFile(name, &buffer);
  return 0;
}
