// The engine's start-up tests read their configurations from real archives, packed with the
// packer's own builder; the tools are not in every build, so its source is compiled in here.
#include "../../../tools/pack/archive_builder.cpp"
