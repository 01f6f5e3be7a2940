#pragma once
// An effect configured by a settings text, as every effect of the production is: the engine hands
// the text of the effect's settings file to OnConfigChanged before Init, and it is read whole into
// the effect's own record type.

#include <string_view>
#include <vector>

#include "engine/base_effect.hpp"
#include "parser/settings_reader.hpp"

namespace kelv {

template <typename Settings>
class ConfiguredEffect : public BaseEffect {
 public:
  using BaseEffect::BaseEffect;

  bool OnConfigChanged(const std::vector<char>& buf) override {
    _settings = parser::ReadSettingsText<Settings>(std::string_view(buf.data(), buf.size()));
    return true;
  }

  Settings _settings;
};

}  // namespace kelv
