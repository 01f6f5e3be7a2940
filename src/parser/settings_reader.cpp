/*
 * Reads brace-delimited settings records into structs. ReadSettings takes a key, finds it in the
 * record's Keys table and calls that entry's function, a ReadField instance bound to one member.
 * ReadField picks the ReadValue overload for the member's type, which calls a value parser or, for
 * nested records and lists, ReadSettings again. One InputBuffer cursor moves through the whole
 * recursion, so each reader must leave it just past its own value. A ParseExpcetion at any depth
 * abandons the whole read, and no half-filled record is returned.
 */
#include "parser/settings_reader.hpp"

#include <string>
#include <vector>

#include "parser/value_parsers.hpp"

namespace kelv::parser {

namespace {

// One entry of a record's key table: the key as written in the text and the routine that reads
// its value into the record.
template <typename Record>
struct Key {
  std::string_view name;
  // A plain function pointer is enough, since ReadField has its member fixed at compile time, and
  // it lets the tables be constexpr.
  void (*read)(InputBuffer& in, Record& record);
};

// Each record's key table, in declaration order; specialised below for every record.
template <typename Record>
struct Keys;

// --- values by type ----------------------------------------------------------------------------------

void ReadValue(InputBuffer& in, std::string& value) { value = ParseString(in); }
// These plain overloads match their types exactly and so win over the Record template below. A
// member of a type without an overload here, say uint32_t, would fall to that template and fail to
// compile for want of a Keys table.
void ReadValue(InputBuffer& in, int32_t& value) { value = ParseInt(in); }
void ReadValue(InputBuffer& in, float& value) { value = ParseFloat(in); }
void ReadValue(InputBuffer& in, bool& value) { value = ParseBool(in); }
// The vectors need overloads of their own for the same reason: they are values with a parser, not
// records with keys.
void ReadValue(InputBuffer& in, vec3& value) { value = ParseVec3(in); }
void ReadValue(InputBuffer& in, vec4& value) { value = ParseVec4(in); }

// A nested record replaces the whole member, so a repeated key starts again from the defaults.
template <typename Record>
void ReadValue(InputBuffer& in, Record& value) {
  value = ReadSettings<Record>(in);
}

// "[" then records, each optionally followed by ",", then "]". The brackets are consumed without
// being compared, as the record's braces are. Entries are appended, so a repeated list key adds
// to the list already read.
template <typename Record>
void ReadValue(InputBuffer& in, std::vector<Record>& list) {
  in.Get('[');
  for (;;) {
    in.SkipWhitespace();
    // As the comma is optional, "[]", a trailing comma and entries with no comma between them are
    // all accepted. At the end of the text this test fails and the Get in ReadSettings throws, so
    // an unclosed list cannot loop forever.
    if (!in.AtEnd() && in.Peek() == ']') {
      in.Consume();
      return;
    }
    list.push_back(ReadSettings<Record>(in));
    in.SkipWhitespace();
    if (!in.AtEnd() && in.Peek() == ',') in.Consume();
  }
}

// Declared without a body, so anything but a pointer to member fails to compile.
template <typename MemberPointer>
struct MemberOf;
// Splits the type of a member pointer: &TonemapSettings::exposure is a float TonemapSettings::*,
// so Type is TonemapSettings.
template <typename Record, typename Value>
struct MemberOf<Value Record::*> {
  using Type = Record;
};

// Makes one function per member. The record type is derived from MEMBER, so all functions of one
// record share the signature that Key::read expects, whatever the types of their members.
template <auto MEMBER>
void ReadField(InputBuffer& in, typename MemberOf<decltype(MEMBER)>::Type& record) {
  ReadValue(in, record.*MEMBER);
}

}  // namespace

// Keys may come in any order and none is demanded: "{}" yields the defaults, and a text that sets
// only exposure leaves min_white at 1.0. A number, flag or string given twice keeps the last
// value.
template <typename Record>
Record ReadSettings(InputBuffer& in) {
  Record record;
  in.Get('{');  // the opening byte is taken as the brace without being compared
  for (;;) {
    in.SkipWhitespace();
    if (!in.AtEnd() && in.Peek() == '}') {
      // The cursor ends just past the brace, where an enclosing record looks for its terminator
      // and an enclosing list for "," or "]". Text after the outermost brace is not looked at.
      in.Consume();
      return record;
    }
    const std::string name = ParseIdentifier(in, true);
    const Key<Record>* key = nullptr;
    // A linear search by exact, case-sensitive match; the longest table has 17 entries.
    for (const Key<Record>& candidate : Keys<Record>::TABLE) {
      if (candidate.name == name) {
        key = &candidate;
        break;
      }
    }
    // An unknown key is an error rather than something to step over: its value's extent cannot be
    // known without its type, and a misspelt key silently keeping its default is worse than
    // stopping with the key's name.
    if (!key) throw ParseExpcetion("unknown key \"" + name + "\" in " + Keys<Record>::NAME, in.Position());
    in.SkipWhitespace();
    key->read(in, record);
    in.SkipWhitespace();
    // Every value takes one terminator byte, including the last before "}" and a nested record or
    // list after its own closing bracket. Left out before "}", the brace would be consumed in its
    // place and the loop would look for another key.
    in.Get(';');  // the terminator byte, not compared
  }
}

namespace {

// The key of member `field` of the record R named in the enclosing table.
#define SETTINGS_KEY(field) Key<R>{#field, &ReadField<&R::field>}

// SETTINGS_KEY turns the member's name into the key's text, so renaming a member also renames the
// key that settings files must use. A new member is readable only once it is listed in its table;
// until then its key is refused as unknown.
template <>
struct Keys<AppSettings> {
  using R = AppSettings;
  // Used only in the unknown-key message, as in: unknown key "port" in AppSettings.
  static constexpr const char* NAME = "AppSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(demo_config), SETTINGS_KEY(rocket_host),
                                     SETTINGS_KEY(rocket_port)};
};

template <>
struct Keys<EffectSetting> {
  using R = EffectSetting;
  static constexpr const char* NAME = "EffectSetting";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(factory),  SETTINGS_KEY(name),
                                     SETTINGS_KEY(start_time), SETTINGS_KEY(end_time),
                                     SETTINGS_KEY(settings), SETTINGS_KEY(force)};
};

