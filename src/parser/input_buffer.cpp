#include "parser/input_buffer.hpp"

#include <cstdlib>

namespace kelv::parser {

bool InputBuffer::Get(char ch) {
  if (AtEnd()) throw ParseExpcetion("parser::InputBuffer::Get");
  return _data[_position++] == static_cast<uint8_t>(ch);
}

void InputBuffer::Consume() {
  if (AtEnd()) throw ParseExpcetion("parser::InputBuffer::Consume");
  ++_position;
}

void InputBuffer::SkipWhitespace() { SkipWhile(IsWhitespace); }

void InputBuffer::SkipUntil(char ch, bool* ok) {
  while (_position < _length) {
    if (_data[_position++] == static_cast<uint8_t>(ch)) {
      if (ok) *ok = true;
      return;
    }
  }
  if (!ok) throw ParseExpcetion("parser::InputBuffer::SkipUntil");
  *ok = false;
}

char InputBuffer::SkipUntilOneOf(std::string_view set) {
  while (_position < _length) {
    const char c = static_cast<char>(_data[_position++]);
    if (set.find(c) != std::string_view::npos) return c;
  }
  throw ParseExpcetion("parser::InputBuffer::SkipUntilOneOf");
}

std::string InputBuffer::SubStr(uint64_t start, uint64_t count, bool* ok) const {
  // Written so that a huge start or count cannot wrap around the comparison.
  if (start > _length || count > _length - start) {
    if (!ok) throw ParseExpcetion("parser::InputBuffer::SubStr");
    *ok = false;
    return {};
  }
  if (ok) *ok = true;
  return std::string(reinterpret_cast<const char*>(_data + start), count);
}

SavedPosition::SavedPosition(InputBuffer& in) : _in(in) {
  // Marks nest only as deep as value parsers call each other; running out is a programming error.
  if (_in._numSavedPositions == InputBuffer::MAX_SAVED_POSITIONS) std::abort();
  _in._savedPositions[_in._numSavedPositions++] = _in._position;
}

SavedPosition::~SavedPosition() { --_in._numSavedPositions; }

void SavedPosition::Restore() { _in._position = _in._savedPositions[_in._numSavedPositions - 1]; }

}  // namespace kelv::parser
