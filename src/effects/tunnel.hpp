#pragma once
// The tunnel: a flight along a long random walk, circling its centre line, through a tunnel that
// is rebuilt around the camera every frame — a hundred rings of vertices joined by a glowing line
// web, strips of solid panels on the wall, twenty ropes swaying from the ceiling (drawn as lines
// and again as sprites) and a trail of sprites along the centre line. The solid scene with its
// sprites, the lines and a blurred copy of the scene are tone-mapped together onto the back buffer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effects/configured_effect.hpp"
#include "effects/plexus_lines.hpp"
#include "effects/tunnel_mesh.hpp"
#include "effects/tunnel_snake.hpp"
#include "graphics/constant_buffer_pair.hpp"
#include "graphics/gpu_objects.hpp"
#include "parser/settings.hpp"
#include "support/scheduler.hpp"

namespace kelv {

constexpr int32_t TUNNEL_SNAKES = 20;
constexpr int32_t CENTRE_LINE_SPRITES = 1000;

class Tunnel : public ConfiguredEffect<TunnelSettings> {
 public:
  // Constant blocks, HLSL packing; matrices transposed. Blocks that are not a multiple of 16 bytes
  // are padded to one.
  struct FaceVertexBlock {
    Matrix view;
    Matrix viewProj;
    float pad = 0.0f;
  };
  struct FacePixelBlock {
    vec3 cameraPos;
    float pad = 0.0f;
  };
  struct LinePixelBlock {
    vec3 params;
    float one = 1.0f;
  };
  struct LineGeometryBlock {
    Matrix world;
    Matrix view;
    Matrix viewProj;
    vec3 cameraPos;
    float pad = 0.0f;
    vec2 dim;
    float zero[2] = {0.0f, 0.0f};
  };
  struct ParticlePixelBlock {
    float nearPlane;
    float farPlane;
    float nearTimesFar;
    float farMinusNear;
    vec4 colour;
  };
  struct ParticleGeometryBlock {
    Matrix world;
    Matrix viewProj;
    vec3 cameraPos;
    float size;
  };
  struct CompositeBlock {
    float exposure;
    float minWhite;
    float localTime;
    float globalTime;
  };

  static constexpr const char* FACTORY_NAME = "tunnel";

  Tunnel(const std::string& instanceName, const std::string& configName, uint32_t id);
  ~Tunnel() override;

  bool Init() override;
  bool Update(const UpdateState& state) override;
  bool FixedUpdate(const FixedUpdateState& state) override;
  bool Render() override;
  const char* FactoryName() const override { return FACTORY_NAME; }

  // The path and the ropes hanging radius above it; the first part of Init, which needs no GPU.
  void BuildPathAndSnakes(float radius);
  // Rings, face strips and the line web around the camera into the line and face lists.
  void BuildTunnelMesh();

  GpuBundle _tunnelFaceBundle;
  GpuBundle _linesBundle;
  GpuBundle _snakeBundle;
  GpuBundle _compositeBundle;
  GpuBundle _particleBundle;
  ConstantBufferPair<FaceVertexBlock, FacePixelBlock> _cbFace;
  ConstantBufferPair<LinePixelBlock, LineGeometryBlock> _cbLines;
  ConstantBufferPair<ParticlePixelBlock, ParticleGeometryBlock> _cbParticle;
  ConstantBuffer<CompositeBlock> _cbComposite;

  std::unique_ptr<vec3[]> _lineVertices;  // MAX_TUNNEL_VERTICES each
  std::unique_ptr<vec3[]> _faceVertices;
  int32_t _lineCount = 0;
  int32_t _faceCount = 0;
  int32_t _snakeVertexCount = 0;  // written into the rope buffer by the last Render
  float _distance = 0.0f;  // the camera sits at parameter _distance * 0.1 of the coarse path
  CardinalSpline _finePath;
  CardinalSpline _coarsePath;
  ObjectHandle _particleTexture;
  std::vector<Snake> _snakes;
  int32_t _randomCursor = 0;
  PlexusLineBuilder _lineBuilder;  // the line web

 private:
  // The ropes' warm-up runs on the workers, one task a rope, while the effects after this one
  // start; whatever touches the ropes waits for it first.
  void StartWarmUp();
  void FinishWarmUp();
  std::vector<TaskHandle> _warmUp;

  void RenderLines(ObjectHandle target, int32_t width, int32_t height);
  void RenderSprites(ObjectHandle target, ObjectHandle depth);
};

}  // namespace kelv