// A record's table stands before the tables that nest it, here EffectSetting before DemoSettings.
// Naming a ReadField can instantiate the nested ReadSettings, and a specialisation must be
// declared before its first use.
template <>
struct Keys<DemoSettings> {
  using R = DemoSettings;
  static constexpr const char* NAME = "DemoSettings";
  // effects goes to the list overload, which appends: a text with two effects keys of 3 and 2
  // entries yields 5.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(soundtrack), SETTINGS_KEY(silent), SETTINGS_KEY(effects),
                                     SETTINGS_KEY(rows_per_beat), SETTINGS_KEY(beats_per_minute)};
};

template <>
struct Keys<TonemapSettings> {
  using R = TonemapSettings;
  static constexpr const char* NAME = "TonemapSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(exposure), SETTINGS_KEY(min_white)};
};

template <>
struct Keys<CameraSettings> {
  using R = CameraSettings;
  static constexpr const char* NAME = "CameraSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(pos),        SETTINGS_KEY(dir), SETTINGS_KEY(right),
                                     SETTINGS_KEY(up),         SETTINGS_KEY(fov),
                                     SETTINGS_KEY(near_plane), SETTINGS_KEY(far_plane)};
};

template <>
struct Keys<FreeflyCameraSettings> {
  using R = FreeflyCameraSettings;
  static constexpr const char* NAME = "FreeflyCameraSettings";
  // The inner camera key holds a CameraSettings, so an effect's text nests two camera records: pos
  // and fov sit in the inner one, yaw, pitch and roll in the outer.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(camera), SETTINGS_KEY(yaw), SETTINGS_KEY(pitch),
                                     SETTINGS_KEY(roll)};
};

