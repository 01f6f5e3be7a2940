#pragma once
// The production's effects, registered with the engine by factory name.

namespace kelv {

class DemoEngine;

// Registers intro, landscape, credits, plexus, tunnel and split, in that order.
void RegisterEffectFactories(DemoEngine& engine);

}  // namespace kelv
