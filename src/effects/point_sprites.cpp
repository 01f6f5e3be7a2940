/*
 * Sets up the pipeline state that sprite bundles share and issues their draw. The caller must have
 * bound the bundle, since the draw itself binds only the two pixel textures.
 */
#include "effects/point_sprites.hpp"

#include "graphics/graphics_context.hpp"
#include "support/math.hpp"

namespace kelv {

BundleOptions PointSpriteOptions(int32_t points) {
  BundleOptions options;
  options.DynamicVb(points, sizeof(vec3))
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT))
      .Topology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST)
      .DepthStencilDesc(depthDescDepthWriteDisabled)
      .BlendDesc(blendDescBlendOneOne);
  return options;
}

void DrawPointSprites(GraphicsContext* ctx, ObjectHandle picture, ObjectHandle depth, int32_t count) {
  const ObjectHandle resources[2] = {picture, depth};
  ctx->SetShaderResources(resources, 2, Pixel);
  if (count > 0) ctx->_context->Draw(uint32_t(count), 0);
  // Runs for a count of zero too, because the textures were bound before the count was tested.
  ShaderResourceView* none[2] = {nullptr, nullptr};
  ctx->_context->PSSetShaderResources(0, 2, none);
}

}  // namespace kelv
