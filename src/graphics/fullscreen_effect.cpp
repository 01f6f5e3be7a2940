/*
 * Runs screen-space passes, both drawn and computed, on one GraphicsContext. Init makes the
 * constant buffers, bundles and compute shaders that the passes use, so it has to come first. Blur
 * and BlurY chain ComputePass calls through temporary targets from g_Graphics, and Blur also uses
 * Execute with CopyShader to scale down and back up. Execute, ApplyScaleBias and ComputePass
 * unbind their inputs afterwards, so that a later pass can write to the same textures.
 */
#include "graphics/fullscreen_effect.hpp"

#include "core/init_sequence.hpp"
#include "core/log.hpp"
#include "graphics/graphics.hpp"

namespace kelv {

bool FullscreenEffect::Init() {
  EnterScope();
  INIT_SOFT(_cb.Create());
  INIT_SOFT(_cbScaleBias.Create());
  INIT_SOFT(_cbBlur.Create());
  // This bundle has no pixel shader, because Execute sets the caller's own after binding it.
  INIT_SOFT(_defaultBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .RasterizerDesc(rasterizeDescCullNone)
      .VertexShader("shaders/out/quad", "VsMain")));
  INIT_SOFT(_scaleBiasBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .RasterizerDesc(rasterizeDescCullNone)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/common.scale", "PsScaleBias")));
  INIT_SOFT(_scaleBiasSecondaryBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .RasterizerDesc(rasterizeDescCullNone)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/common.scale", "PsScaleBiasSecondary")));
  // CopyShader and AddShader hand out only the pixel shaders of this bundle and the next; when
  // Execute runs them, the states come from _defaultBundle.
  INIT_SOFT(_copyBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/common", "PsCopy")));
  INIT_SOFT(_addBundle.Create(BundleOptions()
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/common", "PsAdd")));
  // The elements must stay in the order of VecPosTex's fields, since offsets are packed in the
  // order given: 16 bytes of position, then the texture coordinate at 16. The buffer holds the six
  // vertices RenderTexture writes, 144 bytes in all.
  INIT_SOFT(_renderTextureBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .RasterizerDesc(rasterizeDescCullNone)
      .VertexShader("shaders/out/common.texture", "VsRenderTexture")
      .PixelShader("shaders/out/common.texture", "PsRenderTexture")
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("SV_POSITION", DXGI_FORMAT_R32G32B32A32_FLOAT))
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("TEXCOORD", DXGI_FORMAT_R32G32_FLOAT))
      .DynamicVb(6, sizeof(VecPosTex))));
  INIT_SOFT_ASSIGN(_csBlurTranspose, g_Graphics->LoadComputeShaderFromFile("shaders/out/blur", "BlurTranspose"));
  INIT_SOFT_ASSIGN(_csCopyTranspose, g_Graphics->LoadComputeShaderFromFile("shaders/out/blur", "CopyTranspose"));
  INIT_SOFT_ASSIGN(_csBoxBlurX, g_Graphics->LoadComputeShaderFromFile("shaders/out/blur", "BoxBlurX"));
  INIT_SOFT_ASSIGN(_csBoxBlurY, g_Graphics->LoadComputeShaderFromFile("shaders/out/blur", "BoxBlurY"));
  INIT_SOFT(_cbRenderTexture.Create());
  return LeaveScope();
}

// Draws six vertices with no input layout, so the vertex shader can build its positions only from
// system values such as the vertex index. The viewport comes from size and not from the output, so
// the caller has to pass the area to be covered. With unbindOutput false the target stays bound
// for further drawing.
void FullscreenEffect::Execute(const ObjectHandle* inputs, uint32_t count, ObjectHandle output, Size size,
                               ObjectHandle ds, ObjectHandle ps, bool unbindOutput, const float* clearColor) {
  DeviceContext* dc = _context->_context;
  dc->IASetInputLayout(nullptr);
  _context->SetGpuState(_defaultBundle.state);
  _context->SetSamplers(_defaultBundle.state._samplers, Pixel);
  _context->SetSamplers(_defaultBundle.state._samplers, Compute);
  _context->SetGpuObjects(_defaultBundle.objects);
  _context->SetRenderTarget(output, ds, clearColor);
  _context->SetShaderResources(inputs, count, Pixel);
  Viewport viewport;
  viewport.Width = float(size.width);
  viewport.Height = float(size.height);
  dc->RSSetViewports(1, &viewport);
  // This has to follow SetGpuObjects, which binds the default bundle's objects, so that the
  // caller's shader is the one in place for the draw.
  dc->PSSetShader(g_Graphics->GetPixelShader(ps));
  dc->Draw(6, 0);
  if (unbindOutput) dc->OMSetRenderTargets(0, nullptr, nullptr);
  ShaderResourceView* none[MAX_SHADER_RESOURCES] = {};
  // Empties the slots used by the inputs, because Direct3D does not allow a texture to be read and
  // written in the same pass. The count is capped at the length of the array of nulls.
  dc->PSSetShaderResources(0, count < MAX_SHADER_RESOURCES ? count : MAX_SHADER_RESOURCES, none);
}

void FullscreenEffect::ApplyScaleBias(ObjectHandle input, ObjectHandle output, Size size, float scale, float bias) {
  DeviceContext* dc = _context->_context;
  dc->IASetInputLayout(nullptr);
  _context->SetBundle(_scaleBiasBundle);
  _context->SetRenderTarget(output, ObjectHandle{});
  _context->SetShaderResource(input, Pixel);
  // The two zeros fill the block up to 16 bytes.
  _cbScaleBias._data = {scale, bias, {0, 0}};
  _cbScaleBias.Set(_context, Pixel, 0);
  Viewport viewport;
  viewport.Width = float(size.width);
  viewport.Height = float(size.height);
  dc->RSSetViewports(1, &viewport);
  dc->Draw(6, 0);
  dc->OMSetRenderTargets(0, nullptr, nullptr);
  ShaderResourceView* none = nullptr;
  dc->PSSetShaderResources(0, 1, &none);
}

// Frees the destination of a compute pass, so that the next pass in a chain can read it as its
// source.
void FullscreenEffect::Unbind(bool computeResources) {
  DeviceContext* dc = _context->_context;
  UnorderedAccessView* noView = nullptr;
  // An initial count of -1 tells Direct3D to leave the hidden counter of an append or consume view
  // as it is.
  const uint32_t noCount = uint32_t(-1);
  dc->CSSetUnorderedAccessViews(0, 1, &noView, &noCount);
  if (computeResources) {
    ShaderResourceView* none = nullptr;
    dc->CSSetShaderResources(0, 1, &none);
  }
}

// The caller must have set _cbBlur beforehand, as this binds only the textures and the shader.
// Source and destination have to be different textures, which is why the callers alternate between
// temporary targets.
void FullscreenEffect::ComputePass(ObjectHandle source, ObjectHandle destination, ObjectHandle cs, uint32_t groups,
                                   bool bindAsList) {
  DeviceContext* dc = _context->_context;
  if (bindAsList) {
    _context->SetShaderResources(&source, 1, Compute);
  } else if (ShaderResourceView* view = g_Graphics->GetShaderResourceView(source)) {
    dc->CSSetShaderResources(0, 1, &view);
  } else {
    LOG_ERROR << "Unable to get shader resource view";
  }
  _context->SetUnorderedAccessView(destination);
  dc->CSSetShader(g_Graphics->GetComputeShader(cs));
  dc->Dispatch(groups, 1, 1);
  Unbind(true);
}

// Blurs at the size divided by scale, which must be at least 1. From 2 upwards the input is first
// copied into a smaller target, for example 1920x1080 at scale 2 into 960x540, and the result is
// copied back up at the end. Below 2 the last compute pass writes straight to output, which then
// has to allow unordered access.
void FullscreenEffect::Blur(ObjectHandle input, ObjectHandle output, Size size, float radius, int32_t scale) {
  const int32_t w = size.width / scale;
  const int32_t h = size.height / scale;
  const Format format = DXGI_FORMAT_R16G16B16A16_FLOAT;
  const uint32_t flags = RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS;

  ObjectHandle start = input;
  ObjectHandle downsampled;
  if (scale >= 2) {
    downsampled = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), format, flags);
    Execute(&input, 1, downsampled, {w, h}, ObjectHandle{}, CopyShader(), true);
    start = downsampled;
  }
  const ObjectHandle a = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), format, flags);
  const ObjectHandle b = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), format, flags);
  // The sides are swapped here because c and e hold the transposed picture: 540x960 for a working
  // size of 960x540.
  const ObjectHandle c = g_Graphics->CreateRenderTarget(uint32_t(h), uint32_t(w), format, flags);
  const ObjectHandle e = g_Graphics->CreateRenderTarget(uint32_t(h), uint32_t(w), format, flags);

  // Three box passes along the rows, the last one writing transposed; then the same along the
  // former columns, transposing back. One thread per row.
  _cbBlur._data = {w, h, radius};
  _cbBlur.Set(_context, Compute, 0);
  // The division rounds down, so the added group covers the remaining rows: 540 rows give 540 /
  // 256 + 1 = 3 groups. An exact multiple such as 512 also gives 3, one more than it needs.
  ComputePass(start, a, _csBoxBlurX, uint32_t(h / 256 + 1), false);
  ComputePass(a, b, _csBoxBlurX, uint32_t(h / 256 + 1), false);
  ComputePass(b, c, _csBlurTranspose, uint32_t(h / 256 + 1), false);

  // By now downsampled has been read by the first pass and its contents are no longer needed, so
  // it can take the result without a further target.
  const ObjectHandle end = scale >= 2 ? downsampled : output;
  // Rows and columns have changed places, so the size is given as h by w, and it has to be
  // uploaded again before the next dispatch.
  _cbBlur._data = {h, w, radius};
  _cbBlur.Set(_context, Compute, 0);
  ComputePass(c, e, _csBoxBlurX, uint32_t(w / 256 + 1), true);
  // c may be overwritten here because its picture has already been carried on into e, so two
  // transposed targets are enough for three passes.
  ComputePass(e, c, _csBoxBlurX, uint32_t(w / 256 + 1), true);
  ComputePass(c, end, _csBlurTranspose, uint32_t(w / 256 + 1), true);

  if (scale >= 2) {
    // The copy shader draws the small result over the full size of output, which is therefore
    // written as a render target on this path.
    Execute(&downsampled, 1, output, size, ObjectHandle{}, CopyShader(), true);
    g_Graphics->ReleaseRenderTarget(downsampled);
  }
  g_Graphics->ReleaseRenderTarget(e);
  g_Graphics->ReleaseRenderTarget(c);
  g_Graphics->ReleaseRenderTarget(b);
  g_Graphics->ReleaseRenderTarget(a);
}

