#include "app/save_report.h"

#include <string>

#include "app/board_reload.h"
#include "app/entry.h"
#include "app/save_windows.h"
#include "userbase/inf_file.h"

namespace taltu {

namespace {

constexpr const char* kNothingWritten = "Nothing was written.";

void ReportChanged(const SaveOutcome& outcome) {
  ErrorTone();
  ReloadAfterChange(outcome.change);
  std::string onDisk;
  if (outcome.change == ChangeKind::Size) {
    onDisk = "The record now lies beyond the end of USERS.INF.";
  } else {
    const std::int16_t balance = TimeBankPos >= 0 ? LoadedTimeBank.BalanceMinutes : 0;
    onDisk = "Balance on disk now: " + std::to_string(balance) + " Min.";
  }
  ShowSaveRefusal(" Changed ", {"The board changed this user's record while you were editing it.",
                                kNothingWritten, onDisk});
}

}  // namespace

bool ReportUnwrittenSave(const SaveOutcome& outcome) {
  switch (outcome.result) {
    case SaveResult::Written:
      return false;
    case SaveResult::NoInfRecord:
      // No slice to write: refused with the tone rather than reported as done.
      ErrorTone();
      return false;
    case SaveResult::ReadOnly:
      ShowSaveRefusal(" Read-only ", {"TaltuChk was started with --read-only.", kNothingWritten});
      return false;
    case SaveResult::NameMismatch:
      ErrorTone();
      ShowSaveRefusal(" Refused ", {"This user's USERS.INF record names another user.", kNothingWritten});
      return false;
    case SaveResult::InUse:
      ShowSaveRefusal(" In use ", {"This user's record is in use by the board.",
                                   "Nothing was written. Try again in a moment."});
      return false;
    case SaveResult::JournalFailed:
      ShowSaveRefusal(" Journal ", {"The change cannot be recorded in the journal:",
                                    outcome.journalReason, kNothingWritten});
      return false;
    case SaveResult::Changed:
      ReportChanged(outcome);
      return true;
  }
  return false;
}

}  // namespace taltu
