#pragma once
// The immediate context: binds pipeline state and resources, clears, maps and sends draws and
// dispatches, in the shape of a Direct3D 11 device context.
//
// Bindings are remembered here and handed to OpenGL at each Draw, DrawIndexed and Dispatch, per the
// binding records of the shaders bound then: a shader's constant block bN reads the buffer set at
// slot N of its stage, a combined sampler reads the view of its t slot through the sampler of its
// s slot, an image reads the unordered-access view of its u slot. Binding null unbinds a slot; a
// null state object means the Direct3D default state of its kind.
//
// The context's code is split by concern: context.cpp holds the setters and clears,
// resource_update.cpp maps and updates, draw.cpp draws and dispatches, binding_cache.cpp hands the
// bindings to OpenGL (what it already holds is skipped) and fixed_function.cpp the state objects'
// fields (only those that differ), forget.cpp drops a destroyed object from
// the bindings and the binding cache, diagnostics.cpp serves observers, timestamps and read-back;
// scene_fences.cpp keeps llvmpipe's fences for EndScene.

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gpu/device.hpp"

namespace kelv::gpu {

struct BindingCache;
class SceneFences;

constexpr uint32_t MAX_VERTEX_BUFFERS = 8;
constexpr uint32_t MAX_CONSTANT_BUFFERS = BINDINGS_PER_STAGE;
constexpr uint32_t MAX_SHADER_RESOURCES = BINDINGS_PER_STAGE;
constexpr uint32_t MAX_SAMPLERS = BINDINGS_PER_STAGE;
constexpr uint32_t MAX_UNORDERED_ACCESS_VIEWS = 8;
constexpr uint32_t MAX_VIEWPORTS = 8;
static_assert(MAX_UNORDERED_ACCESS_VIEWS <= MAX_RENDER_TARGETS);

// What one draw or dispatch wrote: the colour targets bound to a draw, or the textures behind the
// unordered-access views of a dispatch, the program that wrote them (pixel or compute), and how
// much it drew (vertices or indices of a topology, or thread groups of a dispatch).
struct PassWrites {
  Texture2D* targets[MAX_RENDER_TARGETS] = {};
  uint32_t count = 0;
  const Shader* shader = nullptr;
  bool dispatch = false;
  PrimitiveTopology topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
  uint32_t elements = 0;
};

class DeviceContext {
 public:
  explicit DeviceContext(Device* device);
  ~DeviceContext();
  DeviceContext(const DeviceContext&) = delete;
  DeviceContext& operator=(const DeviceContext&) = delete;

  // Input assembly.
  void IASetInputLayout(InputLayout* layout);
  void IASetVertexBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers,
                          const uint32_t* strides, const uint32_t* offsets);
  void IASetIndexBuffer(Buffer* buffer, Format format, uint32_t offset);
  void IASetPrimitiveTopology(PrimitiveTopology topology);

  // Shaders; class instances are not supported and must be null.
  void VSSetShader(VertexShader* shader, void* const* classInstances = nullptr, uint32_t count = 0);
  void PSSetShader(PixelShader* shader, void* const* classInstances = nullptr, uint32_t count = 0);
  void GSSetShader(GeometryShader* shader, void* const* classInstances = nullptr,
                   uint32_t count = 0);
  void CSSetShader(ComputeShader* shader, void* const* classInstances = nullptr,
                   uint32_t count = 0);

