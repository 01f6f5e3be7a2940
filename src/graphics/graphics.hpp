#pragma once
// Graphics: the one owner of every GPU object. It makes the device through the mode dialog, keeps
// every shader, buffer, state object, texture, render target, depth buffer and swap chain in a table
// of its kind, names them by ObjectHandle, and hands pooled render targets and depth buffers out
// and back. Objects are not destroyed one by one, but for a shader replaced behind its handle;
// everything goes when Graphics does.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/object_handle.hpp"
#include "gpu/adapters.hpp"
#include "gpu/image.hpp"
#include "graphics/gpu.hpp"
#include "platform/dialog/dialog.hpp"
#include "platform/window/messages.hpp"

namespace kelv {

class GraphicsContext;
class FullscreenEffect;
class FiniteCheck;
class PassTimer;

// A fixed table of one kind of object: entries are appended in creation order and never removed.
template <typename T, uint32_t N>
struct ObjectTable {
  std::array<T, N> entries{};
  uint32_t count = 0;

  // The index of a new entry, or -1 when the table is full.
  int32_t Reserve() { return count < N ? int32_t(count++) : -1; }
  T* At(uint32_t index) { return index < count ? &entries[index] : nullptr; }
};

constexpr uint32_t MAX_OBJECTS = 4096;
constexpr uint32_t MAX_SWAP_CHAINS = 16;
constexpr uint32_t MAX_POOLED = 64;

// RenderTargetFlags and DepthStencilFlags.
enum RenderTargetFlags : uint32_t { RT_MIPS = 1, RT_SHADER_RESOURCE = 2, RT_UNORDERED_ACCESS = 4 };
enum DepthStencilFlags : uint32_t { DS_SHADER_RESOURCE = 2 };

struct TextureRecord {
  Texture2D* texture = nullptr;
  Texture2DDesc desc;
  ShaderResourceView* view = nullptr;
  ShaderResourceViewDesc viewDesc;
};

struct ResourceTextureRecord {
  Texture2D* resource = nullptr;
  ShaderResourceView* view = nullptr;
};

struct RenderTargetRecord {
  Texture2D* texture = nullptr;
  Texture2DDesc desc;
  RenderTargetView* view = nullptr;
  RenderTargetViewDesc viewDesc;
  ShaderResourceView* srv = nullptr;
  ShaderResourceViewDesc srvDesc;
  UnorderedAccessView* uav = nullptr;
  UnorderedAccessViewDesc uavDesc;
};

struct DepthStencilRecord {
  Texture2D* texture = nullptr;
  Texture2DDesc desc;
  DepthStencilView* view = nullptr;
  DepthStencilViewDesc viewDesc;
  ShaderResourceView* srv = nullptr;
  ShaderResourceViewDesc srvDesc;
};

// One swap chain with its back buffer and depth buffer as render-target and depth-stencil records.
struct SwapChainRecord {
  std::string name;
  HWND window = nullptr;
  gpu::SwapChain* _swapChain = nullptr;  // owned
  SwapChainDesc desc;
  ObjectHandle renderTarget;
  ObjectHandle depthStencil;
  Viewport viewport;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A display mode as the dialog lists it.
struct ModeDesc {
  uint32_t Width = 0;
  uint32_t Height = 0;
  struct {
    uint32_t Numerator = 0;
    uint32_t Denominator = 0;
  } RefreshRate;
};

struct AdapterInfo {
  std::string description;
  bool software = false;
  std::vector<ModeDesc> modes;
};

// Whole hertz of a mode, 0 when unknown.
uint32_t RefreshRate(const ModeDesc& mode);

// A display chosen without the dialog (command line, captures, tests). Headless: no window; the
// back buffer is rendered and read back but never shown.
struct DisplayChoice {
  uint32_t width = 1280;
  uint32_t height = 720;
  bool windowed = true;
  bool headless = false;
};

// The window's title bar text.
constexpr const char* WINDOW_TITLE = "vellumire- orvane";

// Where shaders come from instead of the archive: live tuning compiles them from their HLSL sources.
class ShaderSource {
 public:
  virtual ~ShaderSource() = default;
  // The container bytes of stem and entry for the shader about to be stored behind `handle` (whose
  // type says the stage); false leaves the shader to the archive.
  virtual bool Load(ObjectHandle handle, const std::string& stem, const std::string& entry,
                    std::vector<char>& bytes) = 0;
};

class Graphics {
 public:
  Graphics();
  ~Graphics();
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // Start-up: the dialog, the device, the presets, post-processing, the window and the default swap
  // chain. False when the user declines or anything fails.
  static bool CreateWithConfigDialog(void* hinstance, WNDPROC wndProc);
  bool CreateDevice(void* hinstance, bool* quit);

  GraphicsContext* GetGraphicsContext() const { return _graphicsContext; }
  FullscreenEffect* PostProcess() const { return _postProcess; }
  ObjectHandle DefaultSwapChainHandle() const { return _defaultSwapChainHandle; }
  SwapChainRecord* DefaultSwapChain() const { return _defaultSwapChain; }
  void Present();

