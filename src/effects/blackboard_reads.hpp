#pragma once
// The effects' reads of blackboard values. Tools and tests make effects without a blackboard, so
// every read gives zero (or the zero vector) when there is none instead of touching a null one.

#include <cstdint>
#include <string_view>

#include "blackboard/blackboard.hpp"
#include "support/math.hpp"

namespace kelv {

// The value at time t; constants ignore t.
inline float BlackboardFloat(std::string_view name, float t = 0.0f) {
  return g_Blackboard != nullptr ? g_Blackboard->GetFloat(name, t) : 0.0f;
}
inline int32_t BlackboardInt(std::string_view name) {
  return g_Blackboard != nullptr ? g_Blackboard->GetInt(name) : 0;
}
inline vec3 BlackboardVec3(std::string_view name) {
  return g_Blackboard != nullptr ? g_Blackboard->GetVec3(name) : vec3{0, 0, 0};
}
inline vec4 BlackboardVec4(std::string_view name) {
  return g_Blackboard != nullptr ? g_Blackboard->GetVec4(name) : vec4{0, 0, 0, 0};
}
// The named expression evaluated with its variable t.
inline float BlackboardExpr(std::string_view name, float t) {
  return g_Blackboard != nullptr ? g_Blackboard->GetExpr(name, t) : 0.0f;
}

}  // namespace kelv
