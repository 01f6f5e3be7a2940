/*
 * Supplies the do-nothing defaults an effect inherits for the hooks it does not override, and
 * copies stored camera settings into its free-flying camera.
 */
#include "engine/base_effect.hpp"

#include "parser/settings.hpp"

#include "graphics/graphics.hpp"

namespace kelv {

// The context is fetched once, at construction, so an effect built while g_Graphics is null keeps
// a null _ctx even if graphics appear later.
BaseEffect::BaseEffect(const std::string& instanceName, const std::string& configName, uint32_t id)
    : _instanceName(instanceName),
      _id(id),
      _configName(configName),
      _ctx(g_Graphics != nullptr ? g_Graphics->GetGraphicsContext() : nullptr) {}

bool BaseEffect::OnConfigChanged(const std::vector<char>&) { return true; }
// True by default, since false would stop start-up for effects with nothing to create.
bool BaseEffect::Init() { return true; }
bool BaseEffect::Update(const UpdateState&) { return true; }
bool BaseEffect::FixedUpdate(const FixedUpdateState&) { return true; }
bool BaseEffect::Render() { return true; }
void BaseEffect::RenderUnseen() {}
bool BaseEffect::OnStart() { return true; }

void BaseEffect::ApplyCameraSettings(const FreeflyCameraSettings& settings) {
  const CameraSettings& camera = settings.camera;
  _freeflyCamera._pos = camera.pos;
  _freeflyCamera._dir = camera.dir;
  _freeflyCamera._right = camera.right;
  _freeflyCamera._up = camera.up;
  _freeflyCamera._fov = camera.fov;
  _freeflyCamera._nearPlane = camera.near_plane;
  _freeflyCamera._farPlane = camera.far_plane;
  // Angles and axes are copied independently; neither is derived from the other here, so a record
  // where they disagree passes through unchanged.
  _freeflyCamera._yaw = settings.yaw;
  _freeflyCamera._pitch = settings.pitch;
  _freeflyCamera._roll = settings.roll;
}

}  // namespace kelv
