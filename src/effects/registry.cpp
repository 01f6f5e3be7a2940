#include "effects/registry.hpp"

#include <cstdint>

#include "effects/credits.hpp"
#include "effects/intro.hpp"
#include "effects/landscape.hpp"
#include "effects/plexus.hpp"
#include "effects/split.hpp"
#include "effects/tunnel.hpp"
#include "engine/demo_engine.hpp"

namespace kelv {

namespace {

// The factory of an effect type: a new instance from the timeline's instance name, settings file
// and id, owned by the engine.
template <typename Effect>
void RegisterEffect(DemoEngine& engine) {
  engine.RegisterFactory(Effect::FACTORY_NAME,
                         [](const char* name, const char* configName, uint32_t id) -> BaseEffect* {
                           return new Effect(name, configName, id);
                         });
}

}  // namespace

void RegisterEffectFactories(DemoEngine& engine) {
  RegisterEffect<Intro>(engine);
  RegisterEffect<Landscape>(engine);
  RegisterEffect<Credits>(engine);
  RegisterEffect<Plexus>(engine);
  RegisterEffect<Tunnel>(engine);
  RegisterEffect<Split>(engine);
}

}  // namespace kelv