  // Shaders, named by archive stem and entry ("shaders/out/basic", "VsPosColor").
  ObjectHandle LoadVertexShaderFromFile(const std::string& stem, const std::string& entry,
                                        ObjectHandle* inputLayout = nullptr,
                                        const std::vector<InputElementDesc>* elements = nullptr);
  ObjectHandle LoadPixelShaderFromFile(const std::string& stem, const std::string& entry);
  ObjectHandle LoadGeometryShaderFromFile(const std::string& stem, const std::string& entry);
  ObjectHandle LoadComputeShaderFromFile(const std::string& stem, const std::string& entry);

  // Shaders loaded from now on are asked of `source` first (null: the archive only). Static, like
  // the display choice, because the post-processing shaders load while Graphics is being created.
  static void SetShaderSource(ShaderSource* source);
  // Puts a shader made from `bytes` behind an existing shader handle, so everything holding the
  // handle draws with it from the next bind. The old shader is released (and unbound where it was
  // bound), so live reloads do not pile up programs. A vertex shader must read the same inputs as
  // the one it replaces, since input layouts were matched against those. False with the reason
  // when the bytes are refused; a refused shader is released at once.
  bool ReplaceShader(ObjectHandle handle, const std::vector<char>& bytes, std::string& error);

  // Textures and targets.
  ObjectHandle CreateTexture(uint32_t width, uint32_t height, Format format, const void* data);
  ObjectHandle CreateTextureFromMemory(const void* data, size_t size, ImageInfo* info = nullptr);
  ObjectHandle CreateRenderTarget(uint32_t width, uint32_t height, Format format, uint32_t flags);
  void ReleaseRenderTarget(ObjectHandle handle);
  ObjectHandle CreateDepthStencil(uint32_t width, uint32_t height, uint32_t flags);
  void ReleaseDepthStencil(ObjectHandle handle);

  // State objects; each call takes a new table entry.
  ObjectHandle CreateBlendState(const BlendDesc& desc);
  ObjectHandle CreateRasterizerState(const RasterizerDesc& desc);
  ObjectHandle CreateDepthStencilState(const DepthStencilDesc& desc);
  ObjectHandle CreateSamplerState(const SamplerDesc& desc);

  // Buffers (made by GpuObjects and ConstantBuffer).
  ObjectHandle CreateBuffer(ObjectHandle::Type type, const BufferDesc& desc, const void* data,
                            uint32_t extraData);

  // The shader resource view behind a texture, render target or depth buffer; logs and returns
  // null for any other handle.
  ShaderResourceView* GetShaderResourceView(ObjectHandle handle);

  // Resolving a handle: the object in its table, or null (empty, wrong type, unknown index).
  Buffer* GetBuffer(ObjectHandle handle);
  Texture2D* GetTexture2D(ObjectHandle handle);  // Texture, ResourceTexture, RenderTarget, DepthStencil
  VertexShader* GetVertexShader(ObjectHandle handle);
  PixelShader* GetPixelShader(ObjectHandle handle);
  GeometryShader* GetGeometryShader(ObjectHandle handle);
  ComputeShader* GetComputeShader(ObjectHandle handle);
  InputLayout* GetInputLayout(ObjectHandle handle);
  BlendState* GetBlendState(ObjectHandle handle);
  RasterizerState* GetRasterizerState(ObjectHandle handle);
  DepthStencilState* GetDepthStencilState(ObjectHandle handle);
  SamplerState* GetSamplerState(ObjectHandle handle);
  TextureRecord* GetTextureRecord(ObjectHandle handle);
  RenderTargetRecord* GetRenderTarget(ObjectHandle handle);
  DepthStencilRecord* GetDepthStencil(ObjectHandle handle);
  SwapChainRecord* GetSwapChain(ObjectHandle handle);

  // What an object is called in diagnostics: a shader's archive stem and entry, a render target's
  // table entry, size and what it is (a swap chain's back buffer, a pooled target).
  std::string DescribeShader(const gpu::Shader* shader) const;
  std::string DescribeTexture(const Texture2D* texture);

  // Watchers of every pass, off unless enabled: the check for NaN and infinity (FiniteCheck) and
  // the GPU time of each pass (PassTimer). Null while off.
  void EnableFiniteCheck();
  void EnablePassTimer();
  FiniteCheck* GetFiniteCheck() const { return _finiteCheck.get(); }
  PassTimer* GetPassTimer() const { return _passTimer.get(); }
  // An effect starts to render at this demo time: the watchers name its passes after it.
  void BeginEffectRender(const std::string& effect, double demoSeconds);
  // The draws up to EndPassGroup are named after `name` and timed as one pass (PassTimer::BeginGroup).
  void BeginPassGroup(const std::string& name, double demoSeconds);
  void EndPassGroup();

  // Wraps an existing texture (a swap chain's back buffer) and its depth buffer in table entries.
  ObjectHandle AddRenderTarget(std::unique_ptr<RenderTargetRecord> record);
  ObjectHandle AddDepthStencil(std::unique_ptr<DepthStencilRecord> record);

