/*
 * Works out from the options and the board's paths how a run saves and where its journal lies.
 * SaveSettingsFor builds on JournalPlaceFor, which takes its path from JournalPathFor, so writing
 * and reading back agree on one file.
 */
#include "app/save_settings.h"

#include "app/board_location.h"
#include "platform/absolute_path.h"
#include "platform/files.h"
#include "platform/host_paths.h"

namespace taltu {

SaveSettings SaveSettingsFor(const CommandLine& options, const Board& board) {
  const BoardPaths& paths = board.paths;
  SaveSettings settings;
  settings.readOnly = options.readOnly;
  settings.usersPath = AbsoluteHostPath(paths.users.View());
  settings.infPath = AbsoluteHostPath(paths.inf.View());
  // With either option the journal keeps its default value, and no place is worked out for it.
  if (!options.readOnly && !options.noJournal) settings.journal = JournalPlaceFor(options, board);
  return settings;
}

std::string JournalPathFor(const CommandLine& options, const Board& board) {
  // A path given by option is used as it stands; the default is built from the directory of
  // USERS.INF.
  return options.journalFile ? *options.journalFile
                             : AbsoluteHostPath(DirPart(board.paths.inf.View()).Str() + "TALTUCHK.LOG");
}

JournalPlace JournalPlaceFor(const CommandLine& options, const Board& board) {
  const BoardPaths& paths = board.paths;
  JournalPlace place;
  place.named = options.journalFile.has_value();
  place.path = JournalPathFor(options, board);
  place.boardFiles.push_back({"USERS", ResolveHostPath(paths.users.View()), &board.users});
  place.boardFiles.push_back({"USERS.INF", ResolveHostPath(paths.inf.View()), &board.inf});
  if (options.configFile) place.boardFiles.push_back({"configuration file", *options.configFile, nullptr});
  const std::string indexDir = DirPart(paths.indexPrefix.View()).Str();
  // An index prefix without a directory part means the current directory, so "." stands in for the
  // empty text.
  place.indexDir = ResolveHostPath(indexDir.empty() ? "." : indexDir);
  return place;
}

}  // namespace taltu
