#pragma once
// Writing an edited value back into a blackboard source text: the declaration of that full name is
// found as the blackboard reads it (namespaces nest, "b.a.n" is n inside b inside a) and only the
// bytes of its value are replaced, so the rest of the file (spacing, order, other declarations of
// the same short name) stays byte for byte as its author left it.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "support/math.hpp"

namespace kelv {

struct DeclaredValue {
  std::string type;      // "float", "vec3", "expr", ...
  std::string fullName;  // as the blackboard names it
  size_t valueBegin = 0;  // the value's bytes in the text, without the spaces around it
  size_t valueEnd = 0;
};

// Every declaration of the text, in order; false (with the byte offset in `where`) where the text
// stops reading as declarations and namespaces.
bool ScanDeclarations(std::string_view text, std::vector<DeclaredValue>& out, size_t* where = nullptr);

// The value text a declaration of each type takes, in the shortest form that reads back the same.
std::string ValueText(float value);
std::string ValueText(vec2 value);
std::string ValueText(vec3 value);
std::string ValueText(vec4 value);

// Replaces the value of fullName (declared as `type`) with valueText. False with the reason when the
// text does not scan or does not declare it; the text is then unchanged.
bool ReplaceValue(std::string& text, std::string_view type, std::string_view fullName, std::string_view valueText,
                  std::string& error);

}  // namespace kelv
