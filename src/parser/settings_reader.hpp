#pragma once
// Readers of the settings records. A record is written in braces as "key: value;" pairs:
//
//   {
//     soundtrack: "music.ogg";
//     silent: false;
//     effects: [
//       { factory: "intro"; name: "intro"; start_time: 0; end_time: 30000; settings: "intro.gb"; },
//       { factory: "tunnel"; name: "tunnel"; start_time: 30000; end_time: 60000; settings: "tunnel.gb"; }
//     ];
//   }
//
// Strings are quoted, numbers take an optional sign and no exponent, vectors are "{x, y, z}",
// nested records are braces again and the one list (effects) is square brackets with optional
// commas between its records. Whitespace may stand between any two elements except before the
// opening brace of a file; every value, the last one included, is followed by a terminator byte.
// There are no comments. A key given twice takes the later value; a second effects list appends.
//
// Any syntax error throws parser::ParseExpcetion, as does a key the record does not have: the
// message then names the key and the record ("unknown key \"fvo\" in CameraSettings"), so a typo
// in a settings file stops the program with the reason instead of leaving a default in place.

#include <string_view>

#include "parser/input_buffer.hpp"
#include "parser/settings.hpp"

namespace kelv::parser {

// Reads one record starting at the cursor (its opening brace) and leaves the cursor just after its
// closing brace. Defined for every record of parser/settings.hpp (listed below).
template <typename Record>
Record ReadSettings(InputBuffer& in);

// Reads a whole settings text whose record starts at its first byte. Bytes after the record's
// closing brace are not looked at.
template <typename Record>
Record ReadSettingsText(std::string_view text) {
  InputBuffer in(text);
  return ReadSettings<Record>(in);
}

extern template AppSettings ReadSettings<AppSettings>(InputBuffer&);
extern template DemoSettings ReadSettings<DemoSettings>(InputBuffer&);
extern template EffectSetting ReadSettings<EffectSetting>(InputBuffer&);
extern template TonemapSettings ReadSettings<TonemapSettings>(InputBuffer&);
extern template CameraSettings ReadSettings<CameraSettings>(InputBuffer&);
extern template FreeflyCameraSettings ReadSettings<FreeflyCameraSettings>(InputBuffer&);
extern template BoidsSettings ReadSettings<BoidsSettings>(InputBuffer&);
extern template ScaleBias ReadSettings<ScaleBias>(InputBuffer&);
extern template LensFlareSettings ReadSettings<LensFlareSettings>(InputBuffer&);
extern template SphereSettings ReadSettings<SphereSettings>(InputBuffer&);
extern template DeformSettings ReadSettings<DeformSettings>(InputBuffer&);
extern template NoiseSettings ReadSettings<NoiseSettings>(InputBuffer&);
extern template PlexusSettings ReadSettings<PlexusSettings>(InputBuffer&);
extern template IntroSettings ReadSettings<IntroSettings>(InputBuffer&);
extern template CreditsSettings ReadSettings<CreditsSettings>(InputBuffer&);
extern template LandscapeSettings ReadSettings<LandscapeSettings>(InputBuffer&);
extern template PlexusEffectSettings ReadSettings<PlexusEffectSettings>(InputBuffer&);
extern template SplitSettings ReadSettings<SplitSettings>(InputBuffer&);
extern template TunnelSettings ReadSettings<TunnelSettings>(InputBuffer&);

}  // namespace kelv::parser
