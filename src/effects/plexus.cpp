/*
 * Turns blackboard values and elapsed time into moving points, two cameras and a wall of squares,
 * then draws them as two layers that a last pass merges into the swap chain's target. Init comes
 * first, since it fills the direction table, neighbour rows and GPU objects the rest relies on.
 * Update then goes before Render: it moves the points and writes the camera matrices and the
 * squares' vertices, while Render builds line vertices from those points and issues the draws. The
 * rotation clock belongs to the process, so every instance that updates advances the same angle.
 */
#include "effects/plexus.hpp"

#include <string_view>

#include "core/init_sequence.hpp"
#include "effects/blackboard_reads.hpp"
#include "graphics/fullscreen_effect.hpp"
#include "graphics/graphics.hpp"

namespace kelv {

namespace {

// Shared by every plexus of the process: the directions are drawn once, and the rotation keeps
// turning from wherever the last frame left it.
DirectionTable directionTable = {};
// Counts milliseconds with each frame's fraction dropped: a 16.7 ms frame adds 16.
float rotationClock = 0.0f;

}  // namespace

bool Plexus::Init() {
  EnterScope();

  ApplyCameraSettings(_settings.camera);

  FillDirectionTable(directionTable, _settings.deform.blur_kernel, _randomCursor);

  INIT_HARD(_skyBundle.Create(BundleOptions()
      .DepthStencilDesc(depthDescDepthDisabled)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/plexus.sky", "PsSky")));

  // Additive blending gives the same sum in whatever order lines are drawn, so they need no
  // sorting, and with depth writes off one line cannot hide another.
  INIT_HARD(_linesBundle.Create(BundleOptions()
      .VertexShader("shaders/out/plexus", "VsLines")
      .GeometryShader("shaders/out/plexus", "GsLines")
      .PixelShader("shaders/out/plexus", "PsLines")
      .VertexFlags(VF_POS)
      .RasterizerDesc(rasterizeDescCullNone)
      .BlendDesc(blendDescBlendOneOne)
      .DepthStencilDesc(depthDescDepthWriteDisabled)
      .DynamicVb(MAX_PLEXUS_LINE_VERTICES, sizeof(vec3))
      .Topology(D3D11_PRIMITIVE_TOPOLOGY_LINELIST)));

  INIT_HARD(_greetsBundle.Create(BundleOptions()
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("POSITION", DXGI_FORMAT_R32G32B32_FLOAT))
      .InputElement(CD3D11_INPUT_ELEMENT_DESC("NORMAL", DXGI_FORMAT_R32G32B32_FLOAT))
      .VertexShader("shaders/out/plexus.greets", "VsGreets")
      .PixelShader("shaders/out/plexus.greets", "PsGreets")
      .DynamicVb(GREETS_VERTICES, sizeof(GreetsVertex))
      .StaticIb(GenerateCubeIndicesFaceted(MAX_GREETS_CUBES))));

  INIT_HARD(_compositeBundle.Create(BundleOptions()
      .BlendDesc(blendDescWeightedBlendResolve)
      .DepthStencilDesc(depthDescDepthDisabled)
      .VertexShader("shaders/out/common", "VsQuad")
      .PixelShader("shaders/out/plexus.compose", "PsComposite")));

  INIT_HARD(_greetsBlock.Init());

  // Without neighbour rows the row count stays 0, which makes RenderLines pass no points to the
  // line builder.
  _neighbourRows = BuildNeighbourRows(_settings.sphere);
  _rowCount = _neighbourRows ? PlexusPointCount(_settings.sphere) : 0;
  const SphereSettings& sphere = _settings.sphere;
  // Widening the first factor to 64 bits keeps the whole product from overflowing before it is
  // compared. A difference only logs a warning, and Init carries on with the smaller count.
  if (PlexusPointCount(sphere) != int64_t(sphere.layers) * sphere.slices * sphere.stacks)
    LOG_WARN << "plexus: the sphere holds at most " << MAX_PLEXUS_POINTS << " points; only "
             << PlexusPointCount(_settings.sphere) << " are used";

  INIT_HARD(_cbGreets.Create());
  INIT_HARD(_cbComposite.Create());
  INIT_HARD(_cbSky.Create());
  INIT_HARD(_cbLines.Create());

  _plexusCamera._useTarget = true;
  _greetsCamera._useTarget = true;
  return LeaveScope();
}

void Plexus::UpdateCameras(const UpdateState& state) {
  const float delta = TicksToSeconds(state.delta);

  // Position and target must be in place before the camera's Update, because the view and
  // projection are read right after it.
  _plexusCamera._pos = BlackboardVec3("plexus.plexusCamPos");
  _plexusCamera._target = BlackboardVec3("plexus.plexusCamLookAt");
  _plexusCamera.Update(delta);
  const Matrix viewProj = Multiply(_plexusCamera._view, _plexusCamera._proj);

  // The frame's demo time in whole milliseconds drives the turn, so it stands still while paused.
  rotationClock += float(int64_t(double(state.delta) * 1000.0 / double(COUNTER_FREQUENCY)));
  const float ax = RotationAngle(rotationClock, BlackboardFloat("plexus.rotXDivisor"));
  const float ay = RotationAngle(rotationClock, BlackboardFloat("plexus.rotYDivisor"));
  LineGeometryBlock& geometry = _cbLines.second.Data();
  geometry.world = Transpose(PlexusWorld(ax, ay));
  geometry.viewProj = Transpose(viewProj);
  geometry.cameraPos = _plexusCamera._pos;

  _greetsCamera._pos = BlackboardVec3("plexus.greetsCamPos");
  _greetsCamera._target = BlackboardVec3("plexus.greetsCamLookAt");
  _greetsCamera.Update(delta);
  _cbGreets.first->viewProj = Transpose(Multiply(_greetsCamera._view, _greetsCamera._proj));
  // The identity equals its own transpose, so it needs no Transpose call, unlike the matrix above.
  _cbGreets.first->world = Matrix::Identity();
  _cbGreets.second->cameraPos = _greetsCamera._pos;
}

bool Plexus::Update(const UpdateState& state) {
  _cbComposite->localTime = TicksToSeconds(state.localTime);
  _cbComposite->globalTime = TicksToSeconds(state.globalTime);

  const float beat = BlackboardFloat("Beat-Lo", TicksToSeconds(state.globalTime));
  // Overwrites the setting every frame, and must do so before UpdatePoints receives the deform
  // settings. With scale 2, base 1 and a beat of 0.5 the strength is 2.
  _settings.deform.noise_strength = BlackboardFloat("plexus.scale") * beat + BlackboardFloat("plexus.base");

  UpdateCameras(state);
  UpdatePoints(*_points, _settings.sphere, _settings.deform, directionTable);
  _greetsBlock.Update(state);

  // With no graphics context the points, cameras and greetings still advance; just the upload is
  // skipped.
  if (_ctx != nullptr) {
    const ObjectHandle vb = _greetsBundle.objects._vb;
    void* vertices = _ctx->MapWriteDiscard(vb);
    _greetsBlock.WriteQuads(static_cast<GreetsVertex*>(vertices), MAX_GREETS_SQUARES);
    if (vertices != nullptr) _ctx->Unmap(vb);
  }
  return true;
}

void Plexus::RenderLines(int32_t width, int32_t height) {
  LineGeometryBlock& geometry = _cbLines.second.Data();
  geometry.dim = {float(width), float(height)};
  _cbLines.first->lineParams = BlackboardVec3("plexus.lineParams");
  _cbLines.first.Set(_ctx, Pixel, 0);
  _cbLines.first.Set(_ctx, Geometry, 1);  // the strip width is read where the strips are made
  _cbLines.second.Set(_ctx, Geometry, 0);

  const ObjectHandle vb = _linesBundle.objects._vb;
  vec3* vertices = static_cast<vec3*>(_ctx->MapWriteDiscard(vb));
  if (vertices == nullptr) return;
  // The rows form an n x n table, so they fit only the point count they were built for. If Init
  // built them for 1000 points and the points now number 1200, the count becomes 0 instead of
  // indexing the table with the wrong row length.
  const int32_t count = _points->count == _rowCount ? _rowCount : 0;
  const int32_t v = _lineBuilder.Build(vertices, MAX_PLEXUS_LINE_VERTICES, _points->points, count,
                                       _neighbourRows.get(), count, _settings.plexus);
  // Direct3D 11 needs the buffer unmapped before a draw can read it.
  _ctx->Unmap(vb);
  _ctx->SetGpuState(_linesBundle.state);
  _ctx->SetGpuObjects(_linesBundle.objects);
  if (v > 0) _ctx->_context->Draw(uint32_t(v), 0);
}

bool Plexus::Render() {
  if (_ctx == nullptr || g_Graphics == nullptr) return true;
  const SwapChainRecord* swapChain = g_Graphics->DefaultSwapChain();
  const int32_t width = int32_t(swapChain->viewport.Width);
  const int32_t height = int32_t(swapChain->viewport.Height);
  const ObjectHandle depth = swapChain->depthStencil;
  const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};

  // Both temporary targets are held until the composite has read them, and are released at the end
  // of this method; a return added in between must release them too.
  const ObjectHandle skyAndLines =
      g_Graphics->CreateRenderTarget(uint32_t(width), uint32_t(height), DXGI_FORMAT_R16G16B16A16_FLOAT, 2);
  _ctx->SetRenderTarget(skyAndLines, depth, clear);

  _cbSky.Data() = {};
  _cbSky->dim = {float(width), float(height)};
  // The sky follows the greetings camera, not the one that views the lines.
  _cbSky->cameraPos = _greetsCamera._pos;
  _cbSky->cameraLookAt = _greetsCamera._target;
  _cbSky.Set(_ctx, Pixel, 0);
  _ctx->SetGpuState(_skyBundle.state);
  _ctx->SetGpuObjects(_skyBundle.objects);
  _ctx->_context->Draw(3, 0);

  // The lines go into the target that already holds the sky, so they add their light on top of it.
  RenderLines(width, height);

  const ObjectHandle greets =
      g_Graphics->CreateRenderTarget(uint32_t(width), uint32_t(height), DXGI_FORMAT_R16G16B16A16_FLOAT, 2);
  _ctx->SetRenderTarget(greets, depth, clear);
  _cbGreets.first.Set(_ctx, Vertex, 0);
  _cbGreets.second.Set(_ctx, Pixel, 0);
  _ctx->SetGpuState(_greetsBundle.state);
  _ctx->SetGpuObjects(_greetsBundle.objects);
  // Each square has four vertices and is drawn as two triangles, hence six indices: 10 squares
  // take 60.
  if (_greetsBlock.quadCount > 0) _ctx->_context->DrawIndexed(uint32_t(_greetsBlock.quadCount) * 6, 0, 0);

  // The block's two time fields were already written by Update; only the tone-mapping values are
  // filled in here, before the block is bound.
  _cbComposite->exposure = _settings.tonemap.exposure;
  _cbComposite->minWhite = _settings.tonemap.min_white;
  _cbComposite.Set(_ctx, Pixel, 0);
  const ObjectHandle inputs[2] = {skyAndLines, greets};
  const float background[4] = {0.1f, 0.1f, 0.1f, 0.0f};
  g_Graphics->PostProcess()->Execute(inputs, 2, swapChain->renderTarget, Size{width, height}, depth,
                                     _compositeBundle.objects._ps, false, background);

  g_Graphics->ReleaseRenderTarget(greets);
  g_Graphics->ReleaseRenderTarget(skyAndLines);
  return true;
}

}  // namespace kelv
