/*
 * Puts the old bytes of one journal entry back into USERS.INF. RunRevertCommand finds the entry by
 * its line number, asks WhyNotAChange what the journal says of it and WhyNotRevertible what the
 * disk says, and only then hands the old bytes to SafeSave. The checks answer with a reason as
 * text, and an empty string means go on. Reasons found in the journal go to the error stream,
 * those found on the board to the output.
 */
#include "app/revert_command.h"

#include <string>

#include "app/change_board.h"
#include "app/change_report.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/batch_revert.h"
#include "app/exit_codes.h"
#include "app/journal_board.h"
#include "app/shell_text.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "platform/output_stream.h"
#include "userbase/user_loading.h"
#include "userbase/name_check.h"
#include "userbase/safe_save.h"

namespace taltu {

std::string BalanceOfBytes(const std::array<std::uint8_t, kTimeBankRecordSize>& bytes) {
  return std::to_string(DecodeTimeBankRecord(bytes).BalanceMinutes);
}

// The order matters: the user is loaded only once the file and the record number have passed, and
// the later checks all read that user. On the first two refusals, user is left as the caller gave
// it.
std::string WhyNotRevertible(const Board& board, const JournalEntry& e, LoadedUser& user, const SliceBytes* sliceNow) {
  if (StateOf(board, e) == SliceState::OtherFile) return "the entry changed another USERS.INF (" + e.infPath + ")";
  if (auto why = WhyUserCannotLoad(board, e.user)) return "USERS record " + std::to_string(e.user) + " is " + *why;
  user = LoadUser(board, static_cast<std::uint16_t>(e.user));
  // The record number alone does not say whose balance it is: if the record holds another name
  // now, the old balance would go to the wrong user.
  if (StoredName(TextView(user.record.UserName)) != e.name) {
    return "USERS record " + std::to_string(e.user) + " is \"" + BoardTextUtf8(TextView(user.record.UserName)) +
           "\" now, not \"" + BoardTextUtf8(e.name) + "\"";
  }
  if (user.bankPos != e.offset) {
    return "the user's balance is at byte " + std::to_string(user.bankPos) + " of USERS.INF now, not " +
           std::to_string(e.offset);
  }
  if (std::string why = WhyLoadedUserCannotChange(user); !why.empty()) return why;
  // Compared as whole slices, so a difference in any byte counts, even when the balance is the
  // same.
  const auto now = sliceNow != nullptr ? *sliceNow : EncodeTimeBankRecord(user.bank);
  if (now == e.newBytes) return {};
  // Told apart from other changes because the old bytes are already there and nothing is left to
  // put back.
  if (now == e.oldBytes) {
    return "the slice on disk holds the entry's old bytes (balance " + BalanceOfBytes(now) +
           "): the change was not written, or was put back since";
  }
  return "the slice on disk has changed since the entry (balance " + BalanceOfBytes(now) + ", the entry left " +
         BalanceOfBytes(e.newBytes) + ")";
}

namespace {

// The pointer leads into journal.entries and is good only as long as the journal is kept.
const NumberedJournalEntry* FindEntry(const JournalContents& journal, std::uint32_t number) {
  for (const NumberedJournalEntry& e : journal.entries) {
    if (e.number == number) return &e;
  }
  return nullptr;
}

// A line can be missing from the entries for two reasons: it is there but could not be read, or
// the journal has no such line.
std::string WhyNoEntry(const JournalContents& journal, std::uint32_t number) {
  for (const JournalLineProblem& p : journal.problems) {
    if (p.number == number) return "unreadable: " + p.why + "; nothing written";
  }
  return "no such entry (the journal has " + std::to_string(journal.lines) +
         (journal.lines == 1 ? " line" : " lines") + "); nothing written";
}

}  // namespace

std::string WhyNotAChange(const JournalContents& journal, const NumberedJournalEntry& numbered) {
  const JournalEntry& e = numbered.entry;
  if (!e.outcome.empty()) {
    return "journal line " + std::to_string(numbered.number) + " is no change of its own: it says that the change \"" +
           e.id + "\" was " + e.outcome + "; nothing written";
  }
  // Follow-up lines are matched by id, so an entry without one is taken as a change.
  if (e.id.empty()) return {};
  for (const NumberedJournalEntry& later : journal.entries) {
    if (later.number > numbered.number && later.entry.outcome == "refused" && later.entry.id == e.id) {
      return "journal line " + std::to_string(later.number) + " says this change was refused when it was made (" +
             later.entry.reason + "); nothing written";
    }
  }
  return {};
}

int RunRevertCommand(CommandContext& context) {
  if (!context.options.revertBatch.empty()) return RunBatchRevert(context);
  const std::uint32_t number = context.options.revertEntry;
  Session& session = context.session;
  Board& board = session.board;
  const std::optional<JournalContents> journal = ReadBoardJournal(session, context.err);
  const NumberedJournalEntry* entry = journal ? FindEntry(*journal, number) : nullptr;
  std::string refusal;
  if (journal && entry == nullptr) {
    refusal = "journal line " + std::to_string(number) + ": " + WhyNoEntry(*journal, number);
  } else if (entry != nullptr) {
    refusal = WhyNotAChange(*journal, *entry);
  }
  // Without a journal both entry and refusal are empty, and the run fails with no message from
  // here: ReadBoardJournal was given the error stream for that.
  if (entry == nullptr || !refusal.empty()) {
    if (!refusal.empty()) WriteCommandMessage(context.err, refusal);
    return kExitFailure;
  }

  const JournalEntry& e = entry->entry;
  // A revert runs backwards, so the new balance comes first: an entry that took 30 to 45 reads "45
  // -> 30".
  const std::string head = "entry " + std::to_string(number) + ", " + UserLabel(e.user, e.name) + ": " +
                           BalanceOfBytes(e.newBytes) + " -> " + BalanceOfBytes(e.oldBytes) + " ";
  LoadedUser user;
  const std::string why = WhyNotRevertible(board, e, user);
  bool written = false;
  if (!why.empty()) {
    context.out.Write(PrintableHostText(head + RefusedText(why)) + "\n");
  } else if (context.options.dryRun) {
    // A dry run gives the exit code by the same rule as a real one: success only if the change
    // would be written, so --read-only makes it fail.
    written = !session.saveSettings.readOnly;
    context.out.Write(PrintableHostText(head + (written ? "would be written" : RefusedText("started with --read-only"))) +
                      "\n");
  } else {
    SaveRequest request = RequestFor(board, user, 0, "revert");
    // The entry's exact bytes replace those of the request, so the whole slice comes back and not
    // just its balance.
    request.newBytes = e.oldBytes;
    request.reverts = number;
    const SaveOutcome outcome = SafeSave(board, request, session.saveSettings);
    written = outcome.result == SaveResult::Written;
    const std::string line = PrintableHostText(head + OutcomeText(outcome));
    // A journal that cannot be used is the run's problem: told where problems go.
    if (outcome.result == SaveResult::JournalFailed) {
      WriteCommandMessage(context.err, line);
    } else {
      context.out.Write(line + "\n");
    }
  }
  return written ? kExitSuccess : kExitFailure;
}

}  // namespace taltu
