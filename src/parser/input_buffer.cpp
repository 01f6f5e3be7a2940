/*
 * Moves a cursor through borrowed bytes and turns failures into exceptions that can name file,
 * line and column. A ReadingFile becomes the thread's current one and links to the one it covers;
 * a ParseExpcetion given a position asks it for the place. The reads defined here check the bounds
 * before touching a byte, and SavedPosition keeps its marks in the buffer itself for stepping
 * back.
 */
#include "parser/input_buffer.hpp"

#include <cstdlib>

namespace kelv::parser {

namespace {
thread_local const ReadingFile* t_reading = nullptr;
}  // namespace

ReadingFile::ReadingFile(std::string name, std::string_view text)
    : _name(std::move(name)), _text(text), _outer(t_reading) {
  t_reading = this;
}

ReadingFile::ReadingFile(std::string_view part) : _outer(t_reading) {
  if (_outer) {
    _name = _outer->_name;
    _text = _outer->_text;
    const auto at = [](const char* p) { return reinterpret_cast<uintptr_t>(p); };
    // The offset is taken from the start of the whole file's text, so parts of parts still give
    // lines of the file. Addresses are compared as integers because C++ leaves the order of
    // pointers into unrelated buffers unspecified.
    const bool inside = !_text.empty() && at(part.data()) >= at(_text.data()) &&
                        at(part.data()) + part.size() <= at(_text.data()) + _text.size();
    if (inside) _partStart = at(part.data()) - at(_text.data());
    else _text = {};  // not a part of that text: name the file alone
  }
  t_reading = this;
}

// Uncovers the outer one, so these objects must be destroyed in reverse order of construction, as
// locals are.
ReadingFile::~ReadingFile() {
  t_reading = _outer;
}

const ReadingFile* ReadingFile::Current() {
  return t_reading;
}

std::string ReadingFile::Describe(uint64_t position) const {
  position += _partStart;
  if (_text.empty() || position > _text.size()) return _name;  // no text: the file alone
  // In "ab\ncd" offset 4, the "d", gives 2:2. Columns count bytes, not characters.
  uint64_t line = 1, column = 1;
  for (uint64_t i = 0; i < position; ++i) {
    if (_text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return _name + ":" + std::to_string(line) + ":" + std::to_string(column);
}

ParseExpcetion::ParseExpcetion(std::string message, uint64_t position) : _message(std::move(message)) {
  if (const ReadingFile* file = ReadingFile::Current()) _where = file->Describe(position);
}

bool InputBuffer::Get(char ch) {
  if (AtEnd()) throw ParseExpcetion("parser::InputBuffer::Get", _position);
  return _data[_position++] == static_cast<uint8_t>(ch);
}

void InputBuffer::Consume() {
  if (AtEnd()) throw ParseExpcetion("parser::InputBuffer::Consume", _position);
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
  if (!ok) throw ParseExpcetion("parser::InputBuffer::SkipUntil", _position);
  *ok = false;
}

char InputBuffer::SkipUntilOneOf(std::string_view set) {
  while (_position < _length) {
    const char c = static_cast<char>(_data[_position++]);
    if (set.find(c) != std::string_view::npos) return c;
  }
  throw ParseExpcetion("parser::InputBuffer::SkipUntilOneOf", _position);
}

// Testing start first keeps _length - start from wrapping. With 10 bytes, start 8 allows a count
// of 2 but not 3, and start 10 with count 0 gives an empty string.
std::string InputBuffer::SubStr(uint64_t start, uint64_t count, bool* ok) const {
  // Written so that a huge start or count cannot wrap around the comparison.
  if (start > _length || count > _length - start) {
    if (!ok) throw ParseExpcetion("parser::InputBuffer::SubStr", _position);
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

// Reads the newest mark without removing it, so only the innermost SavedPosition may restore, and
// it may do so repeatedly.
void SavedPosition::Restore() { _in._position = _in._savedPositions[_in._numSavedPositions - 1]; }

}  // namespace kelv::parser
