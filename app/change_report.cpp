/*
 * Words what the balance commands say about a change. RefusedText is the shared frame: ResultText
 * puts its reasons into it, and OutcomeText takes what ResultText gives and adds a failure of the
 * journal. WhyLoadedUserCannotChange returns a bare reason instead, which the planner frames with
 * its own label.
 */
#include "app/change_report.h"

#include "app/shell_text.h"
#include "userbase/name_check.h"

namespace taltu {

std::string UserLabel(std::uint32_t n, std::string_view nameBytes) {
  std::string label;
  AppendUserLabel(label, n, nameBytes);
  return label;
}

void AppendUserLabel(std::string& out, std::uint32_t n, std::string_view nameBytes) {
  out += "USERS record ";
  out += std::to_string(n);
  out += " \"";
  AppendBoardTextUtf8(out, nameBytes);
  out += '"';
}

std::string RefusedText(std::string_view why) { return "refused: " + std::string(why) + "; nothing written"; }

namespace {

std::string ResultText(const SaveOutcome& outcome) {
  switch (outcome.result) {
    case SaveResult::Written: return "written";
    case SaveResult::ReadOnly: return RefusedText("started with --read-only");
    case SaveResult::NoInfRecord: return RefusedText("the user has no USERS.INF record");
    case SaveResult::NameMismatch: return RefusedText("the user's USERS.INF record names another user");
    case SaveResult::InUse: return RefusedText("the user's record is in use by the board");
    case SaveResult::BeingChanged: return RefusedText("the user is being changed by another TaltuChk");
    // Not put through RefusedText, because here the write did take place and "nothing written"
    // would be untrue.
    case SaveResult::Superseded:
      return "changed by another writer right after it was written (balance on disk now " +
             std::to_string(outcome.balanceOnDisk.value_or(0)) + "); its bytes were left";
    case SaveResult::JournalFailed:
      return RefusedText("the change cannot be recorded in the journal: " + outcome.journalReason);
    // Leaves the switch because its words depend on whether the balance on disk is known. With no
    // default label, a result added without a case of its own would also be told as a change by
    // the board.
    case SaveResult::Changed: break;
  }
  std::string why = "the board changed this user's record meanwhile";
  if (outcome.balanceOnDisk) why += " (balance on disk now " + std::to_string(*outcome.balanceOnDisk) + ")";
  return RefusedText(why);
}

}  // namespace

std::string OutcomeText(const SaveOutcome& outcome) {
  std::string text = ResultText(outcome);
  // Added whatever the result was, so even a written change can carry it: "written (the journal
  // could not record this: ...)".
  if (!outcome.followUpFailure.empty()) {
    text += " (the journal could not record this: " + outcome.followUpFailure + ")";
  }
  return text;
}

std::string WhyLoadedUserCannotChange(const LoadedUser& user) {
  if (!user.HasInfRecord()) return "the user has no USERS.INF record";
  // Compared only after the test above, since a user without a USERS.INF record has no name there
  // to compare.
  if (!InfNameMatches(user.head.InfUserName, user.record.UserName)) {
    return "USERS.INF record " + std::to_string(user.record.InfRecordNumber) + " names \"" +
           BoardTextUtf8(TextView(user.head.InfUserName)) + "\"";
  }
  return {};
}

}  // namespace taltu
