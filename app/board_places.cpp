/*
 * Gathers the places that options or the board's configuration give for the user files, and checks
 * them before they replace derived paths. PlacesFromOptions comes first and does not look for the
 * places on disk; CheckPlacedUsers and ApplyPlaces do that later, once the USERS path is being
 * settled. A failed check ends the program through Refuse, so a caller that gets control back
 * needs no error handling. Each place carries its origin along for these messages.
 */
#include "app/board_places.h"

#include <string_view>

#include "app/board_location.h"
#include "app/drive_map.h"
#include "app/exit_codes.h"
#include "platform/files.h"
#include "platform/path_report.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "userbase/board.h"
#include "userbase/board_config.h"

namespace taltu {

namespace {

[[noreturn]] void Refuse(const std::string& message, int code = kExitPlaceRefused) {
  RefuseToRun(code, message);
}

// The paths of the user files are BoundedString(79): what does not fit is refused, not cut.
void RequireFits(const BoardPlace& place, std::size_t length, std::string_view what,
                 std::string_view counted = "its path has") {
  if (length > kMaxPathLength) {
    Refuse(std::string(what) + " " + place.path + " (" + place.from + ") does not fit: " +
           std::string(counted) + " " + std::to_string(length) + " characters, at most " +
           std::to_string(kMaxPathLength) + " fit");
  }
}

// Reads the configuration once, when built, and answers from that copy. It keeps references to the
// file name and the drive map, so both must outlive it.
class ConfigReader {
 public:
  ConfigReader(const std::string& file, const DriveMap& drives)
      : file_(file), drives_(drives), config_(Read(file)) {}

  bool Encrypted() const {
    const ConfigFlag flag = ConfigUsersEncrypted(config_);
    // A flag that cannot be read ends the program; it is not taken as "not encrypted".
    if (!flag.error.empty()) Refuse(LineText(kConfigEncryptedLine) + ": " + flag.error);
    return flag.set;
  }

  BoardPlace Place(std::size_t line) const {
    const ConfigValue value = ConfigPlace(config_, line);
    if (!value.error.empty()) Refuse(LineText(line) + ": " + value.error);
    // The configuration holds a DOS path. The mapped path is the one to open, while the DOS text
    // is kept in the origin, so a message shows what the operator finds in the file.
    const DriveMap::Mapped mapped = drives_.Map(value.value);
    if (!mapped.error.empty()) Refuse(LineText(line, value.value) + ": " + mapped.error);
    return {mapped.path, "line " + std::to_string(line) + " of " + file_ + ", " + value.value};
  }

 private:
  static BoardConfig Read(const std::string& file) {
    std::string text;
    std::string why;
    if (!ReadSmallFile(file, kMaxConfigBytes, text, why)) {
      Refuse("cannot read the board configuration " + file + ": " + why);
    }
    return BoardConfig(text);
  }

  std::string LineText(std::size_t line, std::string_view value = {}) const {
    std::string text = "line " + std::to_string(line) + " of " + file_ + " (" +
                       std::string(ConfigLineSubject(line));
    if (!value.empty()) text += ", " + std::string(value);
    return text + ")";
  }

  const std::string& file_;
  const DriveMap& drives_;
  BoardConfig config_;
};

}  // namespace

BoardPlaces PlacesFromOptions(const CommandLine& options, bool pathGiven) {
  BoardPlaces places;
  if (options.configFile) {
    const DriveMap drives(options.drives);
    const ConfigReader config(*options.configFile, drives);
    // Tested before any place is read, so an encrypted board gets its own exit code even if its
    // other lines are unusable.
    if (config.Encrypted()) {
      Refuse(std::string(kEncryptedUsersText) + " (line 219 of " + *options.configFile + ")",
             kExitEncryptedUsers);
    }
    // A line is read only when nothing on the command line replaces it; a bad line that is
    // overridden therefore refuses nothing.
    if (!pathGiven) places.users = config.Place(kConfigUsersLine);
    if (!options.infFile) places.inf = config.Place(kConfigInfLine);
    if (!options.indexDir) places.indexDir = config.Place(kConfigIndexDirLine);
  }
  if (options.infFile) places.inf = BoardPlace{*options.infFile, "--inf"};
  if (options.indexDir) places.indexDir = BoardPlace{*options.indexDir, "--index"};
  // USERS is measured here because its path is copied into a bounded text before ApplyPlaces runs,
  // which measures the other two.
  if (places.users) RequireFits(*places.users, places.users->path.size(), "the USERS file");
  return places;
}

void CheckPlacedUsers(const BoardPlaces& places) {
  if (!places.users) return;
  // A directory passes, since ResolveUserFiles completes it to the USERS file inside.
  if (InspectPath(places.users->path).error != 0) {
    Refuse("the USERS file " + places.users->path + " (" + places.users->from + ") was not found");
  }
}

void ApplyPlaces(const BoardPlaces& places, BoardPaths& paths) {
  // A place not given leaves the derived path standing.
  if (places.inf) {
    const BoardPlace& inf = *places.inf;
    RequireFits(inf, inf.path.size(), "the USERS.INF file");
    const PathState entry = InspectPath(inf.path);
    if (entry.error != 0) Refuse("the USERS.INF file " + inf.path + " (" + inf.from + ") was not found");
    if (entry.directory) {
      Refuse("the USERS.INF file " + inf.path + " (" + inf.from + ") is a directory");
    }
    paths.inf = inf.path;
  }
  if (places.indexDir) {
    const BoardPlace& index = *places.indexDir;
    std::string prefix = index.path;
    if (!prefix.empty() && prefix.back() != '/' && prefix.back() != '\\') prefix += '/';
    prefix += "PCBNDX.";
    // The 1 is the letter that ends an index file's name. A directory of 70 characters without a
    // final separator needs 70 + 1 + 7 + 1 = 79 and fits; one of 71 is refused.
    RequireFits(index, prefix.size() + 1, "the index directory", "the names of its index files have");
    const PathState entry = InspectPath(index.path);
    if (entry.error != 0 || !entry.directory) {
      Refuse("the index directory " + index.path + " (" + index.from + ") is not a directory");
    }
    paths.indexPrefix = prefix;
  }
}

}  // namespace taltu
