#include "effects/registry.hpp"

#include "engine/demo_engine.hpp"

namespace kelv {

void RegisterEffectFactories(DemoEngine&) {
  // The effects join here as they are written.
}

}  // namespace kelv
