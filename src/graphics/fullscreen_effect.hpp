#pragma once
// Post-processing passes every effect shares: a full-screen pass with any pixel shader, scale and
// bias, a separable box blur on compute shaders (optionally at half resolution), a vertical-only
// blur with the caller's compute shader, and a textured rectangle.

#include <cstdint>

#include "graphics/gpu_objects.hpp"
#include "support/math.hpp"

namespace kelv {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

struct VecPosTex {
  vec4 pos;
  vec2 tex;
};
static_assert(sizeof(VecPosTex) == 24);

class FullscreenEffect {
 public:
  explicit FullscreenEffect(GraphicsContext* context) : _context(context) {}

  bool Init();

  void Execute(const ObjectHandle* inputs, uint32_t count, ObjectHandle output, Size size, ObjectHandle ds,
               ObjectHandle ps, bool unbindOutput, const float* clearColor = nullptr);
  void ApplyScaleBias(ObjectHandle input, ObjectHandle output, Size size, float scale, float bias);
  void Blur(ObjectHandle input, ObjectHandle output, Size size, float radius, int32_t scale);
  void BlurY(ObjectHandle input, ObjectHandle output, Size size, ObjectHandle cs, float radius);
  void RenderTexture(ObjectHandle texture, vec2 topLeft, vec2 bottomRight, float alpha);

  // The pixel shaders of the plain passes, for Execute.
  ObjectHandle CopyShader() const { return _copyBundle.objects._ps; }
  ObjectHandle AddShader() const { return _addBundle.objects._ps; }

  GraphicsContext* _context;

  struct Empty16 {
    float pad[4];
  };
  struct ScaleBias {
    float scale = 1.0f;
    float bias = 0.5f;
    float pad[2] = {0, 0};
  };
  struct BlurParams {
    int32_t width = 0;
    int32_t height = 0;
    float radius = 10.0f;
  };
  struct RenderTextureParams {
    float alpha = 0.0f;
  };
  static_assert(sizeof(BlurParams) == 12);

  ConstantBuffer<Empty16> _cb;
  ConstantBuffer<ScaleBias> _cbScaleBias;
  ConstantBuffer<BlurParams> _cbBlur;
  ObjectHandle _csBoxBlurX, _csBoxBlurY, _csBlurTranspose, _csCopyTranspose;
  GpuBundle _addBundle;
  GpuBundle _copyBundle;
  GpuBundle _defaultBundle;
  GpuBundle _scaleBiasBundle;
  GpuBundle _scaleBiasSecondaryBundle;
  ConstantBuffer<RenderTextureParams> _cbRenderTexture;
  GpuBundle _renderTextureBundle;

 private:
  // One compute pass: source at compute slot 0, destination as the UAV, groups along one axis.
  void ComputePass(ObjectHandle source, ObjectHandle destination, ObjectHandle cs, uint32_t groups,
                   bool bindAsList);
  void Unbind(bool computeResources);
};

}  // namespace kelv
