// The tests pack archives with the packer's own builder and read them back with the program's
// reader, so the two implementations check each other. The tools are not part of every build (the
// sanitizer builds leave them out), so the builder's source is compiled into the tests here.
#include "../../../tools/pack/archive_builder.cpp"
