/*
 * Scans a text of nested namespaces and declarations into full names and byte ranges, then uses
 * such a range to swap one value in place. ScanDeclarations moves a Cursor forward through the
 * text and keeps a stack of the open namespaces, which gives each declaration its full name.
 * ReplaceValue scans the whole text before it changes anything, so a syntax error stops the edit
 * even when it lies after the wanted declaration. The ValueText overloads turn numbers and vectors
 * into text; ReplaceValue inserts the text it is given as it stands.
 */
#include "overlay/value_text.hpp"

#include <charconv>

#include "parser/input_buffer.hpp"

namespace kelv {

namespace {

bool IsSpace(char c) { return parser::IsWhitespace(uint8_t(c)); }

// The same name the blackboard gives: enclosing namespaces innermost first.
std::string FullName(const std::vector<std::string>& namespaces, std::string_view name) {
  std::string full;
  for (auto it = namespaces.rbegin(); it != namespaces.rend(); ++it) full += *it + ".";
  return full + std::string(name);
}

struct Cursor {
  std::string_view text;
  size_t at = 0;

  bool AtEnd() const { return at >= text.size(); }
  void SkipSpaces() {
    while (!AtEnd() && IsSpace(text[at])) ++at;
  }
  std::string_view Identifier() {
    const size_t start = at;
    while (!AtEnd() && parser::IsIdentifierChar(uint8_t(text[at]))) ++at;
    return text.substr(start, at - start);
  }
  // A declared name: anything up to a space or "=" (curve names carry "-").
  std::string_view Name() {
    const size_t start = at;
    while (!AtEnd() && !IsSpace(text[at]) && text[at] != '=' && text[at] != ';') ++at;
    return text.substr(start, at - start);
  }
};

}  // namespace

bool ScanDeclarations(std::string_view text, std::vector<DeclaredValue>& out, size_t* where) {
  Cursor in{text};
  std::vector<std::string> namespaces;
  auto fail = [&](size_t at) {
    if (where) *where = at;
    return false;
  };
  for (;;) {
    in.SkipSpaces();
    // The end of the text is a valid stop only between statements and with every namespace closed;
    // a missing "}" is reported at the end of the text.
    if (in.AtEnd()) return namespaces.empty() ? true : fail(in.at);
    if (text[in.at] == '}') {
      if (namespaces.empty()) return fail(in.at);
      namespaces.pop_back();
      ++in.at;
      continue;
    }
    const size_t statement = in.at;
    const std::string_view keyword = in.Identifier();
    if (keyword.empty()) return fail(statement);
    in.SkipSpaces();
    if (keyword == "namespace") {
      const std::string_view name = in.Identifier();
      in.SkipSpaces();
      if (in.AtEnd() || text[in.at] != '{') return fail(in.at);
      ++in.at;
      namespaces.emplace_back(name);
      continue;
    }
    DeclaredValue declared;
    declared.type = keyword;
    declared.fullName = FullName(namespaces, in.Name());
    in.SkipSpaces();
    if (in.AtEnd() || text[in.at] != '=') return fail(in.at);
    ++in.at;
    in.SkipSpaces();
    declared.valueBegin = in.at;
    // Quoted text is skipped as a whole, so a ";" inside it does not end the declaration. The
    // range includes both quotes, so a replacement has to bring its own.
    if (!in.AtEnd() && (text[in.at] == '\'' || text[in.at] == '"')) {  // an expression's quoted text
      const size_t close = text.find(text[in.at], in.at + 1);
      if (close == std::string_view::npos) return fail(in.at);
      in.at = close + 1;
    } else {
      while (!in.AtEnd() && text[in.at] != ';') ++in.at;
    }
    // An unquoted value runs up to the ";", so spaces before it are trimmed off: in "= 4.0 ;" the
    // range covers just "4.0" and a replacement keeps the space.
    size_t end = in.at;
    while (end > declared.valueBegin && IsSpace(text[end - 1])) --end;
    declared.valueEnd = end;
    in.SkipSpaces();
    if (in.AtEnd() || text[in.at] != ';') return fail(in.at);
    ++in.at;
    // Added only once its ";" is found, so after a failure `out` still holds the declarations
    // completed before it.
    out.push_back(std::move(declared));
  }
}

std::string ValueText(float value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
  std::string text(buffer, result.ptr);
  // Keep it reading as a float to a person, as the sources write them ("40.0", not "40").
  if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
  return text;
}

namespace {

template <size_t N>
std::string VectorText(const float (&components)[N]) {
  std::string text = "{";
  for (size_t i = 0; i < N; ++i) text += (i ? ", " : "") + ValueText(components[i]);
  return text + "}";
}

}  // namespace

std::string ValueText(vec2 v) { return VectorText<2>({v.x, v.y}); }
std::string ValueText(vec3 v) { return VectorText<3>({v.x, v.y, v.z}); }
std::string ValueText(vec4 v) { return VectorText<4>({v.x, v.y, v.z, v.w}); }

bool ReplaceValue(std::string& text, std::string_view type, std::string_view fullName, std::string_view valueText,
                  std::string& error) {
  std::vector<DeclaredValue> declared;
  size_t where = 0;
  if (!ScanDeclarations(text, declared, &where)) {
    error = "the text does not read as blackboard declarations at byte " + std::to_string(where);
    return false;
  }
  // The last declaration wins when a name is declared twice, as it does when the blackboard loads.
  for (auto it = declared.rbegin(); it != declared.rend(); ++it) {
    if (it->fullName != fullName) continue;
    // Only the last declaration of the name is checked; a type mismatch there ends the search even
    // if an earlier one has the wanted type.
    if (it->type != type) {
      error = std::string(fullName) + " is declared as " + it->type + ", not " + std::string(type);
      return false;
    }
    // The offsets come from the scan of this same text, unchanged since. A replacement of another
    // length shifts everything after it, so a further edit needs a new scan.
    text.replace(it->valueBegin, it->valueEnd - it->valueBegin, valueText);
    return true;
  }
  error = "no declaration of " + std::string(fullName);
  return false;
}

}  // namespace kelv
