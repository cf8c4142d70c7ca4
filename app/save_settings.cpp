#include "app/save_settings.h"

#include "app/entry.h"
#include "platform/absolute_path.h"
#include "platform/files.h"

namespace taltu {

SaveSettings SaveSettingsFor(const CommandLine& options) {
  SaveSettings settings;
  settings.readOnly = options.readOnly;
  settings.usersPath = AbsoluteHostPath(UsersPath.View());
  settings.infPath = AbsoluteHostPath(InfPath.View());
  if (!options.readOnly && !options.noJournal) {
    settings.journal = JournalPlace{JournalPathFor(options)};
  }
  return settings;
}

std::string JournalPathFor(const CommandLine& options) {
  return options.journalFile ? *options.journalFile
                             : AbsoluteHostPath(DirPart(InfPath.View()).Str() + "TALTUCHK.LOG");
}

}  // namespace taltu
