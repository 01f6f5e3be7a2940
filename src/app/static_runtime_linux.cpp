// The C++ runtime linked into the program (src/app/CMakeLists.txt) was built against a newer C
// library than a release must run on: std::random_device in it calls arc4random, which glibc has
// only since 2.36 (Ubuntu 22.04 has 2.35). The program never makes a random_device, but the
// reference alone would stop it loading there, so the link sends that call here, to getrandom
// (glibc 2.25).

#include <sys/random.h>

#include <cerrno>
#include <cstdint>

extern "C" uint32_t __wrap_arc4random() {
  uint32_t value = 0;
  auto* bytes = reinterpret_cast<unsigned char*>(&value);
  size_t got = 0;
  while (got < sizeof value) {
    const ssize_t n = getrandom(bytes + got, sizeof value - got, 0);
    if (n > 0) got += size_t(n);
    else if (errno != EINTR) break;  // no kernel source of randomness: what was read so far
  }
  return value;
}