// Unlike Blur, this never transposes, so cs itself has to work down the columns. It runs three
// times, from input to a, from a to b and from b to output, so output must allow unordered access.
// The shader finds width, height and radius in the block at compute slot 0.
void FullscreenEffect::BlurY(ObjectHandle input, ObjectHandle output, Size size, ObjectHandle cs, float radius) {
  const uint32_t flags = RT_SHADER_RESOURCE | RT_UNORDERED_ACCESS;
  const ObjectHandle a = g_Graphics->CreateRenderTarget(uint32_t(size.width), uint32_t(size.height),
                                                        DXGI_FORMAT_R16G16B16A16_FLOAT, flags);
  const ObjectHandle b = g_Graphics->CreateRenderTarget(uint32_t(size.width), uint32_t(size.height),
                                                        DXGI_FORMAT_R16G16B16A16_FLOAT, flags);
  _cbBlur._data = {size.width, size.height, radius};
  _cbBlur.Set(_context, Compute, 0);
  const uint32_t groups = uint32_t(size.width / 256 + 1);  // one thread per column
  ComputePass(input, a, cs, groups, false);
  ComputePass(a, b, cs, groups, false);
  ComputePass(b, output, cs, groups, false);
  g_Graphics->ReleaseRenderTarget(b);
  g_Graphics->ReleaseRenderTarget(a);
}

