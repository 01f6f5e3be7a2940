// Runs every settings record reader, and every value parser, over arbitrary bytes. A malformed
// text may only end in ParseExpcetion; a crash, a sanitizer report or any other exception type
// escaping here is a bug.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/settings_reader.hpp"
#include "parser/value_parsers.hpp"

namespace {

using namespace kelv;
using namespace kelv::parser;

template <typename Record>
void Read(std::string_view text) {
  try {
    ReadSettingsText<Record>(text);
  } catch (const ParseExpcetion&) {
  }
}

// Each value parser from the start of the text; the cursor must stay within the bytes.
void ParseValues(std::string_view text) {
  const auto run = [&](auto parse) {
    InputBuffer in(text);
    try {
      parse(in);
    } catch (const ParseExpcetion&) {
    }
    if (in.Position() > in.Length()) __builtin_trap();
  };
  run([](InputBuffer& in) { ParseBool(in); });
  run([](InputBuffer& in) { ParseInt(in); });
  run([](InputBuffer& in) { ParseFloat(in); });
  run([](InputBuffer& in) {
    bool ok = false;
    const uint64_t start = in.Position();
    ParseFloat(in, &ok);
    if (!ok && in.Position() != start) __builtin_trap();
  });
  run([](InputBuffer& in) { ParseString(in); });
  run([](InputBuffer& in) { ParseIdentifier(in, true); });
  run([](InputBuffer& in) {
    bool ok = false;
    ParseIdentifier(in, true, &ok);
  });
  run([](InputBuffer& in) { ParseVec2(in); });
  run([](InputBuffer& in) { ParseVec3(in); });
  run([](InputBuffer& in) { ParseVec4(in); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseValues(text);
  Read<AppSettings>(text);
  Read<DemoSettings>(text);
  Read<EffectSetting>(text);
  Read<TonemapSettings>(text);
  Read<CameraSettings>(text);
  Read<FreeflyCameraSettings>(text);
  Read<BoidsSettings>(text);
  Read<ScaleBias>(text);
  Read<LensFlareSettings>(text);
  Read<SphereSettings>(text);
  Read<DeformSettings>(text);
  Read<NoiseSettings>(text);
  Read<PlexusSettings>(text);
  Read<IntroSettings>(text);
  Read<CreditsSettings>(text);
  Read<LandscapeSettings>(text);
  Read<PlexusEffectSettings>(text);
  Read<SplitSettings>(text);
  Read<TunnelSettings>(text);
  return 0;
}
