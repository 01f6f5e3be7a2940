#include "engine/base_effect.hpp"

#include "graphics/graphics.hpp"

namespace kelv {

BaseEffect::BaseEffect(const std::string& instanceName, const std::string& configName, uint32_t id)
    : _instanceName(instanceName),
      _id(id),
      _configName(configName),
      _ctx(g_Graphics != nullptr ? g_Graphics->GetGraphicsContext() : nullptr) {}

bool BaseEffect::OnConfigChanged(const std::vector<char>&) { return true; }
bool BaseEffect::Init() { return true; }
bool BaseEffect::Update(const UpdateState&) { return true; }
bool BaseEffect::FixedUpdate(const FixedUpdateState&) { return true; }
bool BaseEffect::Render() { return true; }
bool BaseEffect::OnStart() { return true; }

}  // namespace kelv
