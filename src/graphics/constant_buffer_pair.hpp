#pragma once
// Two constant blocks that one pass makes and fills together, such as a sprite pass's pixel block
// and its geometry block. Which stage and slot each is bound to stays with the pass that sets it.

#include "graphics/gpu_objects.hpp"

namespace kelv {

template <typename First, typename Second>
struct ConstantBufferPair {
  ConstantBuffer<First> first;
  ConstantBuffer<Second> second;

  // Makes both; stops at the first that fails.
  bool Create() { return first.Create() && second.Create(); }
};

}  // namespace kelv
