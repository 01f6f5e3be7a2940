/*
 * Collects coloured line vertices in a CPU array and draws them all with one call. AddLine appends
 * to _vertices and advances _numVertices; Draw copies that many vertices into the dynamic vertex
 * buffer, sets one of two depth states and sets the count back to zero. CreateObjects has to run
 * before Draw, because it stores the context that Draw needs.
 */
#include "graphics/debug_api.hpp"

#include <cstring>

#include "core/init_sequence.hpp"

namespace kelv {

DebugApi* g_DebugApi = nullptr;

DebugApi::DebugApi() : _vertices(new PosCol[MAX_VERTS]) {
  for (int32_t i = 0; i < MAX_VERTS; ++i) _vertices[i] = {{0, 0, 0}, {0, 0, 0, 1}};
  _cbPerFrame._data = {Matrix::Identity(), Matrix::Identity(), Matrix::Identity(), Matrix::Identity()};
}

bool DebugApi::Create(GraphicsContext* context) {
  return g_DebugApi && g_DebugApi->CreateObjects(context);
}

bool DebugApi::CreateObjects(GraphicsContext* context) {
  EnterScope();
  _context = context;
  RasterizerDesc rasterDesc;
  rasterDesc.CullMode = D3D11_CULL_NONE;
  DepthStencilDesc dsDesc;
  dsDesc.DepthEnable = false;
  INIT_SOFT(_gpuStateDepthTestDisabled.Create(&dsDesc, nullptr, &rasterDesc));
  // Null descriptions make GpuState::Create use default-constructed ones, so this state differs
  // from the one above in its depth description alone.
  INIT_SOFT(_gpuStateDepthTestEnabled.Create(nullptr, nullptr, &rasterDesc));
  INIT_SOFT(_cbPerFrame.Create());
  INIT_SOFT(_gpuObjects.LoadVertexShader("shaders/out/basic", "VsPosColor", VF_POS | VF_COLOR));
  INIT_SOFT(_gpuObjects.LoadPixelShader("shaders/out/basic", "PsPosColor"));
  INIT_SOFT(_gpuObjects.CreateDynamicVb(MAX_VERTS * sizeof(PosCol), sizeof(PosCol)));
  _gpuObjects._topology = D3D11_PRIMITIVE_TOPOLOGY_LINELIST;
  return LeaveScope();
}

void DebugApi::AddLine(vec3 from, vec3 to, vec4 color) {
  // A line goes in whole or not at all: with MAX_VERTS at 131072, the last one accepted starts at
  // a count of 131070.
  if (_numVertices + 2 > MAX_VERTS) return;
  _vertices[_numVertices++] = {from, color};
  _vertices[_numVertices++] = {to, color};
}

void DebugApi::Draw(const Matrix& viewProj, bool depthTest) {
  if (_numVertices == 0 || !_context) return;
  if (void* dst = _context->MapWriteDiscard(_gpuObjects._vb)) {
    std::memcpy(dst, _vertices.get(), size_t(_numVertices) * sizeof(PosCol));
    _context->Unmap(_gpuObjects._vb);
    _cbPerFrame._data.viewProj = viewProj;
    _cbPerFrame.Set(_context, Vertex, 0);
    _context->SetGpuState(depthTest ? _gpuStateDepthTestEnabled : _gpuStateDepthTestDisabled);
    _context->SetGpuObjects(_gpuObjects);
    _context->_context->Draw(uint32_t(_numVertices), 0);
  }
  // The reset also follows a failed map, so those lines are dropped and do not pile up for the
  // next call.
  _numVertices = 0;
}

}  // namespace kelv