  void VSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
  void PSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
  void GSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);
  void CSSetConstantBuffers(uint32_t startSlot, uint32_t count, Buffer* const* buffers);

  void VSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views);
  void PSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views);
  void GSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views);
  void CSSetShaderResources(uint32_t startSlot, uint32_t count, ShaderResourceView* const* views);

  void VSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers);
  void PSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers);
  void GSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers);
  void CSSetSamplers(uint32_t startSlot, uint32_t count, SamplerState* const* samplers);

  // Initial counts belong to append buffers, which do not exist here; they are ignored.
  void CSSetUnorderedAccessViews(uint32_t startSlot, uint32_t count,
                                 UnorderedAccessView* const* views,
                                 const uint32_t* initialCounts);

  // Output merger and rasteriser. The sample mask is ignored (targets have one sample).
  void OMSetRenderTargets(uint32_t count, RenderTargetView* const* views,
                          DepthStencilView* depthView);
  void OMSetBlendState(BlendState* state, const float blendFactor[4], uint32_t sampleMask);
  void OMSetDepthStencilState(DepthStencilState* state, uint32_t stencilRef);
  void RSSetState(RasterizerState* state);
  void RSSetViewports(uint32_t count, const Viewport* viewports);
  // Read only by draws whose rasterizer state enables the scissor test; one rectangle per viewport.
  void RSSetScissorRects(uint32_t count, const ScissorRect* rects);

  // Clears ignore every bound state (write masks, viewports), as Direct3D's do.
  void ClearRenderTargetView(RenderTargetView* view, const float color[4]);
  void ClearDepthStencilView(DepthStencilView* view, uint32_t clearFlags, float depth,
                             uint8_t stencil);

  // Dynamic buffers map with D3D11_MAP_WRITE_DISCARD (fresh contents, nothing the GPU still reads
  // is touched) or D3D11_MAP_WRITE_NO_OVERWRITE (earlier contents kept; the caller writes only
  // what no pending draw reads). Dynamic textures map level 0 with D3D11_MAP_WRITE_DISCARD. The
  // memory may be written from any thread until Unmap, which is called on the device's thread.
  HResult Map(Buffer* buffer, uint32_t subresource, MapType type, uint32_t flags,
              MappedSubresource* mapped);
  HResult Map(Texture2D* texture, uint32_t subresource, MapType type, uint32_t flags,
              MappedSubresource* mapped);
  void Unmap(Buffer* buffer, uint32_t subresource);
  void Unmap(Texture2D* texture, uint32_t subresource);

  // Replaces a default-usage buffer's contents (box not supported: the whole buffer) or a mip level
  // of a texture (rowPitch bytes per row, row 0 at the top).
  void UpdateSubresource(Buffer* buffer, uint32_t subresource, const void* box, const void* data,
                         uint32_t rowPitch, uint32_t depthPitch);
  void UpdateSubresource(Texture2D* texture, uint32_t subresource, const void* box,
                         const void* data, uint32_t rowPitch, uint32_t depthPitch);

  void Draw(uint32_t vertexCount, uint32_t startVertex);
  void DrawIndexed(uint32_t indexCount, uint32_t startIndex, int32_t baseVertex);
  void Dispatch(uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ);

  // Forgets everything the context believes OpenGL holds (bindings, the draw framebuffer's
  // attachments, what its vertex arrays hold, which program combinations run), so the next draw
  // hands everything over again. For code that calls OpenGL itself between draws (presentation,
  // tests, benchmarks).
  void InvalidateGlState();

  // Internal: called before any OpenGL call that would end the driver's scene (another target, a
  // clear, a texture upload, a barrier, a read-back) and after one that may end scenes
  // of its own. On llvmpipe with rasteriser threads it ends the scene itself and keeps its fence
  // until the rasteriser is past it (scene_fences.hpp); elsewhere it does nothing.
  void EndScene();
  // How many scene fences are kept; 0 where the driver needs none.
  size_t HeldSceneFences() const;

  // Internal, called by the device as one of its objects is destroyed: every slot holding it (or a
  // view of it) is unbound, and nothing remembered of its OpenGL names or its address survives,
  // so an object made later with the same name or at the same address is bound anew (forget.cpp).
  void Forget(const DeviceChild* object);

  // Observers are called after every draw and dispatch that ran, for diagnostics and measurements
  // of what a pass wrote (they may read textures back). None by default: playback pays one test of
  // an empty list. Add returns the number that removes the observer again.
  uint32_t AddPassObserver(std::function<void(const PassWrites&)> observer);
  void RemovePassObserver(uint32_t id);

  // GPU timestamps, for timing passes without waiting for them. WriteTimestamp queues one behind
  // the work sent so far and returns its query; ReadTimestamp gives its time in nanoseconds once
  // the GPU has passed it (false until then, and for an unknown query) and frees the query. With
  // wait it waits for the GPU instead. Without wait, a timestamp of the scene still being recorded
  // is not ready, and asking does not end that scene: a frame read so would be handed to the
  // rasteriser in two halves.
  uint32_t WriteTimestamp();
  bool ReadTimestamp(uint32_t query, uint64_t& nanoseconds, bool wait = false);

  // Rebuilds the smaller levels of a texture made with D3D11_RESOURCE_MISC_GENERATE_MIPS.
  void GenerateMips(ShaderResourceView* view);

  // Level 0 of a colour texture, row 0 (the top) first: RGBA8 (4 bytes a pixel) or RGBA float
  // (4 floats a pixel), converted from the texture's format. For captures and tests.
  bool ReadTexture(Texture2D* texture, std::vector<uint8_t>& rgba8);
  bool ReadTexture(Texture2D* texture, std::vector<float>& rgbaFloat);

 private:
  struct StageBindings {
    Shader* shader = nullptr;
    Buffer* constantBuffers[MAX_CONSTANT_BUFFERS] = {};
    ShaderResourceView* resources[MAX_SHADER_RESOURCES] = {};
    SamplerState* samplers[MAX_SAMPLERS] = {};
  };

  void SetShader(ShaderStage stage, Shader* shader);
  void SetConstantBuffers(ShaderStage stage, uint32_t start, uint32_t count,
                          Buffer* const* buffers);
  void SetShaderResources(ShaderStage stage, uint32_t start, uint32_t count,
                          ShaderResourceView* const* views);
  void SetSamplers(ShaderStage stage, uint32_t start, uint32_t count,
                   SamplerState* const* samplers);

  // Hand what is bound here over to OpenGL, all but what it already holds (binding_cache.cpp).
  void ApplyResources(ShaderStage stage);
  void ApplyPrograms(const Shader* vs, const Shader* gs, const Shader* ps);
  void ApplyVertexArray();
  void ApplyBlendState();
  void ApplyDepthStencilState();
  void ApplyRasterizerState();
  void ApplyViewports();
  void ApplyScissorRects();
  // Clears ignore the scissor rectangles as Direct3D's do; OpenGL's honour them, so the test goes off.
  void OpenScissor();
  // The bound targets to the draw framebuffer, unless it holds them already. Called as they are
  // set, so that a change of targets ends the scene there, and at a draw after a reset.
  void ApplyTargets();

  // What Forget does per kind of object (forget.cpp).
  void ForgetBuffer(const Buffer* buffer);
  void ForgetTexture(const Texture2D* texture);
  void ForgetShader(const Shader* shader);
  void ForgetInputLayout(const InputLayout* layout);
  void ForgetSampler(const SamplerState* sampler);

  // Draws and dispatches (draw.cpp).
  bool PrepareDraw();  // false when there is nothing to draw with (or nothing that can run)
  uint32_t RunLength() const;  // of a long draw's runs (draw.cpp); 0: drawn as one call
  // Whether OpenGL can run the bound programs with the bound topology. Asked once per combination,
  // and again after InvalidateGlState; one that cannot run is logged (with the driver's reason) and
  // counted as an error as it is found so, and its draws are skipped until a check finds it usable.
  bool PipelineUsable(const Shader* vs, const Shader* gs, const Shader* ps);
  void ReportWrites(PassWrites& writes);  // to the pass observers (diagnostics.cpp)

  Device* _device;
  StageBindings _stages[4];
  InputLayout* _inputLayout = nullptr;
  Buffer* _vertexBuffers[MAX_VERTEX_BUFFERS] = {};
  uint32_t _strides[MAX_VERTEX_BUFFERS] = {};
  uint32_t _offsets[MAX_VERTEX_BUFFERS] = {};
  Buffer* _indexBuffer = nullptr;
  Format _indexFormat = DXGI_FORMAT_UNKNOWN;
  uint32_t _indexOffset = 0;
  PrimitiveTopology _topology = D3D11_PRIMITIVE_TOPOLOGY_UNDEFINED;
  UnorderedAccessView* _unorderedAccessViews[MAX_UNORDERED_ACCESS_VIEWS] = {};
  RenderTargetView* _renderTargets[MAX_RENDER_TARGETS] = {};
  uint32_t _renderTargetCount = 0;
  DepthStencilView* _depthView = nullptr;
  BlendState* _blendState = nullptr;
  float _blendFactor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  DepthStencilState* _depthStencilState = nullptr;
  RasterizerState* _rasterizerState = nullptr;
  Viewport _viewports[MAX_VIEWPORTS] = {};
  uint32_t _viewportCount = 0;
  ScissorRect _scissorRects[MAX_VIEWPORTS] = {};
  uint32_t _scissorCount = 0;

  // OpenGL objects of the context's own.
  uint32_t _pipeline = 0;        // the program pipeline of the bound vertex, geometry, pixel programs
  uint32_t _emptyVertexArray = 0;  // drawn with when no input layout is bound
  uint32_t _drawFramebuffer = 0;
  uint32_t _clearFramebuffer = 0;
  uint32_t _defaultSampler = 0;  // what a null sampler slot samples with (Direct3D's default)

  // What OpenGL holds, so handing over the same again is skipped (binding_cache.hpp).
  std::unique_ptr<BindingCache> _bindingCache;

  std::vector<std::pair<uint32_t, std::function<void(const PassWrites&)>>> _passObservers;
  uint32_t _nextPassObserver = 1;
  std::vector<uint32_t> _freeTimestamps;  // query objects made for timestamps and read since
  std::unordered_map<uint32_t, uint64_t> _timestampScenes;  // each unread query's scene
  uint64_t _scenesEnded = 0;  // by EndScene: the scene being recorded is the next one
  std::unique_ptr<SceneFences> _sceneFences;  // null where the driver needs none
};

}  // namespace kelv::gpu
