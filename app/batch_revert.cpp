/*
 * Puts back the changes of one batch in two stages. The first walks the journal's matching entries
 * and plans a save request for each change that can be put back; the second carries the requests
 * out, or with a dry run leaves them, and prints a line per change. A RevertLine holds either a
 * refusal or the index of its request, and the same index finds the outcome, so outcomes must come
 * back in the order of the requests.
 */
#include "app/batch_revert.h"

#include <map>
#include <string>
#include <vector>

#include "app/change_report.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/journal_board.h"
#include "app/shell_text.h"
#include "app/revert_command.h"
#include "app/shell_commands.h"
#include "platform/output_stream.h"
#include "platform/progress_line.h"
#include "userbase/batch_save.h"
#include "app/session.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"

namespace taltu {

namespace {

struct RevertLine {
  std::string head;
  std::string refusal;  // empty: the change is put back by request
  std::size_t request = 0;
};

std::vector<SaveOutcome> Save(Session& session, const std::vector<SaveRequest>& requests) {
  // Only a list of exactly one reaches front(); an empty list goes the way of the batch.
  if (requests.size() == 1) return {SafeSave(session.board, requests.front(), session.saveSettings)};
  ProgressLine progress(requests.size());
  return SaveBatch(session.board, requests, session.saveSettings, [&](std::size_t done) { progress.Update(done); });
}

}  // namespace

int RunBatchRevert(CommandContext& context) {
  const std::string& batch = context.options.revertBatch;
  Session& session = context.session;
  const std::optional<JournalContents> journal = ReadBoardJournal(session, context.err);
  if (!journal) return kExitFailure;

  // The pointers lead into journal->entries, so the journal must stay alive and unchanged while
  // they are used.
  std::vector<const NumberedJournalEntry*> changes;
  for (const NumberedJournalEntry& numbered : journal->entries) {
    if (numbered.entry.batch == batch && numbered.entry.outcome.empty()) changes.push_back(&numbered);
  }
  if (changes.empty()) {
    WriteCommandMessage(context.err, "no change of the journal is of the batch \"" + batch + "\"; nothing written");
    return kExitFailure;
  }

  // Latest first, so that a slice the run changed twice goes back step by step; what each
  // planned revert leaves stands for that slice's bytes for the ones before it.
  std::vector<RevertLine> lines;
  std::vector<SaveRequest> requests;
  // Keyed by the slice's offset. If a run took a balance from 10 to 20 and then to 30, the second
  // change is planned first and leaves 20 here; the first change then finds its own new bytes, 20,
  // and can go back to 10.
  std::map<std::int64_t, SliceBytes> planned;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    const NumberedJournalEntry& numbered = **it;
    const JournalEntry& e = numbered.entry;
    RevertLine line;
    line.head = "entry " + std::to_string(numbered.number) + ", " + UserLabel(e.user, e.name) + ": " +
                BalanceOfBytes(e.newBytes) + " -> " + BalanceOfBytes(e.oldBytes) + " ";
    const std::string notAChange = WhyNotAChange(*journal, numbered);
    if (!notAChange.empty()) {
      // Refused when it was made: nothing of it is on disk to put back.
      lines.push_back({line.head, notAChange, 0});
      continue;
    }
    const auto earlier = planned.find(e.offset);
    LoadedUser user;
    line.refusal = WhyNotRevertible(session.board, e, user, earlier == planned.end() ? nullptr : &earlier->second);
    if (line.refusal.empty()) {
      SaveRequest request = RequestFor(session.board, user, 0, "revert");
      // By the time this request is carried out, the later change at the same offset has been put
      // back, so the bytes to expect are the planned ones and not those just loaded.
      if (earlier != planned.end()) request.shownBytes = earlier->second;
      request.newBytes = e.oldBytes;
      request.reverts = numbered.number;
      // Set only for an accepted revert; a refused one leaves the bytes expected for older changes
      // as they were.
      planned[e.offset] = e.oldBytes;
      // Taken before the push, so it is the index of the request about to be added.
      line.request = requests.size();
      requests.push_back(request);
    } else {
      line.refusal = RefusedText(line.refusal);
    }
    lines.push_back(std::move(line));
  }

  const bool dryRun = context.options.dryRun;
  std::vector<SaveOutcome> outcomes;
  if (!dryRun) outcomes = Save(session, requests);
  bool allBack = true;
  for (const RevertLine& line : lines) {
    if (!line.refusal.empty()) {
      // The start of the text tells the two kinds of refusal apart. A change refused when it was
      // made does not spoil the exit code, as there is nothing to undo; any other refusal does.
      const bool refusedWhenMade = line.refusal.rfind("journal line", 0) == 0;
      allBack = allBack && refusedWhenMade;
      context.out.Write(PrintableHostText(line.head + (refusedWhenMade ? "not put back: " : "") + line.refusal) + "\n");
      continue;
    }
    if (dryRun) {
      // With --read-only a dry run reports a refusal and fails, as the real run could not write.
      const bool readOnly = session.saveSettings.readOnly;
      allBack = allBack && !readOnly;
      context.out.Write(
          PrintableHostText(line.head + (readOnly ? RefusedText("started with --read-only") : "would be written")) +
          "\n");
      continue;
    }
    const SaveOutcome& outcome = outcomes[line.request];
    allBack = allBack && outcome.result == SaveResult::Written;
    const std::string text = PrintableHostText(line.head + OutcomeText(outcome));
    if (outcome.result == SaveResult::JournalFailed) {
      WriteCommandMessage(context.err, text);
    } else {
      context.out.Write(text + "\n");
    }
  }
  context.out.Flush();
  return allBack ? kExitSuccess : kExitFailure;
}

}  // namespace taltu
