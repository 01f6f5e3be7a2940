#pragma once
// Debug line drawing: a frame's worth of coloured line vertices on the CPU, a dynamic vertex buffer
// of the same size, a block of matrices and two state sets (over the scene or depth-tested into it).
// Created at start-up; no effect of the production draws with it.

#include <cstdint>
#include <memory>

#include "graphics/gpu_objects.hpp"
#include "support/math.hpp"

namespace kelv {

struct PosCol {
  vec3 pos;
  vec4 col;
};
static_assert(sizeof(PosCol) == 28);

constexpr int32_t MAX_VERTS = 128 * 1024;

class DebugApi {
 public:
  DebugApi();
  // Creates the GPU objects of the global instance, which the application has just constructed.
  static bool Create(GraphicsContext* context);
  bool CreateObjects(GraphicsContext* context);

  // Adds one line for this frame; ignored once the frame's vertices are used up.
  void AddLine(vec3 from, vec3 to, vec4 color);
  // Draws this frame's lines with the given view-projection and forgets them.
  void Draw(const Matrix& viewProj, bool depthTest);

  struct PerFrame {
    Matrix world;
    Matrix view;
    Matrix proj;
    Matrix viewProj;
  };

  std::unique_ptr<PosCol[]> _vertices;
  int32_t _numVertices = 0;
  ConstantBuffer<PerFrame> _cbPerFrame;
  GpuState _gpuStateDepthTestDisabled;
  GpuState _gpuStateDepthTestEnabled;
  GpuObjects _gpuObjects;
  GraphicsContext* _context = nullptr;
};

extern DebugApi* g_DebugApi;

}  // namespace kelv
