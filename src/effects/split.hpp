#pragma once
// The split: twenty translucent tubes grow downward from a square around the origin along paths
// that wander at random, while the camera circles them and descends with their tips. Small
// glowing particles crawl along each tube behind its tip and a cloud of dust hangs around them.
// Tubes and particles go through weighted blended transparency (accumulated colour and
// revealage, no sorting) over a sky; a composite resolves the blend and tone-maps.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "effects/configured_effect.hpp"
#include "effects/split_tubes.hpp"
#include "graphics/gpu_objects.hpp"
#include "parser/settings.hpp"
#include "support/camera.hpp"

namespace kelv {

class Split : public ConfiguredEffect<SplitSettings> {
 public:
  struct CompositeBlock {
    float exposure = 1.0f;
    float minWhite = 1.0f;
    vec2 sunScreen = {0, 0};
    vec3 cameraDir = {0, 0, 1};
    float pad = 0.0f;
    float localTime = 0.0f;
    float globalTime = 0.0f;
  };
  struct SkyBlock {
    vec2 dim = {0, 0};
    float zero[2] = {0.0f, 0.0f};
    vec3 cameraPos = {0, 0, 0};
    float pad = 0.0f;
    vec3 cameraLookAt = {0, 0, 1};
  };
  struct MeshViewBlock {
    Matrix view = Matrix::Identity();      // transposed
    Matrix viewProj = Matrix::Identity();  // transposed
  };
  struct MeshWorldBlock {
    Matrix world = Matrix::Identity();
  };
  struct MeshPixelBlock {
    vec3 cameraPos = {0, 0, 0};
  };
  struct ParticleBlock {
    Matrix world = Matrix::Identity();
    Matrix view = Matrix::Identity();      // transposed
    Matrix viewProj = Matrix::Identity();  // transposed
    vec3 cameraPos = {0, 0, 0};
  };
  static_assert(sizeof(CompositeBlock) == 40 && sizeof(SkyBlock) == 44);
  static_assert(sizeof(MeshViewBlock) == 128 && sizeof(MeshWorldBlock) == 64 && sizeof(MeshPixelBlock) == 12);
  static_assert(offsetof(ParticleBlock, cameraPos) == 192);

  // The mesh pass's three blocks: vertex 0 (view), pixel 0 (camera), vertex 1 (world).
  struct MeshConstants {
    ConstantBuffer<MeshViewBlock> view;
    ConstantBuffer<MeshPixelBlock> pixel;
    ConstantBuffer<MeshWorldBlock> world;

    bool Create() { return view.Create() && pixel.Create() && world.Create(); }
    void Set(GraphicsContext* ctx) {
      view.Set(ctx, Vertex, 0);
      pixel.Set(ctx, Pixel, 0);
      world.Set(ctx, Vertex, 1);
    }
  };

  static constexpr const char* FACTORY_NAME = "split";

  using ConfiguredEffect::ConfiguredEffect;

  bool OnConfigChanged(const std::vector<char>& buf) override;
  bool Init() override;
  bool Update(const UpdateState& state) override;
  bool Render() override;
  const char* FactoryName() const override { return FACTORY_NAME; }

  GpuBundle _skyBundle, _meshBundle, _particleBundle, _compositeBundle;
  ConstantBuffer<CompositeBlock> _cbComposite;
  ConstantBuffer<SkyBlock> _cbSky;
  ConstantBuffer<ParticleBlock> _cbParticle;
  MeshConstants _cbMesh;
  ObjectHandle _cullFrontState;
  ObjectHandle _defaultState;
  TubeSystem _tubeSystem;
  std::vector<vec4> _ambientParticles;
  ObjectHandle _particleTexture;
  Camera _camera;

 private:
  void FillConstants();
  void RenderTubes(ObjectHandle weighted, ObjectHandle revealage, ObjectHandle depth);
  void RenderParticles();
};

// The screen position (clip-space x, y) of a sun far away from the camera, up and toward +z.
vec2 SunScreenPosition(vec3 cameraPos, const Matrix& viewProj);

}  // namespace kelv
