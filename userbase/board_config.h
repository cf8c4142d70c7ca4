// The board's configuration file (PCBOARD.DAT): one field per line, CR LF line ends.
// Only the lines that say where the user files are and whether USERS is encrypted are
// read; their places are the board's own DOS paths (C:\PCB\MAIN\USERS).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taltu {

// Line numbers, counted from 1.
inline constexpr std::size_t kConfigIndexDirLine = 28;
inline constexpr std::size_t kConfigUsersLine = 29;
inline constexpr std::size_t kConfigInfLine = 180;
inline constexpr std::size_t kConfigEncryptedLine = 219;

// A configuration file of a real board is a few kilobytes; anything far larger is not one.
inline constexpr std::size_t kMaxConfigBytes = 1 << 20;

class BoardConfig {
 public:
  // Lines end at LF, a CR before it is dropped, and so is an end-of-file byte (1Ah) at
  // the very end, as DOS editors leave one.
  explicit BoardConfig(std::string_view text);

  std::size_t LineCount() const { return lines_.size(); }
  // Line n without the blanks at both ends; nullopt when the file has fewer lines.
  std::optional<std::string> Line(std::size_t n) const;

 private:
  std::vector<std::string> lines_;
};

// What a line of the configuration means for this program, or why it cannot be used.
struct ConfigValue {
  std::string value;
  std::string error;  // empty when value is usable
};
// A place (lines 28, 29, 180): missing or empty lines are errors.
ConfigValue ConfigPlace(const BoardConfig& config, std::size_t line);
// Line 219: "-1" encrypted, "0" not; anything else (or no such line) is an error.
struct ConfigFlag {
  bool set = false;
  std::string error;
};
ConfigFlag ConfigUsersEncrypted(const BoardConfig& config);

// What a place line is for, in messages: "the USERS file", "the index directory", ...
std::string_view ConfigLineSubject(std::size_t line);

}  // namespace taltu