template <>
struct Keys<BoidsSettings> {
  using R = BoidsSettings;
  static constexpr const char* NAME = "BoidsSettings";
  static constexpr Key<R> TABLE[] = {
      SETTINGS_KEY(separation_scale),    SETTINGS_KEY(cohesion_scale),    SETTINGS_KEY(alignment_scale),
      SETTINGS_KEY(wander_scale),        SETTINGS_KEY(follow_scale),      SETTINGS_KEY(cohesion_distance),
      SETTINGS_KEY(separation_distance), SETTINGS_KEY(max_speed),         SETTINGS_KEY(max_force),
      SETTINGS_KEY(waypoint_radius),     SETTINGS_KEY(num_flocks),        SETTINGS_KEY(boids_per_flock)};
};

template <>
struct Keys<ScaleBias> {
  using R = ScaleBias;
  static constexpr const char* NAME = "ScaleBias";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(scale), SETTINGS_KEY(bias)};
};

template <>
struct Keys<LensFlareSettings> {
  using R = LensFlareSettings;
  static constexpr const char* NAME = "LensFlareSettings";
  // Giving scale_bias first with scale 2 and again with only bias 1 ends at scale 1 and bias 1,
  // because the second record starts from the defaults.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(scale_bias), SETTINGS_KEY(dispersion),
                                     SETTINGS_KEY(num_ghosts), SETTINGS_KEY(halo_width),
                                     SETTINGS_KEY(strength)};
};

template <>
struct Keys<SphereSettings> {
  using R = SphereSettings;
  static constexpr const char* NAME = "SphereSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(radius), SETTINGS_KEY(slices), SETTINGS_KEY(stacks),
                                     SETTINGS_KEY(layers)};
};

template <>
struct Keys<DeformSettings> {
  using R = DeformSettings;
  static constexpr const char* NAME = "DeformSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(blur_kernel), SETTINGS_KEY(noise_strength),
                                     SETTINGS_KEY(perlin_scale)};
};

template <>
struct Keys<NoiseSettings> {
  using R = NoiseSettings;
  static constexpr const char* NAME = "NoiseSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(layer_lock),     SETTINGS_KEY(num_layers),
                                     SETTINGS_KEY(max_scale),      SETTINGS_KEY(scale_factor),
                                     SETTINGS_KEY(max_opacity),    SETTINGS_KEY(opacity_factor),
                                     SETTINGS_KEY(turbulence)};
};

template <>
struct Keys<PlexusSettings> {
  using R = PlexusSettings;
  static constexpr const char* NAME = "PlexusSettings";
  // Numbers are stored as parsed; min_dist and max_dist, for example, are not compared with each
  // other here.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(eps), SETTINGS_KEY(min_dist), SETTINGS_KEY(max_dist),
                                     SETTINGS_KEY(num_neighbours), SETTINGS_KEY(num_nearest)};
};

template <>
struct Keys<IntroSettings> {
  using R = IntroSettings;
  static constexpr const char* NAME = "IntroSettings";
  // Leaving out num_particles, text_min_dist or text_max_dist raises no error in this reader; they
  // stay at 0.
  static constexpr Key<R> TABLE[] = {
      SETTINGS_KEY(tonemap),        SETTINGS_KEY(camera),        SETTINGS_KEY(texture),
      SETTINGS_KEY(tint),           SETTINGS_KEY(inner_color),   SETTINGS_KEY(outer_color),
      SETTINGS_KEY(num_particles),  SETTINGS_KEY(text_min_dist), SETTINGS_KEY(text_max_dist),
      SETTINGS_KEY(blur_radius),    SETTINGS_KEY(plexus),        SETTINGS_KEY(sphere),
      SETTINGS_KEY(deform),         SETTINGS_KEY(angle_scale),   SETTINGS_KEY(keyframe_scale),
      SETTINGS_KEY(keyframe_step),  SETTINGS_KEY(num_keyframes)};
};

