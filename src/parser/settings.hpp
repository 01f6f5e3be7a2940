#pragma once
// The settings records: every piece of configuration the program reads from its settings texts.
// Each record is a plain value whose members start at their defaults; a key the text leaves out
// keeps its default. Members are named exactly as their keys in the text, in the order the text
// format lists them. parser/settings_reader.hpp reads them.
//
// A few keys have no meaningful default and must be given by the text (rocket_port, start_time,
// end_time, and the intro's num_particles, text_min_dist and text_max_dist). They start at zero
// so that a record read without them holds a known value rather than an indeterminate one.

#include <cstdint>
#include <string>
#include <vector>

#include "support/math.hpp"

namespace kelv {

// "app.gb": which demo configuration to run, and where a sync-tracker editor listens (--sync
// connects there when no address is given; an empty host is localhost).
struct AppSettings {
  std::string demo_config;
  std::string rocket_host;
  int32_t rocket_port = 0;
};

// One timeline entry of the demo configuration; times are in milliseconds.
struct EffectSetting {
  std::string factory;
  std::string name;
  int32_t start_time = 0;
  int32_t end_time = 0;
  std::string settings;  // archive name of the effect's own settings text
  bool force = false;
};

// The demo configuration: the soundtrack, the timeline, and the music's tempo as a sync-tracker
// editor counts it (rows per beat at so many beats per minute).
struct DemoSettings {
  std::string soundtrack;
  bool silent = true;
  std::vector<EffectSetting> effects;
  int32_t rows_per_beat = 8;
  float beats_per_minute = 120.0f;
};

struct TonemapSettings {
  float exposure = 1.0f;
  float min_white = 1.0f;
};

struct CameraSettings {
  vec3 pos = {0.0f, 0.0f, 0.0f};
  vec3 dir = {0.0f, 0.0f, 1.0f};
  vec3 right = {1.0f, 0.0f, 0.0f};
  vec3 up = {0.0f, 1.0f, 0.0f};
  float fov = 1.047f;
  float near_plane = 1.0f;
  float far_plane = 2000.0f;
};

struct FreeflyCameraSettings {
  CameraSettings camera;
  float yaw = 0.0f;
  float pitch = 0.0f;
  float roll = 0.0f;
};

struct BoidsSettings {
  float separation_scale = 1.5f;
  float cohesion_scale = 1.0f;
  float alignment_scale = 1.0f;
  float wander_scale = 10.0f;
  float follow_scale = 5.0f;
  float cohesion_distance = 500.0f;
  float separation_distance = 10.0f;
  float max_speed = 10.0f;
  float max_force = 10.0f;
  float waypoint_radius = 10.0f;
  int32_t num_flocks = 1;
  int32_t boids_per_flock = 1;
};

struct ScaleBias {
  float scale = 1.0f;
  float bias = 0.5f;
};

struct LensFlareSettings {
  ScaleBias scale_bias;
  float dispersion = 0.1f;
  int32_t num_ghosts = 5;
  float halo_width = 0.2f;
  float strength = 0.1f;
};

struct SphereSettings {
  float radius = 600.0f;
  int32_t slices = 13;
  int32_t stacks = 6;
  int32_t layers = 14;
};

struct DeformSettings {
  float blur_kernel = 10.0f;
  float noise_strength = 0.0f;
  float perlin_scale = 10.0f;
};

struct NoiseSettings {
  int32_t layer_lock = -1;
  int32_t num_layers = 1;
  float max_scale = 1000.0f;
  float scale_factor = 0.5f;
  float max_opacity = 1.0f;
  float opacity_factor = 0.5f;
  float turbulence = 10.0f;
};

struct PlexusSettings {
  float eps = 0.01f;
  float min_dist = 0.1f;
  float max_dist = 200.0f;
  int32_t num_neighbours = 10;
  int32_t num_nearest = 2;
};

// --- effect records: each starts with the tonemap and the free-flying camera ----------------------

struct IntroSettings {
  TonemapSettings tonemap;
  FreeflyCameraSettings camera;
  std::string texture;
  vec4 tint = {0.0f, 0.0f, 0.0f, 1.0f};
  vec4 inner_color = {0.0f, 0.0f, 0.0f, 1.0f};
  vec4 outer_color = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t num_particles = 0;
  float text_min_dist = 0.0f;
  float text_max_dist = 0.0f;
  float blur_radius = 15.0f;
  PlexusSettings plexus;
  SphereSettings sphere;
  DeformSettings deform;
  float angle_scale = 2.0f;
  float keyframe_scale = 5.0f;
  float keyframe_step = 100.0f;
  int32_t num_keyframes = 50;
};

struct CreditsSettings {
  TonemapSettings tonemap;
  FreeflyCameraSettings camera;
  float blur_amount = 245.0f;
  std::string particle_texture;
  float damping = 0.01f;
  vec3 gravity = {0.0f, -1.0f, 0.0f};
};

struct LandscapeSettings {
  TonemapSettings tonemap;
  FreeflyCameraSettings camera;
  float spline_speed = 1.0f;
  BoidsSettings boids;
  std::string particle_texture;
  LensFlareSettings lens_flare;
};

struct PlexusEffectSettings {
  TonemapSettings tonemap;
  FreeflyCameraSettings camera;
  PlexusSettings plexus;
  SphereSettings sphere;
  DeformSettings deform;
  NoiseSettings noise;
};

struct SplitSettings {
  TonemapSettings tonemap;
  FreeflyCameraSettings camera;
};

struct TunnelSettings {
  TonemapSettings tonemap;
  FreeflyCameraSettings camera;
  PlexusSettings plexus;
};

}  // namespace kelv
