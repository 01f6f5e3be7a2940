#pragma once
// Dear ImGui's draw lists drawn through the GPU layer like any effect's pass: one dynamic vertex
// buffer and one dynamic index buffer written with write-discard once a frame, the font atlas as a
// texture, a draw per command inside its scissor rectangle. OpenGL is never called here, so the
// binding cache stays true for the frame after.

#include <cstdint>

#include "graphics/gpu_objects.hpp"

struct ImDrawData;

namespace kelv {

class OverlayRenderer {
 public:
  // The shader, the states, the buffers and the font atlas of ImGui's current context.
  bool Init(GraphicsContext* context);
  // What the pass watchers (the pass timer, the finite check) call the overlay's draws: not more
  // passes of the effect that rendered last, and to the pass timer one pass of its own.
  static constexpr const char* PASS_NAME = "overlay";

  // Draws the frame's lists over the bound target of width x height pixels, at that demo time.
  void Draw(const ImDrawData& data, uint32_t width, uint32_t height, double demoSeconds);

 private:
  bool MakeBuffers(uint32_t vertices, uint32_t indices);

  struct Frame {
    float pixelsToClip[4];
  };

  GraphicsContext* _context = nullptr;
  GpuState _state;
  GpuObjects _objects;
  ConstantBuffer<Frame> _frame;
  ObjectHandle _atlas;
  uint32_t _vertexCapacity = 0;
  uint32_t _indexCapacity = 0;
};

}  // namespace kelv
