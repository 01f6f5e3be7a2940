#pragma once
// The plexus: a slowly turning ball of nested point shells, pushed about by Perlin noise that
// breathes with the low beat, every point joined by glowing additive lines to its nearest
// neighbours; a sky behind it; and in front a wall of squares that springs into greeting words
// and falls away every six seconds. Lines and sky go to one HDR target, the wall to another, and
// a composite tone-maps both onto the back buffer.

#include <cstdint>
#include <memory>
#include <vector>

#include "effects/configured_effect.hpp"
#include "effects/plexus_greets.hpp"
#include "effects/plexus_lines.hpp"
#include "effects/plexus_shapes.hpp"
#include "graphics/constant_buffer_pair.hpp"
#include "graphics/gpu_objects.hpp"
#include "parser/settings.hpp"
#include "support/camera.hpp"

namespace kelv {

// Line-list vertices the line buffer holds.
constexpr int32_t MAX_PLEXUS_LINE_VERTICES = 128 * 1024;
// Vertices of the greetings buffer, and the squares they hold at four vertices each.
constexpr int32_t GREETS_VERTICES = MAX_GREETS_CUBES * 24 * 2;
constexpr int32_t MAX_GREETS_SQUARES = GREETS_VERTICES / 4 < MAX_GREETS_QUADS ? GREETS_VERTICES / 4 : MAX_GREETS_QUADS;

class Plexus : public ConfiguredEffect<PlexusEffectSettings> {
 public:
  struct LinePixelBlock {
    vec3 lineParams;
    float one = 1.0f;
  };
  struct LineGeometryBlock {
    Matrix world;     // transposed
    Matrix viewProj;  // transposed
    vec3 cameraPos;
    float pad = 0.0f;
    vec2 dim;
    float zero[2] = {0.0f, 0.0f};
  };
  struct GreetsVertexBlock {
    Matrix viewProj;  // transposed
    Matrix world;
  };
  struct GreetsPixelBlock {
    vec3 cameraPos;
    float pad = 0.0f;
  };
  struct CompositeBlock {
    float exposure;
    float minWhite;
    float localTime;
    float globalTime;
  };
  struct SkyBlock {
    vec2 dim;
    float zero[2] = {0.0f, 0.0f};
    vec3 cameraPos;
    float pad0 = 0.0f;
    vec3 cameraLookAt;
    float pad1 = 0.0f;
  };

  static constexpr const char* FACTORY_NAME = "plexus";

  using ConfiguredEffect::ConfiguredEffect;

  bool Init() override;
  bool Update(const UpdateState& state) override;
  bool Render() override;
  const char* FactoryName() const override { return FACTORY_NAME; }

  std::unique_ptr<PlexusPoints> _points = std::make_unique<PlexusPoints>();
  std::unique_ptr<int32_t[]> _neighbourRows;  // n x n, made by Init
  GpuBundle _linesBundle;
  ConstantBufferPair<LinePixelBlock, LineGeometryBlock> _cbLines;
  GpuBundle _greetsBundle;
  ConstantBufferPair<GreetsVertexBlock, GreetsPixelBlock> _cbGreets;
  GpuBundle _compositeBundle;
  ConstantBuffer<CompositeBlock> _cbComposite;
  ConstantBuffer<SkyBlock> _cbSky;
  GpuBundle _skyBundle;
  Camera _plexusCamera;
  Camera _greetsCamera;
  GreetsBlock _greetsBlock;
  int32_t _randomCursor = 0;
  int32_t _rowCount = 0;  // points the neighbour rows were built for
  PlexusLineBuilder _lineBuilder;

 private:
  void UpdateCameras(const UpdateState& state);
  void RenderLines(int32_t width, int32_t height);
};

}  // namespace kelv