  // The device for this process's GPU work (for tests and the platform glue).
  Device* _device = nullptr;
  DeviceContext* _immediateContext = nullptr;

  // Chosen in the dialog.
  std::deque<AdapterInfo> _adapters;
  int32_t _adapterIndex = -1;
  int32_t _modeIndex = -1;
  uint32_t _width = 0xFFFFFFFF;
  uint32_t _height = 0xFFFFFFFF;
  bool _windowed = false;
  bool _vsyncChoice = true;
  FeatureLevel _featureLevel = FeatureLevel(0);
  bool vsync = true;  // presentation waits for one vertical blank; V toggles it
  int64_t _modeDialogTime = 0;  // performance-counter ticks the mode dialog was open

  // Skips the dialog from now on: CreateWithConfigDialog takes this display instead.
  static void SetDisplayChoice(const DisplayChoice& choice);

  // The mode list of one adapter: one entry per size, the highest refresh rate of that size, sorted
  // by width.
  static std::vector<ModeDesc> MergeModes(const std::vector<ModeDesc>& listed);

  // The mode dialog's procedure.
  static INT_PTR ModeDialogProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM lParam);

  // Shows the mode dialog; true when the person chose a mode. How long it waited for them is kept,
  // so the start-up time can leave it out.
  bool AskForMode();
  int64_t ModeDialogTime() const { return _modeDialogTime; }

  // Where the dialog gets its adapters: the platform's list unless a test supplies its own.
  using AdapterSource = std::vector<gpu::GraphicsAdapter> (*)();
  static void SetAdapterSource(AdapterSource source);

 private:
  // The display SetDisplayChoice named, or null: the dialog decides.
  static const DisplayChoice* CommandLineDisplay();
  bool EnumerateAdaptersAndModes(HWND dialog);
  bool CreateDevice();
  HWND CreateAppWindow(WNDPROC wndProc);
  ObjectHandle CreateDefaultSwapChain(WNDPROC wndProc, bool headless);
  bool CreateSwapChainTargets(SwapChainRecord& record);

  template <typename T>
  ObjectHandle LoadShader(ObjectHandle::Type type, const std::string& stem, const std::string& entry,
                          ObjectHandle* inputLayout, const std::vector<InputElementDesc>* elements);
  ObjectHandle CreateInputLayout(const std::vector<InputElementDesc>& elements,
                                 const std::vector<char>& bytecode);

  GraphicsContext* _graphicsContext = nullptr;
  FullscreenEffect* _postProcess = nullptr;

  ObjectTable<Buffer*, MAX_OBJECTS> _vertexBuffers;
  ObjectTable<Buffer*, MAX_OBJECTS> _indexBuffers;
  ObjectTable<Buffer*, MAX_OBJECTS> _constantBuffers;
  ObjectTable<std::unique_ptr<TextureRecord>, MAX_OBJECTS> _textures;
  ObjectTable<std::unique_ptr<ResourceTextureRecord>, MAX_OBJECTS> _resourceTextures;
  ObjectTable<std::unique_ptr<RenderTargetRecord>, MAX_OBJECTS> _renderTargets;
  ObjectTable<std::unique_ptr<DepthStencilRecord>, MAX_OBJECTS> _depthStencils;
  ObjectTable<InputLayout*, MAX_OBJECTS> _inputLayouts;
  ObjectTable<BlendState*, MAX_OBJECTS> _blendStates;
  ObjectTable<RasterizerState*, MAX_OBJECTS> _rasterizerStates;
  ObjectTable<SamplerState*, MAX_OBJECTS> _samplerStates;
  ObjectTable<DepthStencilState*, MAX_OBJECTS> _depthStencilStates;
  ObjectTable<VertexShader*, MAX_OBJECTS> _vertexShaders;
  ObjectTable<GeometryShader*, MAX_OBJECTS> _geometryShaders;
  ObjectTable<PixelShader*, MAX_OBJECTS> _pixelShaders;
  ObjectTable<ComputeShader*, MAX_OBJECTS> _computeShaders;
  ObjectTable<std::unique_ptr<SwapChainRecord>, MAX_SWAP_CHAINS> _swapChains;

  ObjectHandle _defaultSwapChainHandle;
  SwapChainRecord* _defaultSwapChain = nullptr;

  struct RenderTargetPoolEntry {
    Texture2DDesc desc;
    uint32_t flags = 0;
    int32_t index = -1;
    bool inUse = false;
  };
  struct DepthStencilPoolEntry {
    uint32_t flags = 0;
    int32_t index = -1;
    bool inUse = false;
  };
  std::vector<RenderTargetPoolEntry> _renderTargetPool;  // at most MAX_POOLED
  std::vector<DepthStencilPoolEntry> _depthStencilPool;

  std::map<const gpu::Shader*, std::string> _shaderNames;  // "stem (Entry)", for diagnostics
  std::unique_ptr<FiniteCheck> _finiteCheck;
  std::unique_ptr<PassTimer> _passTimer;
};

extern Graphics* g_Graphics;

}  // namespace kelv
