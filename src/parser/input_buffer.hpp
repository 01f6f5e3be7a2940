#pragma once
// The settings text reader: a cursor over bytes it does not own, and the exception every reader
// throws. All text formats of the program (settings records, blackboard files, number literals of
// the expression evaluator) are read through this cursor and the value parsers in
// parser/value_parsers.hpp. There is no tokenising pass: readers work in place on the loaded bytes.
//
//   parser::InputBuffer in(text.data(), text.size());
//   in.SkipWhitespace();
//   if (in.Get('{')) ...

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <utility>

namespace kelv::parser {

// Thrown on any malformed text. The message names the routine that met the failure, e.g.
// "parser::InputBuffer::Get" or "parser::ParseInt". When a ReadingFile names the text being read,
// the exception also knows the file and the line and column of the failure, for the user.
class ParseExpcetion : public std::exception {
 public:
  explicit ParseExpcetion(std::string message) : _message(std::move(message)) {}
  ParseExpcetion(std::string message, uint64_t position);
  const char* what() const noexcept override { return _message.c_str(); }

  // "config/intro.gb:12:5", "config/intro.gb" when the place is unknown, or "" outside any file.
  const std::string& Where() const { return _where; }

 private:
  std::string _message;
  std::string _where;
};

// Names the text being read on this thread while it lives, so that a ParseExpcetion can say where
// it happened. Opened by whoever reads a settings file: ReadingFile reading("app.gb", text);
class ReadingFile {
 public:
  ReadingFile(std::string name, std::string_view text);
  // A part of the text the current ReadingFile names, parsed in a buffer of its own (a block read
  // on its own): positions in the part are described as lines of the whole file.
  explicit ReadingFile(std::string_view part);
  ~ReadingFile();
  ReadingFile(const ReadingFile&) = delete;
  ReadingFile& operator=(const ReadingFile&) = delete;

  // "name:line:column" of a byte offset into the text (1-based line and column); just the name
  // when no text was given (a reader that parses pieces of its file in buffers of their own).
  std::string Describe(uint64_t position) const;
  static const ReadingFile* Current();

 private:
  std::string _name;
  std::string_view _text;
  uint64_t _partStart = 0;  // where the buffer being read begins in _text
  const ReadingFile* _outer;
};

// Whitespace is exactly space, tab, line feed and carriage return (no vertical tab, no form feed).
constexpr bool IsWhitespace(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
constexpr bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }
// ASCII letters, digits and "_"; bytes above 0x7F never count.
constexpr bool IsIdentifierChar(uint8_t c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

class InputBuffer {
 public:
  InputBuffer(const void* data, uint64_t length) : _data(static_cast<const uint8_t*>(data)), _length(length) {}
  explicit InputBuffer(std::string_view text) : InputBuffer(text.data(), text.size()) {}

  uint64_t Position() const { return _position; }
  uint64_t Length() const { return _length; }
  bool AtEnd() const { return _position == _length; }
  // The byte at the cursor; only valid when not AtEnd().
  uint8_t Peek() const { return _data[_position]; }

  // Consumes one byte and tells whether it equals ch. Throws at the end of the text.
  bool Get(char ch);
  // Advances by one byte. Throws at the end of the text.
  void Consume();
  void SkipWhitespace();
  // Advances while the test holds, leaving the first byte that fails it unread.
  template <typename ByteTest>
  void SkipWhile(ByteTest test) {
    while (_position < _length && test(_data[_position])) ++_position;
  }
  // Consumes up to and including the first byte equal to ch. Reaching the end first throws, or
  // with ok given sets it false and leaves the cursor at the end.
  void SkipUntil(char ch, bool* ok = nullptr);
  // Consumes up to and including the first byte that is in set and returns it; throws at the end.
  char SkipUntilOneOf(std::string_view set);
  // The count bytes from start, without moving the cursor. A range past the end throws, or with ok
  // given sets it false and returns the empty string.
  std::string SubStr(uint64_t start, uint64_t count, bool* ok = nullptr) const;

 private:
  friend class SavedPosition;

  // Value parsers mark where a value began so that a failed parse can step back to it (ParseFloat
  // with ok does). Marks nest no deeper than the value parsers call each other.
  static constexpr uint32_t MAX_SAVED_POSITIONS = 8;

  const uint8_t* _data;
  uint64_t _position = 0;
  uint64_t _length;
  uint64_t _savedPositions[MAX_SAVED_POSITIONS] = {};
  uint32_t _numSavedPositions = 0;
};

// Marks the cursor position for the lifetime of one value parse; Restore() steps back to it.
class SavedPosition {
 public:
  explicit SavedPosition(InputBuffer& in);
  ~SavedPosition();
  SavedPosition(const SavedPosition&) = delete;
  SavedPosition& operator=(const SavedPosition&) = delete;
  void Restore();

 private:
  InputBuffer& _in;
};

}  // namespace kelv::parser
