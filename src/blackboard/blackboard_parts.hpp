#pragma once
// The blackboard text as the build makes it from the parts in data/blackboard/: every "*.bb" file of
// the folder in name order, each followed by a line feed. Live tuning reads the parts itself and
// needs to say which part and line a parse failure fell in.

#include <cstddef>
#include <string>
#include <vector>

namespace kelv {

struct BlackboardParts {
  struct Part {
    std::string name;   // file name within the folder, "20_landscape.bb"
    size_t offset = 0;  // where its text starts in the joined text
    size_t size = 0;    // its own bytes, without the line feed that follows them
  };

  std::string text;  // the joined text
  std::vector<Part> parts;

  // Reads and joins the parts of the folder; false with the reason ("20_landscape.bb: is a named
  // pipe, not a regular file") when the folder or a part cannot be read. Every "*.bb" of the folder
  // is a part: one that is not a regular file, or is larger than a source file may be, is refused
  // rather than left out. A part that goes between listing and reading is left out.
  bool Read(const std::string& folder, std::string& error);

  // "20_landscape.bb:12" for a byte offset into the joined text.
  std::string Place(size_t offset) const;
};

}  // namespace kelv
