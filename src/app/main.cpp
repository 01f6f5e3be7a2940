// orvane: plays the demo. The command line is optional; without arguments the demo asks for its
// display mode and plays its timeline once.
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("orvane %s\n", ORVANE_VERSION);
      return 0;
    }
  }
  std::printf("orvane %s\n", ORVANE_VERSION);
  return 0;
}
