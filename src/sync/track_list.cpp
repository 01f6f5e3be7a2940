/*
 * Reads the track list line by line into names fit to be file names. Each line is trimmed, skipped
 * if blank or a comment, checked by TrackNameProblem and then against the names already accepted.
 * A bad line costs only its own track.
 */
#include "sync/track_list.hpp"

#include <algorithm>
#include <unordered_set>

#include "core/log.hpp"
#include "sync/protocol.hpp"

namespace kelv {

namespace {

constexpr std::string_view UTF8_BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The carriage return counts as space, so a list with Windows line ends gives the same names.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && IsSpace(line.front())) line.remove_prefix(1);
  while (!line.empty() && IsSpace(line.back())) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string TrackNameProblem(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.size() > MAX_TRACK_NAME) return "longer than " + std::to_string(MAX_TRACK_NAME) + " bytes";
  if (name.find("..") != std::string_view::npos) return "\"..\" in a name";
  for (const char c : name) {
    // The cast keeps bytes of 0x80 and up, as in UTF-8 letters, from being negative where char is
    // signed and so counted as control characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return "a control character in a name";
    if (std::string_view("/\\:;*?\"<>|").find(c) != std::string_view::npos) {
      return std::string("\"") + c + "\" in a name (it would not be a plain file name)";
    }
  }
  return {};
}

std::vector<std::string> ReadTrackList(std::string_view text, std::string_view listName) {
  // Some editors start a UTF-8 file with a byte-order mark; it is no part of the first name.
  if (text.starts_with(UTF8_BYTE_ORDER_MARK)) text.remove_prefix(UTF8_BYTE_ORDER_MARK.size());
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;  // views into text, which outlives them
  size_t lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    // With no newline left, find gives npos and min makes it the rest of the text, so a last line
    // without a line end still counts.
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view name = Trimmed(text.substr(0, end));
    text.remove_prefix(std::min(end + 1, text.size()));
    if (name.empty() || name.front() == '#') continue;
    std::string problem = TrackNameProblem(name);
    // Only a name that passed the check is put into the set, so a faulty name given twice reports
    // its own fault each time.
    if (problem.empty() && !seen.insert(name).second) problem = "listed twice";
    if (!problem.empty()) {
      LOG_WARN_NP << "sync: " << listName << ":" << lineNumber << ": track left out: " << problem;
      continue;
    }
    names.emplace_back(name);
  }
  return names;
}

}  // namespace kelv
