/*
 * Sets up the pipeline description for point sprites, leaving the shaders to the caller, and
 * computes picture proportions.
 */
#include "effects/title_layers.hpp"

namespace kelv {

BundleOptions TitleSpriteOptions(int32_t points) {
  BundleOptions options;
  options.InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32A32_FLOAT))
      .Topology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST)
      .DynamicVb(points, sizeof(vec4))
      .DepthStencilDesc(depthDescDepthDisabled)
      .BlendDesc(blendDescPreMultipliedAlpha)
      .RasterizerDesc(rasterizeDescCullNone);
  return options;
}

float ImageAspect(uint32_t width, uint32_t height) {
  // Converts before dividing, so 1920 by 1080 gives about 1.78 and not 1.
  return height == 0 ? 0.0f : float(width) / float(height);
}

}  // namespace kelv
