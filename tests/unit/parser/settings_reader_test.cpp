/*
 * Checks that each settings record is read from text with the right defaults, keys and errors. A
 * test hands a text and an expected record to ExpectRead, which reads the text and compares both
 * records as tuples built by the Tie overloads. Shared texts such as FREEFLY and PLEXUS are paired
 * with constants holding the same values, so one must be changed with the other. The syntax tests
 * further down fix what the reader tolerates as well as what it rejects, and the failure tests
 * compare exact exception messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "parser/settings.hpp"
#include "parser/settings_reader.hpp"
#include "unit/parser/parse_test_util.hpp"

namespace kelv::parser {
namespace {

// Every record as a tuple of its values, so whole records compare (and print) in one expectation.
auto Tie(const vec3& v) { return std::make_tuple(v.x, v.y, v.z); }
auto Tie(const vec4& v) { return std::make_tuple(v.x, v.y, v.z, v.w); }
// A field left out of its tuple is never compared, so a field added to a record must be added here
// as well or its key goes untested. The return types are deduced, which means an overload has to
// be defined before the ones that call it: vectors first, then small records, then the effects
// that contain them.
auto Tie(const AppSettings& r) { return std::make_tuple(r.demo_config, r.rocket_host, r.rocket_port); }
auto Tie(const EffectSetting& r) {
  return std::make_tuple(r.factory, r.name, r.start_time, r.end_time, r.settings, r.force);
}
auto Tie(const DemoSettings& r) {
  // Effects are turned into tuples one by one, so comparing the two vectors checks their number,
  // their order and each field. The record inside decltype is never built; it only names the tuple
  // type.
  std::vector<decltype(Tie(EffectSetting{}))> effects;
  for (const EffectSetting& e : r.effects) effects.push_back(Tie(e));
  return std::make_tuple(r.soundtrack, r.silent, effects, r.rows_per_beat, r.beats_per_minute);
}
auto Tie(const TonemapSettings& r) { return std::make_tuple(r.exposure, r.min_white); }
auto Tie(const CameraSettings& r) {
  return std::make_tuple(Tie(r.pos), Tie(r.dir), Tie(r.right), Tie(r.up), r.fov, r.near_plane, r.far_plane);
}
auto Tie(const FreeflyCameraSettings& r) { return std::make_tuple(Tie(r.camera), r.yaw, r.pitch, r.roll); }
auto Tie(const BoidsSettings& r) {
  return std::make_tuple(r.separation_scale, r.cohesion_scale, r.alignment_scale, r.wander_scale,
                         r.follow_scale, r.cohesion_distance, r.separation_distance, r.max_speed,
                         r.max_force, r.waypoint_radius, r.num_flocks, r.boids_per_flock);
}
auto Tie(const ScaleBias& r) { return std::make_tuple(r.scale, r.bias); }
auto Tie(const LensFlareSettings& r) {
  return std::make_tuple(Tie(r.scale_bias), r.dispersion, r.num_ghosts, r.halo_width, r.strength);
}
auto Tie(const SphereSettings& r) { return std::make_tuple(r.radius, r.slices, r.stacks, r.layers); }
auto Tie(const DeformSettings& r) { return std::make_tuple(r.blur_kernel, r.noise_strength, r.perlin_scale); }
auto Tie(const NoiseSettings& r) {
  return std::make_tuple(r.layer_lock, r.num_layers, r.max_scale, r.scale_factor, r.max_opacity,
                         r.opacity_factor, r.turbulence);
}
auto Tie(const PlexusSettings& r) {
  return std::make_tuple(r.eps, r.min_dist, r.max_dist, r.num_neighbours, r.num_nearest);
}
auto Tie(const IntroSettings& r) {
  return std::make_tuple(Tie(r.tonemap), Tie(r.camera), r.texture, Tie(r.tint), Tie(r.inner_color),
                         Tie(r.outer_color), r.num_particles, r.text_min_dist, r.text_max_dist,
                         r.blur_radius, Tie(r.plexus), Tie(r.sphere), Tie(r.deform), r.angle_scale,
                         r.keyframe_scale, r.keyframe_step, r.num_keyframes);
}
auto Tie(const CreditsSettings& r) {
  return std::make_tuple(Tie(r.tonemap), Tie(r.camera), r.blur_amount, r.particle_texture, r.damping,
                         Tie(r.gravity));
}
auto Tie(const LandscapeSettings& r) {
  return std::make_tuple(Tie(r.tonemap), Tie(r.camera), r.spline_speed, Tie(r.boids), r.particle_texture,
                         Tie(r.lens_flare));
}
auto Tie(const PlexusEffectSettings& r) {
  return std::make_tuple(Tie(r.tonemap), Tie(r.camera), Tie(r.plexus), Tie(r.sphere), Tie(r.deform),
                         Tie(r.noise));
}
auto Tie(const SplitSettings& r) { return std::make_tuple(Tie(r.tonemap), Tie(r.camera)); }
auto Tie(const TunnelSettings& r) { return std::make_tuple(Tie(r.tonemap), Tie(r.camera), Tie(r.plexus)); }

template <typename Record>
void ExpectRead(const std::string& text, const Record& expected) {
  // The record type is deduced from the expected value, so callers need not name it. The text is
  // printed on failure because many cases share this line.
  EXPECT_EQ(Tie(ReadSettingsText<Record>(text)), Tie(expected)) << text;
}

// --- defaults ---------------------------------------------------------------------------------------

TEST(SettingsDefaultsTest, AnEmptyRecordHoldsEveryDefault) {
  // The nested defaults are spelled out once and reused below, so a containing record is also
  // checked for leaving its nested records at their own defaults.
  const TonemapSettings tonemap{1.0f, 1.0f};
  const CameraSettings camera{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1.047f, 1.0f, 2000.0f};
  const FreeflyCameraSettings freefly{camera, 0.0f, 0.0f, 0.0f};
  const PlexusSettings plexus{0.01f, 0.1f, 200.0f, 10, 2};
  const SphereSettings sphere{600.0f, 13, 6, 14};
  const DeformSettings deform{10.0f, 0.0f, 10.0f};

  ExpectRead("{}", AppSettings{"", "", 0});
  // An omitted "silent" means true, so the expected record cannot rely on false as the usual zero
  // value.
  ExpectRead("{}", DemoSettings{"", true, {}, 8, 120.0f});
  ExpectRead("{}", EffectSetting{"", "", 0, 0, "", false});
  ExpectRead("{}", tonemap);
  ExpectRead("{}", camera);
  ExpectRead("{}", freefly);
  ExpectRead("{}", BoidsSettings{1.5f, 1.0f, 1.0f, 10.0f, 5.0f, 500.0f, 10.0f, 10.0f, 10.0f, 10.0f, 1, 1});
  ExpectRead("{}", ScaleBias{1.0f, 0.5f});
  ExpectRead("{}", LensFlareSettings{{1.0f, 0.5f}, 0.1f, 5, 0.2f, 0.1f});
  ExpectRead("{}", sphere);
  ExpectRead("{}", deform);
  ExpectRead("{}", NoiseSettings{-1, 1, 1000.0f, 0.5f, 1.0f, 0.5f, 10.0f});
  ExpectRead("{}", plexus);
  ExpectRead("{}", IntroSettings{tonemap, freefly, "", {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 0, 0.0f,
                                 0.0f, 15.0f, plexus, sphere, deform, 2.0f, 5.0f, 100.0f, 50});
  ExpectRead("{}", CreditsSettings{tonemap, freefly, 245.0f, "", 0.01f, {0, -1, 0}});
  // BoidsSettings{} and LensFlareSettings{} can stand for the defaults here because their numbers
  // were checked one by one above.
  ExpectRead("{}", LandscapeSettings{tonemap, freefly, 1.0f, BoidsSettings{}, "", LensFlareSettings{}});
  ExpectRead("{}", PlexusEffectSettings{tonemap, freefly, plexus, sphere, deform, NoiseSettings{}});
  ExpectRead("{}", SplitSettings{tonemap, freefly});
  ExpectRead("{}", TunnelSettings{tonemap, freefly, plexus});
}

// --- every key of every record ------------------------------------------------------------------------

// Texts giving every key of the shared nested records a value other than its default.
const std::string TONEMAP = "{ exposure: 2.5; min_white: 4; }";
// The angles stand beside the camera and not inside it, and the nested record ends with its own
// ";" like any other value.
const std::string FREEFLY =
    "{ camera: { pos: {1, 2, 3}; dir: {0, 0, -1}; right: {-1, 0, 0}; up: {0, -1, 0}; fov: 0.5;"
    " near_plane: 0.25; far_plane: 100; }; yaw: 0.1; pitch: -0.2; roll: 0.3; }";
const std::string PLEXUS = "{ eps: 0.5; min_dist: 1.5; max_dist: 20; num_neighbours: 4; num_nearest: 3; }";
const std::string SPHERE = "{ radius: 60; slices: 7; stacks: 8; layers: 9; }";
const std::string DEFORM = "{ blur_kernel: 3; noise_strength: 0.75; perlin_scale: 2; }";
const std::string NOISE =
    "{ layer_lock: 2; num_layers: 3; max_scale: 50; scale_factor: 0.25; max_opacity: 0.5;"
    " opacity_factor: 0.125; turbulence: 1; }";

// These are filled by position, so the values must follow the order in which the record declares
// its members, whatever the order of keys in the text. Within each of the number-only records the
// values differ from one another, so a key stored in the wrong field is noticed.
const TonemapSettings TONEMAP_VALUE{2.5f, 4.0f};
const FreeflyCameraSettings FREEFLY_VALUE{
    {{1, 2, 3}, {0, 0, -1}, {-1, 0, 0}, {0, -1, 0}, 0.5f, 0.25f, 100.0f}, 0.1f, -0.2f, 0.3f};
const PlexusSettings PLEXUS_VALUE{0.5f, 1.5f, 20.0f, 4, 3};
const SphereSettings SPHERE_VALUE{60.0f, 7, 8, 9};
const DeformSettings DEFORM_VALUE{3.0f, 0.75f, 2.0f};
const NoiseSettings NOISE_VALUE{2, 3, 50.0f, 0.25f, 0.5f, 0.125f, 1.0f};

TEST(SettingsRecordsTest, SmallRecordsReadEveryKey) {
  // Strings may stand in single or double quotes; both forms are read here.
  ExpectRead("{ demo_config: \"demo.gb\"; rocket_host: 'localhost'; rocket_port: 1338; }",
             AppSettings{"demo.gb", "localhost", 1338});
  ExpectRead("{factory: \"intro\"; name: \"intro 1\"; start_time: 5; end_time: 20; settings: \"intro.gb\";"
             " force: true;}",
             EffectSetting{"intro", "intro 1", 5, 20, "intro.gb", true});
  ExpectRead(TONEMAP, TONEMAP_VALUE);
  ExpectRead(FREEFLY, FREEFLY_VALUE);
  ExpectRead(PLEXUS, PLEXUS_VALUE);
  ExpectRead(SPHERE, SPHERE_VALUE);
  ExpectRead(DEFORM, DEFORM_VALUE);
  ExpectRead(NOISE, NOISE_VALUE);
  ExpectRead("{ scale: 2; bias: -1; }", ScaleBias{2.0f, -1.0f});
}

TEST(SettingsRecordsTest, EffectRecordsReadEveryKeyAndNestedRecord) {
  // An unfinished record: the opening brace and the two parts the five effect records share. A
  // caller appends its remaining keys and the closing brace.
  const std::string head = "{ tonemap: " + TONEMAP + "; camera: " + FREEFLY + ";\n";

  ExpectRead(head +
                 "texture: \"intro.png\"; tint: {1, 0.5, 0.25, 0}; inner_color: {0.1, 0.2, 0.3, 0.4};"
                 " outer_color: {0.5, 0.6, 0.7, 0.8}; num_particles: 4096; text_min_dist: 2;"
                 " text_max_dist: 30; blur_radius: 7; plexus: " + PLEXUS + "; sphere: " + SPHERE +
                 "; deform: " + DEFORM + "; angle_scale: 3; keyframe_scale: 6; keyframe_step: 50;"
                 " num_keyframes: 12; }",
             IntroSettings{TONEMAP_VALUE, FREEFLY_VALUE, "intro.png", {1, 0.5f, 0.25f, 0},
                           {0.1f, 0.2f, 0.3f, 0.4f}, {0.5f, 0.6f, 0.7f, 0.8f}, 4096, 2.0f, 30.0f, 7.0f,
                           PLEXUS_VALUE, SPHERE_VALUE, DEFORM_VALUE, 3.0f, 6.0f, 50.0f, 12});
  ExpectRead(head + "blur_amount: 100; particle_texture: \"dot.png\"; damping: 0.5; gravity: {0, -9.5, 1}; }",
             CreditsSettings{TONEMAP_VALUE, FREEFLY_VALUE, 100.0f, "dot.png", 0.5f, {0, -9.5f, 1}});
  // This case nests deepest: the scale and bias sit in a record inside the lens flare, which is
  // itself inside the landscape. Each closing brace on the way out needs its own ";" before the
  // next key can be read.
  ExpectRead(head +
                 "spline_speed: 2; boids: { separation_scale: 1; cohesion_scale: 2; alignment_scale: 3;"
                 " wander_scale: 4; follow_scale: 5.5; cohesion_distance: 6; separation_distance: 7;"
                 " max_speed: 8; max_force: 9; waypoint_radius: 11; num_flocks: 3; boids_per_flock: 64; };"
                 " particle_texture: \"flare.png\"; lens_flare: { scale_bias: { scale: 3; bias: -0.5; };"
                 " dispersion: 0.3; num_ghosts: 8; halo_width: 0.4; strength: 0.9; }; }",
             LandscapeSettings{TONEMAP_VALUE, FREEFLY_VALUE, 2.0f,
                               BoidsSettings{1, 2, 3, 4, 5.5f, 6, 7, 8, 9, 11, 3, 64}, "flare.png",
                               LensFlareSettings{{3.0f, -0.5f}, 0.3f, 8, 0.4f, 0.9f}});
  ExpectRead(head + "plexus: " + PLEXUS + "; sphere: " + SPHERE + "; deform: " + DEFORM + "; noise: " + NOISE +
                 "; }",
             PlexusEffectSettings{TONEMAP_VALUE, FREEFLY_VALUE, PLEXUS_VALUE, SPHERE_VALUE, DEFORM_VALUE,
                                  NOISE_VALUE});
  // This record has nothing beyond the shared part, so the closing brace alone completes it.
  ExpectRead(head + "}", SplitSettings{TONEMAP_VALUE, FREEFLY_VALUE});
  ExpectRead(head + "plexus: " + PLEXUS + "; }", TunnelSettings{TONEMAP_VALUE, FREEFLY_VALUE, PLEXUS_VALUE});
}

// --- the demo configuration and its effects list -------------------------------------------------------

const EffectSetting INTRO{"intro", "a", 0, 10, "intro.gb", false};
// Each constant matches the text of the same name below. The lists are compared in order, and the
// different names and times make a swapped or lost entry show up.
const EffectSetting TUNNEL{"tunnel", "b", 10, 20, "tunnel.gb", false};
const EffectSetting SPLIT{"split", "c", 20, 30, "split.gb", false};
const char* const INTRO_TEXT = "{factory: \"intro\"; name: \"a\"; start_time: 0; end_time: 10; settings: \"intro.gb\";}";
const char* const TUNNEL_TEXT = "{factory: \"tunnel\"; name: \"b\"; start_time: 10; end_time: 20; settings: \"tunnel.gb\";}";
const char* const SPLIT_TEXT = "{factory: \"split\"; name: \"c\"; start_time: 20; end_time: 30; settings: \"split.gb\";}";

TEST(DemoSettingsTest, EffectsListWithOrWithoutCommas) {
  // Copied into strings so that the list texts below can be joined with "+", which two plain
  // character pointers do not allow.
  const std::string a = INTRO_TEXT, b = TUNNEL_TEXT, c = SPLIT_TEXT;
  const struct {
    std::string list;
    std::vector<EffectSetting> effects;
  } cases[] = {
      {"[]", {}},
      {"[ \n ]", {}},
      {"[" + a + "]", {INTRO}},
      {"[ " + a + ", " + b + ",\n" + c + " ]", {INTRO, TUNNEL, SPLIT}},
      {"[" + a + b + "\n" + c + "]", {INTRO, TUNNEL, SPLIT}},  // commas are optional
      {"[" + a + ", " + b + ", ]", {INTRO, TUNNEL}},           // so is one after the last entry
      {"(" + a + "]", {INTRO}},  // the opening bracket is not compared
  };
  for (const auto& c : cases) {
    // The list is followed by its ";" and the closing brace, so a list reader that stops too early
    // or too late also breaks the rest of the record.
    ExpectRead("{ soundtrack: \"music.ogg\"; silent: false; effects: " + c.list + "; }",
               DemoSettings{"music.ogg", false, c.effects});
  }
}

TEST(DemoSettingsTest, RepeatedKeysTakeTheLaterValueAndListsAppend) {
  // The second soundtrack replaces the first, while the second effects list adds its two entries
  // behind the one already read, giving three.
  ExpectRead(std::string("{ effects: [") + INTRO_TEXT + "]; soundtrack: \"one\"; effects: [" + TUNNEL_TEXT +
                 SPLIT_TEXT + "]; soundtrack: \"two\"; }",
             DemoSettings{"two", true, {INTRO, TUNNEL, SPLIT}});
  // A repeated nested record starts again from the defaults rather than merging.
  ExpectRead("{ camera: { fov: 2; up: {1, 0, 0}; }; camera: { pos: {1, 1, 1}; }; yaw: 5; }",
             FreeflyCameraSettings{{{1, 1, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 1.047f, 1.0f, 2000.0f}, 5.0f, 0, 0});
}

TEST(DemoSettingsTest, SilentStaysOnWhenNotGiven) {
  // Another key is present, so this covers a configuration that is filled in but does not mention
  // silence, not just an empty record.
  EXPECT_TRUE(ReadSettingsText<DemoSettings>("{ soundtrack: \"music.ogg\"; }").silent);
}

TEST(DemoSettingsTest, TheTempoIsReadBesideTheTimeline) {
  // The tempo keys stand before and after the soundtrack, since keys may come in any order. The
  // second text gives only one of them and the other keeps its default of 8.
  ExpectRead("{ rows_per_beat: 4; soundtrack: \"music.ogg\"; beats_per_minute: 174.5; }",
             DemoSettings{"music.ogg", true, {}, 4, 174.5f});
  ExpectRead("{ beats_per_minute: 90; }", DemoSettings{"", true, {}, 8, 90.0f});
}

// --- syntax --------------------------------------------------------------------------------------------

TEST(SettingsSyntaxTest, WhitespaceMayStandBetweenElements) {
  const CameraSettings expected{{1, 2, 3}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 2.5f, 1.0f, 2000.0f};
  // All three texts describe the same camera. In the last one the key ends at the first space and
  // whatever follows is skipped up to the colon, so "fov  junk:" still reads as fov.
  for (const char* text : {"{pos:{1,2,3};fov:2.5;}", "{\n\tpos :\t{ 1 , 2 , 3 } ;\r\n  fov\t: 2.5 ;\n}",
                           "{pos   :{1,2,3}  ; fov  junk:2.5;}"}) {
    ExpectRead(text, expected);
  }
  // Whitespace before a nested record's brace is skipped by the enclosing reader.
  ExpectRead("{ camera: \n\t { fov: 0.5; }; }",
             FreeflyCameraSettings{{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0.5f, 1.0f, 2000.0f}, 0, 0, 0});
}

TEST(SettingsSyntaxTest, TheReaderStopsAfterTheClosingBrace) {
  // Both reads share one buffer, so the second succeeds only if the first consumed its own record
  // and nothing more.
  InputBuffer in("{ exposure: 3; }{ exposure: 4; }");
  EXPECT_EQ(ReadSettings<TonemapSettings>(in).exposure, 3.0f);
  // The first record is 16 characters long, which leaves the position on the opening brace of the
  // second.
  EXPECT_EQ(in.Position(), 16u);
  EXPECT_EQ(ReadSettings<TonemapSettings>(in).exposure, 4.0f);
  EXPECT_TRUE(in.AtEnd());
  // Anything after the record is never looked at, however malformed.
  ExpectRead("{ exposure: 3; }\x01 not a record", TonemapSettings{3.0f, 1.0f});
}

// In the first text "(" is consumed where the opening brace belongs, and a comma ends each value
// instead of a semicolon. In the second the first "}" is consumed as the terminator of 3, so
// min_white still belongs to the record and the last "}" closes it.
TEST(SettingsSyntaxTest, TerminatorAndBraceBytesAreNotCompared) {
  // Only the closing brace is compared: it is what ends the record.
  ExpectRead("(exposure: 3, min_white: 2.,}", TonemapSettings{3.0f, 2.0f});
  // A last value without its terminator takes the closing brace as one and reads on past it.
  ExpectRead("{ exposure: 3 } min_white: 2; }", TonemapSettings{3.0f, 2.0f});
}

// Each instantiation has the same signature whatever the record, so the tables below can hold a
// plain function pointer and mix record types in one list.
template <typename Record>
std::string MessageOf(const char* text) {
  return ThrownMessage([&] { ReadSettingsText<Record>(text); });
}

struct FailCase {
  const char* text;
  std::string (*read)(const char* text);
  const char* message;
};

TEST(SettingsSyntaxTest, MalformedTextsThrowFromThePrimitiveThatFailed) {
  // The message names the function that gave up, which is often not where the text went wrong. In
  // "{ fov: 2 }" the brace is consumed as the terminator and the search for the next key runs off
  // the end. In "{1, 2}" the inner brace passes for a separator, so the third number is parsed
  // from ";". In "4.5" the integer stops at 4, the point is consumed as the terminator, and "5" is
  // then taken for the start of a key that has no colon.
  const FailCase cases[] = {
      {"", MessageOf<CameraSettings>, "parser::InputBuffer::Get"},
      {"{", MessageOf<CameraSettings>, "parser::InputBuffer::SkipUntil"},
      {"{ fov: 2 }", MessageOf<CameraSettings>, "parser::InputBuffer::SkipUntil"},  // no final ";"
      {"{ fov: 2", MessageOf<CameraSettings>, "parser::InputBuffer::Get"},
      {"{ fov: 2;", MessageOf<CameraSettings>, "parser::InputBuffer::SkipUntil"},
      {"{ fov 2; }", MessageOf<CameraSettings>, "parser::InputBuffer::SkipUntil"},
      {"{ fov: two; }", MessageOf<CameraSettings>, "parser::ParseFloat"},
      {"{ pos: {1, 2}; }", MessageOf<CameraSettings>, "parser::ParseFloat"},
      {"{ pos: {1, 2, 3", MessageOf<CameraSettings>, "parser::InputBuffer::Get"},
      {"{ camera: { fov: 1; ", MessageOf<FreeflyCameraSettings>, "parser::InputBuffer::SkipUntil"},
      {"{ rocket_port: port; }", MessageOf<AppSettings>, "parser::ParseInt"},
      {"{ demo_config: demo; }", MessageOf<AppSettings>, "parser::InputBuffer::SkipUntilOneOf"},
      {"{ demo_config: \"demo; }", MessageOf<AppSettings>, "parser::InputBuffer::SkipUntil"},
      {"{ silent: yes; }", MessageOf<DemoSettings>, "parser::ParseBool"},
      {"{ rows_per_beat: 4.5; }", MessageOf<DemoSettings>, "parser::InputBuffer::SkipUntil"},
      {"{ beats_per_minute: fast; }", MessageOf<DemoSettings>, "parser::ParseFloat"},
      {"{ effects: ", MessageOf<DemoSettings>, "parser::InputBuffer::Get"},
      {"{ effects: [ {}, ", MessageOf<DemoSettings>, "parser::InputBuffer::Get"},
      {"{ effects: [ {} ", MessageOf<DemoSettings>, "parser::InputBuffer::Get"},
  };
  // No file is being read here, so the message carries no place and can be compared exactly.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.text;
}

TEST(SettingsSyntaxTest, UnknownKeysAreErrorsNamingKeyAndRecord) {
  // Keys must match exactly, in case and in full length, so neither "FOV" nor "fov_" passes for
  // "fov". The record named is the innermost one being read: a bad key inside the camera of a
  // freely moving camera is reported against CameraSettings, and one inside an effects entry
  // against EffectSetting.
  const FailCase cases[] = {
      {"{ fvo: 1; }", MessageOf<CameraSettings>, "unknown key \"fvo\" in CameraSettings"},
      {"{ FOV: 1; }", MessageOf<CameraSettings>, "unknown key \"FOV\" in CameraSettings"},
      {"{ fov_: 1; }", MessageOf<CameraSettings>, "unknown key \"fov_\" in CameraSettings"},
      {"{ camera: { zoom: 2; }; }", MessageOf<FreeflyCameraSettings>, "unknown key \"zoom\" in CameraSettings"},
      {"{ effects: [ { factory: \"x\"; start: 1; } ]; }", MessageOf<DemoSettings>,
       "unknown key \"start\" in EffectSetting"},
      {"{ pos: {1, 2, 3}; 5: 1; }", MessageOf<CameraSettings>, "unknown key \"5\" in CameraSettings"},
      // Whitespace before a file's opening brace is taken as the brace; the real brace then
      // starts an empty key.
      {" { fov: 2; }", MessageOf<CameraSettings>, "unknown key \"\" in CameraSettings"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.message) << c.text;
}

}  // namespace
}  // namespace kelv::parser
