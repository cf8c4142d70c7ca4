/*
 * Turns the outcome of a save into tones and windows for the operator. ReportUnwrittenSave first
 * reports the result itself, then, in a second window, a failure to record in the journal what
 * became of the change. Its return value tells the caller whether session.user was read again and
 * the screen is therefore out of date.
 */
#include "app/save_report.h"

#include <string>

#include "app/board_reload.h"
#include "app/save_windows.h"
#include "app/usage.h"

namespace taltu {

namespace {

constexpr const char* kNothingWritten = "Nothing was written.";
constexpr const char* kTryAgain = "Nothing was written. Try again in a moment.";

void ReportChanged(Session& session, const SaveOutcome& outcome) {
  ErrorTone();
  // Has to come before the text is made: the balance quoted below is taken from the user as read
  // again.
  ReloadAfterChange(session, outcome.change);
  std::string onDisk;
  if (outcome.change == ChangeKind::Size) {
    onDisk = "The record now lies beyond the end of USERS.INF.";
  } else {
    // The user read again may have no USERS.INF record, and the balance is then given as 0.
    const std::int16_t balance = session.user.HasInfRecord() ? session.user.bank.BalanceMinutes : 0;
    onDisk = "Balance on disk now: " + std::to_string(balance) + " Min.";
  }
  // Here the change did reach the disk before another writer replaced it, so the usual "Nothing
  // was written." would be untrue.
  if (outcome.result == SaveResult::Superseded) {
    ShowSaveRefusal(" Changed ", {"Another writer changed this record right after it was written.",
                                  "Its bytes were left as they are.", onDisk});
    return;
  }
  ShowSaveRefusal(" Changed ", {"The board changed this user's record while you were editing it.",
                                kNothingWritten, onDisk});
}

// The change's line is in the journal, but the line saying what became of it is not.
void ReportFollowUpFailure(const SaveOutcome& outcome) {
  if (outcome.followUpFailure.empty()) return;
  ShowSaveRefusal(" Journal ", {"What became of the change cannot be recorded in the journal:",
                                outcome.followUpFailure, "The journal shows the change without it."});
}

// True only for Changed and Superseded, the two results that reload the user. After the others the
// values on the screen still stand.
bool ReportResult(Session& session, const SaveOutcome& outcome) {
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
      ShowSaveRefusal(" In use ", {"This user's record is in use by the board.", kTryAgain});
      return false;
    case SaveResult::BeingChanged:
      ShowSaveRefusal(" In use ", {"This user is being changed by another TaltuChk.", kTryAgain});
      return false;
    case SaveResult::JournalFailed:
      ShowSaveRefusal(" Journal ", {"The change cannot be recorded in the journal:",
                                    outcome.journalReason, kNothingWritten});
      return false;
    case SaveResult::Changed:
    case SaveResult::Superseded:
      ReportChanged(session, outcome);
      return true;
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return false;
}

}  // namespace

bool ReportUnwrittenSave(Session& session, const SaveOutcome& outcome) {
  // The answer is kept while the second window is shown, as that window has no bearing on it.
  const bool showAgain = ReportResult(session, outcome);
  ReportFollowUpFailure(outcome);
  return showAgain;
}

}  // namespace taltu