template <>
struct Keys<CreditsSettings> {
  using R = CreditsSettings;
  static constexpr const char* NAME = "CreditsSettings";
  // tonemap and camera go through the same tables as in the other effect records, so a key added
  // to CameraSettings is at once accepted in each of them.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(tonemap),          SETTINGS_KEY(camera),
                                     SETTINGS_KEY(blur_amount),      SETTINGS_KEY(particle_texture),
                                     SETTINGS_KEY(damping),          SETTINGS_KEY(gravity)};
};

template <>
struct Keys<LandscapeSettings> {
  using R = LandscapeSettings;
  static constexpr const char* NAME = "LandscapeSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(tonemap),          SETTINGS_KEY(camera),
                                     SETTINGS_KEY(spline_speed),     SETTINGS_KEY(boids),
                                     SETTINGS_KEY(particle_texture), SETTINGS_KEY(lens_flare)};
};

template <>
struct Keys<PlexusEffectSettings> {
  using R = PlexusEffectSettings;
  static constexpr const char* NAME = "PlexusEffectSettings";
  // This is the record of a whole effect; its plexus key holds the smaller PlexusSettings, which
  // the intro and tunnel records nest as well.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(tonemap), SETTINGS_KEY(camera), SETTINGS_KEY(plexus),
                                     SETTINGS_KEY(sphere),  SETTINGS_KEY(deform), SETTINGS_KEY(noise)};
};

template <>
struct Keys<SplitSettings> {
  using R = SplitSettings;
  static constexpr const char* NAME = "SplitSettings";
  // A key counts only for the record whose table lists it: plexus is an error here although
  // TunnelSettings takes it.
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(tonemap), SETTINGS_KEY(camera)};
};

template <>
struct Keys<TunnelSettings> {
  using R = TunnelSettings;
  static constexpr const char* NAME = "TunnelSettings";
  static constexpr Key<R> TABLE[] = {SETTINGS_KEY(tonemap), SETTINGS_KEY(camera), SETTINGS_KEY(plexus)};
};

#undef SETTINGS_KEY

}  // namespace

// The body of ReadSettings is in this source file, so other source files can link only against the
// record types instantiated here. A new record needs its struct, a Keys table above and a line in
// this list, which must stay below the tables.
template AppSettings ReadSettings<AppSettings>(InputBuffer&);
template DemoSettings ReadSettings<DemoSettings>(InputBuffer&);
template EffectSetting ReadSettings<EffectSetting>(InputBuffer&);
template TonemapSettings ReadSettings<TonemapSettings>(InputBuffer&);
template CameraSettings ReadSettings<CameraSettings>(InputBuffer&);
template FreeflyCameraSettings ReadSettings<FreeflyCameraSettings>(InputBuffer&);
template BoidsSettings ReadSettings<BoidsSettings>(InputBuffer&);
template ScaleBias ReadSettings<ScaleBias>(InputBuffer&);
template LensFlareSettings ReadSettings<LensFlareSettings>(InputBuffer&);
template SphereSettings ReadSettings<SphereSettings>(InputBuffer&);
template DeformSettings ReadSettings<DeformSettings>(InputBuffer&);
template NoiseSettings ReadSettings<NoiseSettings>(InputBuffer&);
template PlexusSettings ReadSettings<PlexusSettings>(InputBuffer&);
template IntroSettings ReadSettings<IntroSettings>(InputBuffer&);
template CreditsSettings ReadSettings<CreditsSettings>(InputBuffer&);
template LandscapeSettings ReadSettings<LandscapeSettings>(InputBuffer&);
template PlexusEffectSettings ReadSettings<PlexusEffectSettings>(InputBuffer&);
template SplitSettings ReadSettings<SplitSettings>(InputBuffer&);
template TunnelSettings ReadSettings<TunnelSettings>(InputBuffer&);

}  // namespace kelv::parser
