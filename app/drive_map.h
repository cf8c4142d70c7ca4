// Which Linux directory each DOS drive letter of the board stands for (--drive C=DIR),
// and the Linux path of a DOS path under that map.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taltu {

class DriveMap {
 public:
  // Letters upper-cased; a letter given again takes the later directory.
  explicit DriveMap(const std::vector<std::pair<char, std::string>>& drives);

  struct Mapped {
    std::string path;   // the Linux path; empty on error
    std::string error;  // empty on success
  };
  // "C:\PCB\MAIN\USERS" with C=/srv/bbs gives "/srv/bbs/PCB/MAIN/USERS". A path without a
  // drive letter, or on a drive without a mapping, is refused with the reason.
  Mapped Map(std::string_view dosPath) const;

 private:
  std::array<std::optional<std::string>, 26> directories_;
};

}  // namespace taltu