// Draws two triangles that share the edge from bottom left to top right. The corners go to the
// vertex shader unchanged with z 0 and w 1, so they must be in the space it expects. No target or
// viewport is chosen here; the caller has to bind them first.
void FullscreenEffect::RenderTexture(ObjectHandle texture, vec2 topLeft, vec2 bottomRight, float alpha) {
  const float left = topLeft.x, top = topLeft.y, right = bottomRight.x, bottom = bottomRight.y;
  // The whole buffer is rewritten on each call because mapping with discard does not keep the old
  // contents.
  if (auto* v = static_cast<VecPosTex*>(_context->MapWriteDiscard(_renderTextureBundle.objects._vb))) {
    v[0] = {{left, top, 0, 1}, {0, 0}};
    v[1] = {{right, top, 0, 1}, {1, 0}};
    v[2] = {{left, bottom, 0, 1}, {0, 1}};
    v[3] = {{left, bottom, 0, 1}, {0, 1}};
    v[4] = {{right, top, 0, 1}, {1, 0}};
    v[5] = {{right, bottom, 0, 1}, {1, 1}};
    _context->Unmap(_renderTextureBundle.objects._vb);
  }
  _cbRenderTexture._data.alpha = alpha;
  _cbRenderTexture.Set(_context, Pixel, 0);
  _context->SetGpuState(_renderTextureBundle.state);
  _context->SetSamplers(_renderTextureBundle.state._samplers, Pixel);
  _context->SetGpuObjects(_renderTextureBundle.objects);
  _context->SetShaderResource(texture, Pixel);
  _context->_context->Draw(6, 0);
}

}  // namespace kelv
