#include "effects/registry.hpp"

#include "effects/credits.hpp"
#include "effects/intro.hpp"
#include "effects/landscape.hpp"
#include "effects/plexus.hpp"
#include "effects/split.hpp"
#include "effects/tunnel.hpp"
#include "engine/demo_engine.hpp"

namespace kelv {

void RegisterEffectFactories(DemoEngine& engine) {
  // The effects join here as they are written.
  Intro::Register(engine);
  Landscape::Register(engine);
  Credits::Register(engine);
  Plexus::Register(engine);
  Tunnel::Register(engine);
  Split::Register(engine);
}

}  // namespace kelv
