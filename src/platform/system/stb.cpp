// The stb libraries the program uses, compiled into it from their headers (Debian's libstb-dev at
// build time), so no system needs a library of them.

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <stb/stb_perlin.h>
// Vorbis for the soundtrack (sound_decoder.cpp), without the push API nothing here uses.
#define STB_VORBIS_NO_PUSHDATA_API
#include <stb/stb_vorbis.h>
// The font rasteriser and rectangle packer of the maker's overlay: Debian builds its ImGui against
// them as a library of their own (libstb), which other systems lack. The Windows build's ImGui
// keeps a private copy and leaves these unused.
#define STB_RECT_PACK_IMPLEMENTATION
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_rect_pack.h>
#include <stb/stb_truetype.h>
