/*
 * Runs the split effect from the camera orbit to the final composite. Update advances the
 * particles, poses the camera, copies its matrices into the constant blocks and then grows the
 * tubes; Render uploads the resulting geometry. The sky goes into its own target, while tubes and
 * then particles blend into a second pair of targets, and the composite pass merges all three into
 * the swap chain's target. The tube pass binds and clears the pair that the particle pass goes on
 * using, so their order is fixed.
 */
#include "effects/split.hpp"

#include <cmath>
#include <string_view>

#include "core/init_sequence.hpp"
#include "effects/blackboard_reads.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"
#include "resources/resource_manager.hpp"

namespace kelv {

namespace {

// Called on every update, so the camera pose follows from the blackboard's current values and the
// local time alone, not from earlier frames.
SplitCameraParams ReadCameraParams() {
  SplitCameraParams params;
  params.offsetY = BlackboardFloat("split.camOffsetY");
  params.speedY = BlackboardFloat("split.camSpeedY");
  params.rotTime = BlackboardFloat("split.camRotTime");
  params.startRadius = BlackboardFloat("split.camStartRadius");
  params.endRadius = BlackboardFloat("split.camEndRadius");
  params.rotSpeed = BlackboardFloat("split.camRotSpeed");
  params.targetJitter = BlackboardFloat("split.camTargetJitter");
  params.targetJitterSpeed = BlackboardFloat("split.camTargetJitterSpeed");
  return params;
}

}  // namespace

vec2 SunScreenPosition(vec3 cameraPos, const Matrix& viewProj) {
  // The length of (0, -0.2, -1), so the direction below is normalised to about (0, -0.196,
  // -0.981). Subtracting 2000 times that puts the sun about 392 above the camera and 1961 further
  // along +z.
  const float length = std::sqrt(1.04f);
  const vec3 towardGround = {0.0f, -0.2f / length, -1.0f / length};
  const vec3 screen = TransformCoord(cameraPos - towardGround * 2000.0f, viewProj);
  // A sun exactly in the camera plane has no screen position; park it far off screen instead of
  // handing the shader an infinity.
  if (!std::isfinite(screen.x) || !std::isfinite(screen.y)) return {1.0e4f, 1.0e4f};
  return {screen.x, screen.y};
}

bool Split::OnConfigChanged(const std::vector<char>& buf) {
  // Must come first: the camera settings are taken from _settings after the base class has handled
  // the buffer.
  ConfiguredEffect::OnConfigChanged(buf);
  ApplyCameraSettings(_settings.camera);
  return true;
}

bool Split::Init() {
  EnterScope();
  _camera._useTarget = true;

  INIT_HARD(_skyBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/split.sky", "PsSky")));

  _cullFrontState = g_Graphics->CreateRasterizerState(rasterizeDescCullFront);
  _defaultState = g_Graphics->CreateRasterizerState(RasterizerDesc());

  // One index list serves all tubes. It is built as if the tube began at vertex 0, and each draw
  // shifts it by a base vertex. It holds 99,999 bands x 20 segments x 6 = 11,999,880 indices.
  INIT_HARD(_meshBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthWriteDisabled)
      .BlendDesc(blendDescWeightedBlend)
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT))
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("NORMAL", DXGI_FORMAT_R32G32B32_FLOAT))
      .DynamicVb(MAX_TUBE_VERTICES, sizeof(MeshVertex))
      .StaticIb(CreateCylinderIndices(ROTATION_SEGMENTS, TUBE_INDEX_RINGS, false))
      .VertexShader("shaders/out/split.mesh", "VsMesh")
      .PixelShader("shaders/out/split.mesh", "PsMeshTrans")));

  // Soft, because the effect can run without particles: RenderParticles returns early when this
  // bundle has no vertex shader.
  INIT_SOFT(_particleBundle.Create(BundleOptions()
      .DynamicVb(MAX_PARTICLE_VERTICES, sizeof(ParticleVertex))
      .VertexShader("shaders/out/split.particle", "VsParticle")
      .GeometryShader("shaders/out/split.particle", "GsParticle")
      .PixelShader("shaders/out/split.particle", "PsParticle")
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT))
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("TEXTURE", DXGI_FORMAT_R32_FLOAT))
      .Topology(D3D11_PRIMITIVE_TOPOLOGY_POINTLIST)
      .DepthStencilDesc(depthDescDepthWriteDisabled)
      .BlendDesc(blendDescWeightedBlend)));

  INIT_HARD(_compositeBundle.Create(BundleOptions()
      .BlendDesc(blendDescWeightedBlendResolve)
      .DepthStencilDesc(depthDescDepthDisabled)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/split.compose", "PsComposite")));

  INIT_HARD(_cbComposite.Create());
  INIT_HARD(_cbMesh.Create());
  INIT_HARD(_cbSky.Create());
  INIT_HARD(_cbParticle.Create());

  // Both calls draw from the same process-wide uniform cursor, so swapping them would change the
  // tubes as well as the dust.
  _tubeSystem.GenerateTubes();
  _ambientParticles = CreateAmbientParticles();

  INIT_SOFT_ASSIGN(_particleTexture, RESOURCE_MANAGER.LoadTexture("gfx/particle_white.png"));
  return LeaveScope();
}

// Needs a camera that has already been updated for this frame, as the view, projection and
// direction are read from it.
void Split::FillConstants() {
  const Matrix view = Transpose(_camera._view);
  // View comes first because vectors are rows. The shaders receive the transpose, while
  // SunScreenPosition takes this untransposed product.
  const Matrix viewProj = Multiply(_camera._view, _camera._proj);
  const Matrix viewProjT = Transpose(viewProj);

  _cbMesh.view->view = view;
  _cbMesh.view->viewProj = viewProjT;
  _cbMesh.world->world = Matrix::Identity();
  _cbMesh.pixel->cameraPos = _camera._pos;

  const SwapChainRecord* swapChain = g_Graphics != nullptr ? g_Graphics->DefaultSwapChain() : nullptr;
  if (swapChain != nullptr) {
    // Going through int32_t drops any fraction, which matches the whole-pixel target sizes in
    // Render. Without a swap chain the previous size stays.
    _cbSky->dim = {float(int32_t(swapChain->viewport.Width)), float(int32_t(swapChain->viewport.Height))};
  }
  _cbSky->cameraPos = _camera._pos;
  _cbSky->cameraLookAt = _camera._target;

  _cbParticle->view = view;
  _cbParticle->viewProj = viewProjT;
  _cbParticle->cameraPos = _camera._pos;

  _cbComposite->sunScreen = SunScreenPosition(_camera._pos, viewProj);
  _cbComposite->cameraDir = _camera._dir;
}

bool Split::Update(const UpdateState& state) {
  // Runs before GrowTubes, which is what marks a tube active, so a tube emits its first particle
  // no earlier than the update after it starts growing.
  _tubeSystem.UpdateTubeParticles(state);

  const float t = TicksToSeconds(state.localTime);
  _cbComposite->localTime = t;
  _cbComposite->globalTime = TicksToSeconds(state.globalTime);

  const CameraPose pose = SplitCameraPose(ReadCameraParams(), t);
  _camera._pos = pose.pos;
  _camera._target = pose.target;
  _camera.Update(TicksToSeconds(state.delta));

  FillConstants();
  _tubeSystem.GrowTubes(t);
  return true;
}

void Split::RenderTubes(ObjectHandle weighted, ObjectHandle revealage, ObjectHandle depth) {
  TubeDraw draws[TUBE_COUNT];
  int32_t drawCount = 0;
  const ObjectHandle vb = _meshBundle.objects._vb;
  // Discarding loses the old contents, so the permanent rings are copied again each frame along
  // with the tips. If mapping fails, drawCount stays 0, but the targets are still bound and
  // cleared for the later passes.
  if (void* vertices = _ctx->MapWriteDiscard(vb)) {
    drawCount = _tubeSystem.WriteMesh(static_cast<MeshVertex*>(vertices), _meshBundle.objects._numVerts, draws,
                                      TUBE_COUNT);
    _ctx->Unmap(vb);
  }

  const ObjectHandle targets[2] = {weighted, revealage};
  const float clearWeighted[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  // Revealage is the product of (1 - alpha) over the layers, so it has to start at 1: alphas of
  // 0.25 and 0.5 leave 0.75 x 0.5 = 0.375 of the sky visible.
  const float clearRevealage[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float* const clears[2] = {clearWeighted, clearRevealage};
  _ctx->SetRenderTargets(targets, 2, depth, clears);

  _cbMesh.Set(_ctx);
  _ctx->SetGpuState(_meshBundle.state);
  _ctx->SetGpuObjects(_meshBundle.objects);
  // Back faces first, then front faces: the far wall of each tube shows through the near one.
  DeviceContext* dc = _ctx->_context;
  for (ObjectHandle state : {_cullFrontState, _defaultState}) {
    dc->RSSetState(g_Graphics->GetRasterizerState(state));
    // For example, three permanent rings and a tip ring are 80 vertices and 3 bands, so 3 x 20 x 6
    // = 360 indices, and the next tube starts at vertex 80.
    for (int32_t i = 0; i < drawCount; ++i) dc->DrawIndexed(uint32_t(draws[i].indexCount), 0, draws[i].firstVertex);
  }
}

// Sets no render targets of its own; it draws into the pair RenderTubes left bound.
void Split::RenderParticles() {
  if (!_particleBundle.objects._vs) return;  // its creation failed at start-up
  int32_t count = 0;
  const ObjectHandle vb = _particleBundle.objects._vb;
  if (void* vertices = _ctx->MapWriteDiscard(vb)) {
    // Tube particles are written before the dust, so a full buffer drops dust first.
    count = _tubeSystem.WriteParticles(static_cast<ParticleVertex*>(vertices), _particleBundle.objects._numVerts,
                                       _ambientParticles);
    _ctx->Unmap(vb);
  }

  _cbParticle.Set(_ctx, Geometry, 0);
  _ctx->SetGpuState(_particleBundle.state);
  _ctx->SetSamplers(_particleBundle.state._samplers, Pixel);
  _ctx->SetGpuObjects(_particleBundle.objects);
  _ctx->SetShaderResources(&_particleTexture, 1, Pixel);
  if (count > 0) _ctx->_context->Draw(uint32_t(count), 0);
  ShaderResourceView* none = nullptr;
  _ctx->_context->PSSetShaderResources(0, 1, &none);
}

bool Split::Render() {
  if (_ctx == nullptr || g_Graphics == nullptr) return true;
  const SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  const int32_t w = int32_t(swapChain->viewport.Width);
  const int32_t h = int32_t(swapChain->viewport.Height);
  const ObjectHandle depth = swapChain->depthStencil;

  const ObjectHandle sky = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R16G16B16A16_FLOAT,
                                                          RT_SHADER_RESOURCE);
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  _ctx->SetRenderTarget(sky, depth, clear);
  _cbSky.Set(_ctx, Pixel, 0);
  _ctx->SetGpuState(_skyBundle.state);
  _ctx->SetGpuObjects(_skyBundle.objects);
  // The sky bundle has no vertex buffer, so VsQuad has to make its three vertices without input
  // data.
  _ctx->_context->Draw(3, 0);

  const ObjectHandle weighted = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h),
                                                               DXGI_FORMAT_R16G16B16A16_FLOAT, RT_SHADER_RESOURCE);
  const ObjectHandle revealage = g_Graphics->CreateRenderTarget(uint32_t(w), uint32_t(h), DXGI_FORMAT_R16_FLOAT,
                                                                RT_SHADER_RESOURCE);
  RenderTubes(weighted, revealage, depth);
  RenderParticles();

  // Copied on each frame, so changed tonemap settings show in the next one; the other fields were
  // filled during Update.
  _cbComposite->exposure = _settings.tonemap.exposure;
  _cbComposite->minWhite = _settings.tonemap.min_white;
  _cbComposite.Set(_ctx, Pixel, 0);
  const ObjectHandle inputs[3] = {sky, weighted, revealage};
  g_Graphics->PostProcess()->Execute(inputs, 3, swapChain->renderTarget, Size{w, h}, depth,
                                     _compositeBundle.objects._ps, false);

  // The targets can go back only now, since the composite pass reads all three.
  g_Graphics->ReleaseRenderTarget(revealage);
  g_Graphics->ReleaseRenderTarget(weighted);
  g_Graphics->ReleaseRenderTarget(sky);
  return true;
}

}  // namespace kelv
