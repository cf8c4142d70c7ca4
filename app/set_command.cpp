#include "app/set_command.h"

#include <limits>
#include <string>

#include "app/change_board.h"
#include "app/change_report.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/session.h"
#include "app/shell_commands.h"
#include "platform/output_stream.h"
#include "userbase/user_loading.h"
#include "userbase/safe_save.h"

namespace taltu {

namespace {

struct ChangeLine {
  std::string text;
  bool refused = false;
  bool journalRefused = false;  // a refusal of the run's journal, not of this change
};

ChangeLine Refused(std::string label, std::string_view why) { return {label + ": " + RefusedText(why), true}; }

// One change: what the run decides on is what is on disk now (there is no screen), so
// the safe save's check compares against this very read.
ChangeLine Apply(Session& session, const BalanceChange& change, const std::optional<std::int64_t>& expect) {
  Board& board = session.board;
  if (auto why = WhyUserCannotLoad(board, change.record)) {
    return Refused("USERS record " + std::to_string(change.record), *why);
  }
  const auto n = static_cast<std::uint16_t>(change.record);
  const LoadedUser user = LoadUser(board, n);
  const std::string label = UserLabel(n, TextView(user.record.UserName));
  if (change.minutes < std::numeric_limits<std::int16_t>::min() ||
      change.minutes > std::numeric_limits<std::int16_t>::max()) {
    return Refused(label, std::to_string(change.minutes) + " is not in range -32768..32767");
  }
  if (const std::string why = WhyLoadedUserCannotChange(user); !why.empty()) return Refused(label, why);

  const std::int16_t now = user.bank.BalanceMinutes;
  const auto wanted = static_cast<std::int16_t>(change.minutes);
  if (expect && *expect != now) {
    return Refused(label, "the balance is " + std::to_string(now) + ", not " + std::to_string(*expect) +
                              " (--expect)");
  }
  if (wanted == now) return {label + ": " + std::to_string(now) + ", unchanged", false};

  const SaveOutcome outcome = SafeSave(board, RequestFor(board, user, wanted, "set"), session.saveSettings);
  const std::string head = label + ": " + std::to_string(now) + " -> " + std::to_string(wanted) + " ";
  // The balance checked once more under the locks: --expect is a compare-and-swap.
  if (expect && outcome.result == SaveResult::Changed && outcome.change == ChangeKind::Slice &&
      outcome.balanceOnDisk && *outcome.balanceOnDisk != *expect) {
    return {head + RefusedText("the board changed this user's record meanwhile: the balance is " +
                               std::to_string(*outcome.balanceOnDisk) + ", not " + std::to_string(*expect) +
                               " (--expect)"),
            true};
  }
  return {head + OutcomeText(outcome), outcome.result != SaveResult::Written,
          outcome.result == SaveResult::JournalFailed};
}

}  // namespace

int RunSetCommand(CommandContext& context) {
  const CommandLine& options = context.options;
  Session& session = context.session;
  bool refused = false;
  for (const BalanceChange& change : options.changes) {
    const ChangeLine line = Apply(session, change, options.expect);
    if (line.journalRefused) {
      // A journal that cannot be used is the run's problem: told where problems go.
      WriteCommandMessage(context.err, line.text);
    } else {
      context.out.Write(line.text + "\n");
      context.out.Flush();  // what was done stays reported should a later change end the run
    }
    refused = refused || line.refused;
  }
  return refused ? kExitFailure : kExitSuccess;
}

}  // namespace taltu
