#pragma once
// Values that stand in for the blackboard's own while they are set: a float read of a name gives
// the value set under that name, and a vector read of a name takes each component set under
// "name.x", "name.y", "name.z" or "name.w", keeping the others. The sync tracks fill it, so a value
// keyframed in an editor reaches the effects through the reads they already make.
//
//   ValueOverrides values;
//   g_Blackboard->SetOverrides(&values);
//   ... between two frames:
//   values.Set("tunnel.speed", 3.5f);       // GetFloat("tunnel.speed", t) now gives 3.5
//   values.Set("landscape.sunDir.y", 0.2f); // GetVec3("landscape.sunDir") gets y = 0.2
//   values.Remove("tunnel.speed");          // the blackboard's own value again
//
// Effects read from several threads during a frame, so the table changes only between frames, on
// the main thread. A name set once keeps its entry (a later Set only stores the value), so the
// frame-by-frame refresh allocates nothing.

#include <cstdint>
#include <string>
#include <string_view>

#include "blackboard/evaluator.hpp"

namespace kelv {

class ValueOverrides {
 public:
  void Set(std::string_view name, float value);
  void Remove(std::string_view name);
  void Clear();
  // True while nothing is set: the blackboard's reads then skip the table altogether.
  bool Empty() const { return _setCount == 0; }

  // The value set under exactly this name, or null.
  const float* Find(std::string_view name) const;
  // Replaces the components of a vector read of `name` that are set, the first `count` of them.
  void ApplyComponents(std::string_view name, float* components, int count) const;

 private:
  struct Entry {
    float value = 0;
    bool set = false;
  };
  // The components of one vector name, x to w.
  struct Components {
    Entry entries[4];
  };

  Entry* Slot(std::string_view name, bool make);

  NameMap<Entry> _byName;             // a float read, by the whole name
  NameMap<Components> _byVectorName;  // a component read, by the name without ".x" and the like
  int32_t _setCount = 0;              // names set now
};

}  // namespace kelv
