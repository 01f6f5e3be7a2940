/*
 * Turns ImGui's finished draw data into indexed Direct3D 11 draws. Init creates the states,
 * shaders, starting buffers and font texture, and needs a current ImGui context. Each Draw grows
 * the buffers if necessary, copies all lists into them, sets the pixel-to-clip transform, and then
 * issues the commands with offsets into the shared buffers.
 */
#include "overlay/overlay_renderer.hpp"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "core/init_sequence.hpp"
#include "graphics/graphics.hpp"

namespace kelv {

namespace {

// ImGui's vertex: position and texture coordinates as two floats each, then RGBA bytes.
constexpr uint32_t VERTEX_FLAGS = VF_POS2 | VF_TEX2 | VF_COLOR_U32 | VF_ORDER_TEX_COL;
// Two floats, two floats and four bytes make 8 + 8 + 4 = 20. An ImGui build with another vertex
// layout stops here instead of drawing garbage.
static_assert(sizeof(ImDrawVert) == 20);

}  // namespace

bool OverlayRenderer::Init(GraphicsContext* context) {
  EnterScope();
  _context = context;
  gpu::RasterizerDesc raster = rasterizeDescCullNone;
  // Without this the rectangles that Draw sets per command would have no effect, and panel
  // contents would spill over their frames.
  raster.ScissorEnable = true;
  INIT_SOFT(_state.Create(&depthDescDepthDisabled, &blendDescAlphaBlend, &raster));
  INIT_SOFT(_objects.LoadVertexShader("shaders/out/overlay", "VsOverlay", VERTEX_FLAGS));
  INIT_SOFT(_objects.LoadPixelShader("shaders/out/overlay", "PsOverlay"));
  INIT_SOFT(_frame.Create());
  INIT_SOFT(MakeBuffers(16 * 1024, 48 * 1024));
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // This call also builds the atlas if needed, which has to happen before the first ImGui frame.
  // Draw binds this texture for all commands and does not look at a command's own texture id.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  INIT_SOFT_ASSIGN(_atlas, g_Graphics->CreateTexture(uint32_t(width), uint32_t(height),
                                                     DXGI_FORMAT_R8G8B8A8_UNORM, pixels));
  return LeaveScope();
}

// The tables of Graphics never give an object back, so the buffers grow by doubling: a few steps
// over a session at most.
bool OverlayRenderer::MakeBuffers(uint32_t vertices, uint32_t indices) {
  // Works on a copy of the handles, so if either buffer fails, the old pair and its capacities
  // stay in force.
  GpuObjects grown = _objects;
  if (!grown.CreateDynamicVb(vertices * sizeof(ImDrawVert), sizeof(ImDrawVert))) return false;
  if (!grown.CreateDynamicIb(indices * sizeof(uint32_t), DXGI_FORMAT_R32_UINT)) return false;
  _objects = grown;
  _vertexCapacity = vertices;
  _indexCapacity = indices;
  return true;
}

void OverlayRenderer::Draw(const ImDrawData& data, uint32_t width, uint32_t height, double demoSeconds) {
  if (!_context || data.TotalVtxCount == 0 || width == 0 || height == 0) return;
  const uint32_t vertices = uint32_t(data.TotalVtxCount), indices = uint32_t(data.TotalIdxCount);
  if (vertices > _vertexCapacity || indices > _indexCapacity) {
    // Both buffers are replaced even if just one is too small. With room for 16384 vertices, a
    // frame of 20000 gets 32768, and one of 40000 gets exactly 40000.
    if (!MakeBuffers(std::max(vertices, _vertexCapacity * 2), std::max(indices, _indexCapacity * 2))) return;
  }
  auto* vertexOut = static_cast<ImDrawVert*>(_context->MapWriteDiscard(_objects._vb));
  if (!vertexOut) return;
  auto* indexOut = static_cast<uint32_t*>(_context->MapWriteDiscard(_objects._ib));
  if (!indexOut) {
    _context->Unmap(_objects._vb);
    return;
  }
  // The lists one after the other; each list's indices count from its own first vertex, and the
  // 32-bit index buffer takes ImGui's 16-bit indices widened.
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    std::copy(list.VtxBuffer.begin(), list.VtxBuffer.end(), vertexOut);
    std::copy(list.IdxBuffer.begin(), list.IdxBuffer.end(), indexOut);
    vertexOut += list.VtxBuffer.Size;
    indexOut += list.IdxBuffer.Size;
  }
  _context->Unmap(_objects._vb);
  _context->Unmap(_objects._ib);

  const ImVec2 origin = data.DisplayPos;
  _frame->pixelsToClip[0] = 2.0f / data.DisplaySize.x;
  _frame->pixelsToClip[1] = -2.0f / data.DisplaySize.y;
  // On a 1280 x 720 display with its origin at 0, x = 0 maps to -1 and x = 1280 to 1, while y = 0
  // maps to 1 and y = 720 to -1, since clip space points up.
  _frame->pixelsToClip[2] = -1.0f - origin.x * _frame->pixelsToClip[0];
  _frame->pixelsToClip[3] = 1.0f - origin.y * _frame->pixelsToClip[1];
  _frame.Set(_context, Vertex, 0);
  _context->SetGpuState(_state);
  _context->SetSamplers(_state._samplers, Pixel);
  _context->SetGpuObjects(_objects);
  _context->SetShaderResource(_atlas, Pixel);

  g_Graphics->BeginPassGroup(PASS_NAME, demoSeconds);
  uint32_t vertexBase = 0, indexBase = 0;
  for (int n = 0; n < data.CmdListsCount; ++n) {
    const ImDrawList& list = *data.CmdLists[n];
    for (const ImDrawCmd& command : list.CmdBuffer) {
      if (command.UserCallback) continue;  // the panels add none
      const float left = std::max(command.ClipRect.x - origin.x, 0.0f);
      const float top = std::max(command.ClipRect.y - origin.y, 0.0f);
      const float right = std::min(command.ClipRect.z - origin.x, float(width));
      const float bottom = std::min(command.ClipRect.w - origin.y, float(height));
      if (right <= left || bottom <= top) continue;
      // The left and top edges round down and the right and bottom round up, so partly covered
      // pixels are kept: 10.6 to 20.2 becomes 10 to 21.
      const gpu::ScissorRect rect{int32_t(left), int32_t(top), int32_t(std::ceil(right)), int32_t(std::ceil(bottom))};
      _context->_context->RSSetScissorRects(1, &rect);
      // If the first list has 100 vertices and 150 indices, a command of the second list with
      // IdxOffset 6 and VtxOffset 0 starts at index 156, and 100 is added to each index it reads.
      _context->_context->DrawIndexed(command.ElemCount, indexBase + command.IdxOffset,
                                      int32_t(vertexBase + command.VtxOffset));
    }
    vertexBase += uint32_t(list.VtxBuffer.Size);
    indexBase += uint32_t(list.IdxBuffer.Size);
  }
  g_Graphics->EndPassGroup();
  // The next pass of any effect finds its own atlas slot empty, as it would without the overlay.
  ShaderResourceView* none = nullptr;
  _context->_context->PSSetShaderResources(0, 1, &none);
}

}  // namespace kelv
