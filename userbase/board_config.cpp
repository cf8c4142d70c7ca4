/*
 * Splits the configuration text into owned lines once, then looks fields up by number. ConfigPlace
 * and ConfigUsersEncrypted both read through Line, so they judge text already trimmed, and they
 * hand a failure back as words in error for the caller to show.
 */
#include "userbase/board_config.h"

namespace taltu {

namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

std::string Missing(const BoardConfig& config, std::size_t line) {
  return "the file has " + std::to_string(config.LineCount()) + " lines, no line " +
         std::to_string(line);
}

}  // namespace

BoardConfig::BoardConfig(std::string_view text) {
  // Dropped before the split: after a final LF it would otherwise count as one more line.
  if (!text.empty() && text.back() == '\x1A') text.remove_suffix(1);
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines_.emplace_back(line);
    // With no LF left, substr has taken the whole rest. Text ending in LF leaves nothing over, so
    // "a\r\nb\r\n" gives two lines, not three.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
}

std::optional<std::string> BoardConfig::Line(std::size_t n) const {
  // Zero is refused first, as n - 1 would wrap round.
  if (n < 1 || n > lines_.size()) return std::nullopt;
  return std::string(TrimBlanks(lines_[n - 1]));
}

ConfigValue ConfigPlace(const BoardConfig& config, std::size_t line) {
  const auto text = config.Line(line);
  if (!text) return {"", Missing(config, line)};
  // A line of blanks only lands here too.
  if (text->empty()) return {"", "the line is empty"};
  return {*text, ""};
}

ConfigFlag ConfigUsersEncrypted(const BoardConfig& config) {
  const auto text = config.Line(kConfigEncryptedLine);
  if (!text) return {false, Missing(config, kConfigEncryptedLine)};
  // Compared as text, so "-01" is an error.
  if (*text == "-1") return {true, ""};
  if (*text == "0") return {false, ""};
  return {false, "'" + *text + "' is neither -1 (encrypted) nor 0"};
}

std::string_view ConfigLineSubject(std::size_t line) {
  switch (line) {
    case kConfigIndexDirLine:
      return "the index directory";
    case kConfigUsersLine:
      return "the USERS file";
    case kConfigInfLine:
      return "the USERS.INF file";
    case kConfigEncryptedLine:
      return "whether USERS is encrypted";
    default:
      return "a field";
  }
}

}  // namespace taltu
