#pragma once
// Graphics as a headless capture makes it (no dialog, no window), once per test process, with the
// shaders of the build's resources.dat. Tests draw into pooled or fresh targets and read them back;
// each test collects the log and ends by checking that OpenGL reported no new error.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/gpu_objects.hpp"
#include "graphics/graphics.hpp"
#include "graphics/graphics_context.hpp"
#include "resources/resource_manager.hpp"

namespace kelv::test {

using Rgba = std::array<float, 4>;

constexpr uint32_t SWAP_CHAIN_SIZE = 64;
constexpr uint32_t RT_READ_WRITE = RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS;

// Makes the archive and Graphics on first use; false when either failed.
inline bool GraphicsReady() {
  static const bool ready = [] {
    if (!RESOURCE_MANAGER_STATIC::Create(ORVANE_BUILD_DIR "/resources.dat")) return false;
    Graphics::SetDisplayChoice({SWAP_CHAIN_SIZE, SWAP_CHAIN_SIZE, true, true});
    return Graphics::CreateWithConfigDialog(nullptr, nullptr);
  }();
  return ready;
}

// Tables and pools of their own over the shared device, for cases that count from index 0. The
// shared Graphics is the global again when this goes.
class FreshTables {
 public:
  FreshTables() : _shared(g_Graphics), _fresh(std::make_unique<Graphics>()) {
    _fresh->_device = _shared->_device;
    _fresh->_immediateContext = _shared->_immediateContext;
    g_Graphics = _fresh.get();
  }
  ~FreshTables() {
    g_Graphics = _shared;
    _fresh->_device = nullptr;  // the shared Graphics owns it
  }
  FreshTables(const FreshTables&) = delete;
  FreshTables& operator=(const FreshTables&) = delete;
  Graphics* operator->() { return _fresh.get(); }

 private:
  Graphics* _shared;
  std::unique_ptr<Graphics> _fresh;  // large tables: kept off the stack
};

class GraphicsTest : public ::testing::Test, public LogSink {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GraphicsReady()) << "Graphics could not be made from " ORVANE_BUILD_DIR "/resources.dat";
    ResetInitSequence();  // an expected failure of an earlier test must not fail later scopes
    _log.clear();         // what making Graphics said belongs to no test
    _errorsBefore = g_Graphics->_device->ErrorCount();
    _ctx = g_Graphics->GetGraphicsContext();
    _dc = _ctx->_context;
    _post = g_Graphics->PostProcess();
  }

  void TearDown() override {
    for (ObjectHandle rt : _pooled) g_Graphics->ReleaseRenderTarget(rt);
    if (g_Graphics) {
      EXPECT_EQ(g_Graphics->_device->ErrorCount(), _errorsBefore) << "OpenGL reported errors";
    }
    ResetInitSequence();
  }

  void Log(const LogEntry& entry) override { _log.push_back({entry.severity, entry.text}); }

  // Texts logged at one severity, in order.
  std::vector<std::string> Logged(int32_t severity) const {
    std::vector<std::string> texts;
    for (const auto& [s, text] : _log) {
      if (s == severity) texts.push_back(text);
    }
    return texts;
  }
  bool LogContains(const std::string& part) const {
    for (const auto& entry : _log) {
      if (entry.second.find(part) != std::string::npos) return true;
    }
    return false;
  }

  // A render target from the pool, given back when the test ends (the pool holds at most 64).
  ObjectHandle Pooled(uint32_t width, uint32_t height, Format format, uint32_t flags) {
    const ObjectHandle rt = g_Graphics->CreateRenderTarget(width, height, format, flags);
    EXPECT_TRUE(rt) << "render-target pool exhausted";
    _pooled.push_back(rt);
    return rt;
  }

  // Level 0 of a texture, render target or depth buffer as RGBA floats, row 0 at the top.
  std::vector<float> Read(ObjectHandle handle) {
    std::vector<float> pixels;
    Texture2D* texture = g_Graphics->GetTexture2D(handle);
    EXPECT_NE(texture, nullptr);
    if (texture) {
      EXPECT_TRUE(_dc->ReadTexture(texture, pixels));
    }
    return pixels;
  }
  Rgba PixelOf(const std::vector<float>& pixels, uint32_t width, uint32_t x, uint32_t y) {
    const float* p = &pixels[(size_t(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  Rgba PixelAt(ObjectHandle handle, uint32_t x, uint32_t y) {
    Texture2DDesc desc;
    g_Graphics->GetTexture2D(handle)->GetDesc(&desc);
    return PixelOf(Read(handle), desc.Width, x, y);
  }

  // A dynamic RGBA8 texture filled through the context's mapping; rgba holds width*height pixels.
  ObjectHandle MakeTexture(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba) {
    const ObjectHandle texture = g_Graphics->CreateTexture(width, height, DXGI_FORMAT_R8G8B8A8_UNORM, nullptr);
    MappedSubresource mapped;
    if (!texture || !_ctx->Map(texture, D3D11_MAP_WRITE_DISCARD, &mapped)) {
      ADD_FAILURE() << "cannot make and map a texture";
      return texture;
    }
    for (uint32_t y = 0; y < height; ++y) {
      std::memcpy(static_cast<uint8_t*>(mapped.pData) + size_t(y) * mapped.RowPitch, &rgba[size_t(y) * width * 4],
                  size_t(width) * 4);
    }
    _ctx->Unmap(texture);
    return texture;
  }
  ObjectHandle SolidTexture(uint32_t width, uint32_t height, std::array<uint8_t, 4> colour) {
    std::vector<uint8_t> rgba;
    for (uint32_t i = 0; i < width * height; ++i) rgba.insert(rgba.end(), colour.begin(), colour.end());
    return MakeTexture(width, height, rgba);
  }

  // A shader made from GLSL as the shader compiler packs it, for what the archive has no shader of.
  PixelShader* MakePixelShader(const char* glsl, std::vector<ShaderBinding> bindings = {}) {
    ShaderContainer container;
    container.stage = ShaderStage::Pixel;
    container.bindings = std::move(bindings);
    container.glsl = glsl;
    const std::vector<uint8_t> bytes = WriteShaderContainer(container);
    PixelShader* shader = nullptr;
    EXPECT_TRUE(g_Graphics->_device->CreatePixelShader(bytes.data(), bytes.size(), nullptr, &shader));
    return shader;
  }

  std::vector<std::pair<int32_t, std::string>> _log;
  std::vector<ObjectHandle> _pooled;
  uint32_t _errorsBefore = 0;
  GraphicsContext* _ctx = nullptr;
  DeviceContext* _dc = nullptr;
  FullscreenEffect* _post = nullptr;
};

// Parameters print as their case name (test lists stay readable). In the unnamed namespace, where
// the test files keep their case types, so that lookup by argument finds it.
namespace {
template <typename Case>
  requires requires(const Case& c) { c.name; }
void PrintTo(const Case& c, std::ostream* os) {
  *os << c.name;
}
}  // namespace

inline void ExpectNear(const Rgba& actual, const Rgba& expected, float tolerance, const std::string& what = "") {
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(actual[size_t(c)], expected[size_t(c)], tolerance) << what << " channel " << c;
  }
}

}  // namespace kelv::test
