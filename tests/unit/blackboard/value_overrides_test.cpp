// The blackboard's reads with a table of overrides: what a sync track sets stands in for the
// blackboard's own value, by name or by vector component, and only while it is set.
#include <gtest/gtest.h>

#include "blackboard/blackboard.hpp"
#include "blackboard/value_overrides.hpp"

namespace kelv {
namespace {

class OverriddenReads : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(_blackboard.LoadFromMemory(
        "namespace a { float f = 1; float x = 9; int n = 4; vec2 v2 = {1, 2}; vec3 v3 = {1, 2, 3};"
        " vec4 v4 = {1, 2, 3, 4}; }",
        nullptr));
    _blackboard.SetOverrides(&_values);
  }
  Blackboard _blackboard;
  ValueOverrides _values;
};

TEST_F(OverriddenReads, AFloatByItsName) {
  _values.Set("a.f", 5.5f);
  EXPECT_EQ(_blackboard.GetFloat("a.f", 0), 5.5f);
  EXPECT_EQ(_blackboard.GetFloat("a.f", 30), 5.5f);  // whatever the time asked for
  _values.Set("a.f", 6.5f);
  EXPECT_EQ(_blackboard.GetFloat("a.f", 0), 6.5f);
  _values.Remove("a.f");
  EXPECT_EQ(_blackboard.GetFloat("a.f", 0), 1.0f);
  EXPECT_TRUE(_values.Empty());
}

TEST_F(OverriddenReads, VectorComponentsByNameDotComponent) {
  _values.Set("a.v2.y", -2.0f);
  _values.Set("a.v3.x", -1.0f);
  _values.Set("a.v3.z", -3.0f);
  _values.Set("a.v4.w", -4.0f);
  EXPECT_EQ(_blackboard.GetVec2("a.v2").x, 1.0f);
  EXPECT_EQ(_blackboard.GetVec2("a.v2").y, -2.0f);
  const vec3 v3 = _blackboard.GetVec3("a.v3");
  EXPECT_EQ(v3.x, -1.0f);
  EXPECT_EQ(v3.y, 2.0f);
  EXPECT_EQ(v3.z, -3.0f);
  const vec4 v4 = _blackboard.GetVec4("a.v4");
  EXPECT_EQ(v4.z, 3.0f);
  EXPECT_EQ(v4.w, -4.0f);
  _values.Remove("a.v3.x");
  EXPECT_EQ(_blackboard.GetVec3("a.v3").x, 1.0f);
  EXPECT_EQ(_blackboard.GetVec3("a.v3").z, -3.0f);
}

TEST_F(OverriddenReads, ANameEndingInAComponentIsAFloatOfItsOwnToo) {
  // "a.x" is the float declared so, and the x of a vector named "a" (none is declared here).
  _values.Set("a.x", 7.0f);
  EXPECT_EQ(_blackboard.GetFloat("a.x", 0), 7.0f);
  // A vector's component does not become a float of another name, nor an integer.
  _values.Set("a.v3.y", 8.0f);
  EXPECT_EQ(_blackboard.GetFloat("a.v3", 0), 0.0f);
  _values.Set("a.n", 8.0f);
  EXPECT_EQ(_blackboard.GetInt("a.n"), 4);
}

TEST_F(OverriddenReads, ALiveReloadKeepsTheOverrides) {
  _values.Set("a.f", 5.5f);
  ASSERT_TRUE(_blackboard.Reload("namespace a { float f = 2; }", nullptr, nullptr));
  EXPECT_EQ(_blackboard.GetFloat("a.f", 0), 5.5f);
  _values.Clear();
  EXPECT_EQ(_blackboard.GetFloat("a.f", 0), 2.0f);
}

}  // namespace
}  // namespace kelv
