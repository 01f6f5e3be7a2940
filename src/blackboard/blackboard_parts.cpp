/*
 * Joins the part files into one text while recording where each begins, then uses those starts to
 * turn a byte offset back into a part name and line.
 */
#include "blackboard/blackboard_parts.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/system/utf8_path.hpp"

namespace kelv {

bool BlackboardParts::Read(const std::string& folder, std::string& error) {
  std::error_code code;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PathFromUtf8(folder), code)) {
    if (entry.is_regular_file() && entry.path().extension() == ".bb")
      names.push_back(platform::Utf8FromPath(entry.path().filename()));
  }
  if (code) {
    error = folder + ": " + code.message();
    return false;
  }
  std::sort(names.begin(), names.end());  // byte order, as the build sorts them

  // Cleared only after the folder was listed, so a folder error keeps the previous text; an
  // unreadable part leaves just those before it.
  text.clear();
  parts.clear();
  for (const std::string& name : names) {
    std::ifstream file(platform::PathFromUtf8(folder + "/" + name), std::ios::binary);
    if (!file) {
      error = name + ": cannot be read";
      return false;
    }
    parts.push_back({name, text.size()});
    text.append(std::istreambuf_iterator<char>(file), {});
    text += '\n';
  }
  return true;
}

std::string BlackboardParts::Place(size_t offset) const {
  const Part* part = nullptr;
  for (const Part& p : parts) {
    // Starts ascend, so the last match wins: with parts at 0 and 40, offset 39 falls in the first,
    // 40 in the second.
    if (p.offset <= offset) part = &p;
  }
  if (!part) return "blackboard";
  const size_t end = std::min(offset, text.size());
  const size_t line = 1 + size_t(std::count(text.begin() + ptrdiff_t(part->offset), text.begin() + ptrdiff_t(end), '\n'));
  return part->name + ":" + std::to_string(line);
}

}  // namespace kelv
