/*
 * Joins the ".bb" files of one folder into a single text and turns an offset in that text back
 * into a file name and line. Read fills the text and the list of parts in step, in sorted name
 * order. Place searches that list, so it answers only for the text of the last Read.
 */
#include "blackboard/blackboard_parts.hpp"

#include <algorithm>
#include <filesystem>

#include "platform/system/file_system.hpp"
#include "platform/system/utf8_path.hpp"

namespace kelv {

bool BlackboardParts::Read(const std::string& folder, std::string& error) {
  std::error_code code;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(platform::PathFromUtf8(folder), code)) {
    if (entry.path().extension() == ".bb")
      names.push_back(platform::Utf8FromPath(entry.path().filename()));
  }
  // A folder that cannot be opened gives an empty loop and ends here, with the earlier text and
  // parts kept.
  if (code) {
    error = folder + ": " + code.message();
    return false;
  }
  std::sort(names.begin(), names.end());  // byte order, as the build sorts them

  text.clear();
  parts.clear();
  for (const std::string& name : names) {
    std::vector<char> bytes;
    std::string problem;
    const platform::ReadOutcome read =
        platform::ReadRegularFile(folder + "/" + name, platform::MAX_SOURCE_FILE_BYTES, bytes, problem);
    if (read == platform::ReadOutcome::Missing) continue;  // deleted since the folder was listed
    if (read == platform::ReadOutcome::Refused) {
      error = name + ": " + problem;
      return false;
    }
    // Taken before the append, so the offset is the file's first byte: after a first file of 10
    // bytes and its newline, the second starts at 11.
    parts.push_back({name, text.size(), bytes.size()});
    text.append(bytes.begin(), bytes.end());
    text += '\n';
  }
  return true;
}

std::string BlackboardParts::Place(size_t offset) const {
  const Part* part = nullptr;
  for (const Part& p : parts) {
    // Offsets ascend, so the last match is the part holding the offset.
    if (p.offset <= offset) part = &p;
  }
  if (!part) return "blackboard";
  // An offset past the end would otherwise count beyond the text.
  const size_t end = std::min(offset, text.size());
  const size_t line = 1 + size_t(std::count(text.begin() + ptrdiff_t(part->offset), text.begin() + ptrdiff_t(end), '\n'));
  return part->name + ":" + std::to_string(line);
}

}  // namespace kelv
