#include "app/journal_board.h"

#include "app/command_line.h"
#include "app/entry.h"
#include "app/save_settings.h"
#include "platform/absolute_path.h"
#include "platform/console.h"
#include "platform/file_identity.h"
#include "platform/forced_write.h"
#include "platform/journal_read.h"
#include "userbase/board.h"

namespace taltu {

std::optional<JournalContents> ReadBoardJournal() {
  const std::string path = JournalPathFor(ProgramOptions);
  const JournalFileText file = ReadJournalFile(path);
  if (file.missing) {
    ConWriteLine("taltuchk: no journal at " + path + ": no change has been recorded there");
    return JournalContents{};
  }
  if (file.failure) {
    ConWriteLine("taltuchk: the journal cannot be read: " + *file.failure);
    return std::nullopt;
  }
  return ParseJournal(file.text);
}

void ReportJournalProblems(const JournalContents& contents) {
  for (const JournalLineProblem& problem : contents.problems) {
    ConWriteLine("taltuchk: journal line " + std::to_string(problem.number) + ": " + problem.why);
  }
}

std::optional<std::array<std::uint8_t, kTimeBankRecordSize>> SliceOnDisk(std::int64_t offset) {
  std::array<std::uint8_t, kTimeBankRecordSize> bytes{};
  if (offset < 0 || ReadFresh(InfFile, offset, bytes) != bytes.size()) return std::nullopt;
  return bytes;
}

SliceState StateOf(const JournalEntry& entry) {
  // The same file by its path as written, or through another name for it.
  if (entry.infPath != AbsoluteHostPath(InfPath.View())) {
    const auto named = IdentityOfPath(entry.infPath);
    const auto open = IdentityOfOpenFile(InfFile);
    if (!named || !open || *named != *open) return SliceState::OtherFile;
  }
  const auto slice = SliceOnDisk(entry.offset);
  if (slice && *slice == entry.newBytes) return SliceState::Current;
  if (slice && *slice == entry.oldBytes) return SliceState::NotWritten;
  return SliceState::ChangedSince;
}

}  // namespace taltu
