#include "blackboard/value_overrides.hpp"

namespace kelv {

namespace {

// The component a name ending in ".x", ".y", ".z" or ".w" stands for, or -1.
int ComponentOf(std::string_view name) {
  if (name.size() < 3 || name[name.size() - 2] != '.') return -1;
  switch (name.back()) {
    case 'x': return 0;
    case 'y': return 1;
    case 'z': return 2;
    case 'w': return 3;
    default: return -1;
  }
}

}  // namespace

// A name set once keeps its entries, so the per-frame refresh never inserts. A name such as
// "a.x" is both a float of its own and the x of the vector "a"; both entries follow it.
ValueOverrides::Entry* ValueOverrides::Slot(std::string_view name, bool make) {
  auto it = _byName.find(name);
  if (it == _byName.end()) {
    if (!make) return nullptr;
    it = _byName.emplace(std::string(name), Entry{}).first;
  }
  return &it->second;
}

void ValueOverrides::Set(std::string_view name, float value) {
  Entry* entry = Slot(name, true);
  if (!entry->set) ++_setCount;
  *entry = {value, true};
  if (const int component = ComponentOf(name); component >= 0) {
    const std::string_view vector = name.substr(0, name.size() - 2);
    auto it = _byVectorName.find(vector);
    if (it == _byVectorName.end()) it = _byVectorName.emplace(std::string(vector), Components{}).first;
    it->second.entries[component] = {value, true};
  }
}

void ValueOverrides::Remove(std::string_view name) {
  Entry* entry = Slot(name, false);
  if (!entry || !entry->set) return;
  entry->set = false;
  --_setCount;
  if (const int component = ComponentOf(name); component >= 0) {
    const auto it = _byVectorName.find(name.substr(0, name.size() - 2));
    if (it != _byVectorName.end()) it->second.entries[component].set = false;
  }
}

void ValueOverrides::Clear() {
  _byName.clear();
  _byVectorName.clear();
  _setCount = 0;
}

const float* ValueOverrides::Find(std::string_view name) const {
  const auto it = _byName.find(name);
  return it != _byName.end() && it->second.set ? &it->second.value : nullptr;
}

void ValueOverrides::ApplyComponents(std::string_view name, float* components, int count) const {
  const auto it = _byVectorName.find(name);
  if (it == _byVectorName.end()) return;
  for (int i = 0; i < count && i < 4; ++i) {
    if (it->second.entries[i].set) components[i] = it->second.entries[i].value;
  }
}

}  // namespace kelv
