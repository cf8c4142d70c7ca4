#include "app/save_settings.h"

#include "app/board_location.h"
#include "platform/absolute_path.h"
#include "platform/files.h"
#include "platform/host_paths.h"
#include "userbase/board.h"

namespace taltu {

SaveSettings SaveSettingsFor(const CommandLine& options) {
  SaveSettings settings;
  settings.readOnly = options.readOnly;
  settings.usersPath = AbsoluteHostPath(UsersPath.View());
  settings.infPath = AbsoluteHostPath(InfPath.View());
  if (!options.readOnly && !options.noJournal) settings.journal = JournalPlaceFor(options);
  return settings;
}

JournalPlace JournalPlaceFor(const CommandLine& options) {
  JournalPlace place;
  place.named = options.journalFile.has_value();
  place.path = options.journalFile ? *options.journalFile
                                   : AbsoluteHostPath(DirPart(InfPath.View()).Str() + "TALTUCHK.LOG");
  place.boardFiles.push_back({"USERS", ResolveHostPath(UsersPath.View()), &UsersFile});
  place.boardFiles.push_back({"USERS.INF", ResolveHostPath(InfPath.View()), &InfFile});
  if (options.configFile) place.boardFiles.push_back({"configuration file", *options.configFile, nullptr});
  const std::string indexDir = DirPart(IndexPrefix.View()).Str();
  place.indexDir = ResolveHostPath(indexDir.empty() ? "." : indexDir);
  return place;
}

}  // namespace taltu
