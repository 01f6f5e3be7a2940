#pragma once
// The production's effects, registered with the engine by factory name. Each effect names itself
// once, in its FACTORY_NAME, which is also what its FactoryName() answers.

namespace kelv {

class DemoEngine;

// Registers intro, landscape, credits, plexus, tunnel and split, in that order.
void RegisterEffectFactories(DemoEngine& engine);

}  // namespace kelv
