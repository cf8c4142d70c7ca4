#include "app/change_plan.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "app/change_board.h"
#include "app/change_report.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/shell_commands.h"
#include "platform/output_stream.h"
#include "platform/progress_line.h"
#include "userbase/batch_save.h"
#include "app/session.h"
#include "userbase/safe_save.h"
#include "userbase/user_loading.h"

namespace taltu {

namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int16_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int16_t>::max();

// One line of the run: a refusal or "unchanged" as it stands, or the head of a change
// ("... 10 -> 40 ") that its request's outcome completes.
struct PlannedLine {
  std::string text;
  bool refused = false;
  std::optional<std::size_t> request;
  std::string note;  // a clamped sum, told on standard error beside the line
};

class Planner {
 public:
  explicit Planner(const Session& session) : board_(session.board), options_(session.options) {}

  void Refuse(std::string label, std::string_view why) { lines_.push_back({label + ": " + RefusedText(why), true, std::nullopt, {}}); }

  void Plan(const ChangeTarget& t) {
    if (auto why = WhyUserCannotLoad(board_, t.record)) {
      if (!t.everyone) Refuse(t.where + "USERS record " + std::to_string(t.record), *why);
      return;
    }
    const auto n = static_cast<std::uint16_t>(t.record);
    const LoadedUser user = LoadUser(board_, n);
    if (t.everyone && !user.HasInfRecord()) return;
    const std::string label = t.where + UserLabel(n, TextView(user.record.UserName));

    // A user changed before in this run is planned from that change's new bytes.
    const auto earlier = lastRequestOf_.find(n);
    std::array<std::uint8_t, kTimeBankRecordSize> base = EncodeTimeBankRecord(user.bank);
    if (earlier != lastRequestOf_.end()) base = requests_[earlier->second].newBytes;
    const std::int64_t now = DecodeTimeBankRecord(base).BalanceMinutes;
    if (t.everyone && ((t.minBalance && now < *t.minBalance) || (t.maxBalance && now > *t.maxBalance))) return;

    std::int64_t wanted = t.minutes;
    std::string note;
    if (t.relative) {
      const std::int64_t sum = now + t.minutes;
      wanted = std::clamp(sum, kLowest, kHighest);
      if (wanted != sum) {
        note = label + ": " + std::to_string(now) + (t.minutes < 0 ? " " : " +") + std::to_string(t.minutes) + " is " +
               std::to_string(sum) + ", kept at " + std::to_string(wanted);
      }
    } else if (wanted < kLowest || wanted > kHighest) {
      return Refuse(label, std::to_string(wanted) + " is not in range -32768..32767");
    }
    if (const std::string why = WhyLoadedUserCannotChange(user); !why.empty()) return Refuse(label, why);
    if (options_.expect && *options_.expect != now) {
      return Refuse(label, "the balance is " + std::to_string(now) + ", not " + std::to_string(*options_.expect) +
                               " (--expect)");
    }
    if (wanted == now) {
      lines_.push_back({label + ": " + std::to_string(now) + ", unchanged", false, std::nullopt, note});
      return;
    }
    if (!identities_) identities_ = IdentitiesOf(board_);
    SaveRequest request = RequestFor(board_, *identities_, user, static_cast<std::int16_t>(wanted), t.via);
    if (earlier != lastRequestOf_.end()) {
      TimeBankRecord bank = DecodeTimeBankRecord(base);
      bank.BalanceMinutes = static_cast<std::int16_t>(wanted);
      request.shownBytes = base;
      request.newBytes = EncodeTimeBankRecord(bank);
    }
    lastRequestOf_[n] = requests_.size();
    requests_.push_back(std::move(request));
    lines_.push_back({label + ": " + std::to_string(now) + " -> " + std::to_string(wanted) + " ", false,
                      requests_.size() - 1, note});
  }

  void Problem(const std::string& text) { lines_.push_back({text, true, std::nullopt, {}}); }

  std::vector<PlannedLine>& Lines() { return lines_; }
  const std::vector<SaveRequest>& Requests() const { return requests_; }

 private:
  const Board& board_;
  const CommandLine& options_;
  std::optional<BoardFileIdentities> identities_;  // asked for at the first request
  std::vector<PlannedLine> lines_;
  std::vector<SaveRequest> requests_;
  std::unordered_map<std::uint16_t, std::size_t> lastRequestOf_;
};

// The words of a saved change, and whether it counts as refused.
std::pair<std::string, bool> Completed(const SaveOutcome& outcome, const std::optional<std::int64_t>& expect) {
  // The balance checked once more under the locks: --expect is a compare-and-swap.
  if (expect && outcome.result == SaveResult::Changed && outcome.change == ChangeKind::Slice &&
      outcome.balanceOnDisk && *outcome.balanceOnDisk != *expect) {
    return {RefusedText("the board changed this user's record meanwhile: the balance is " +
                        std::to_string(*outcome.balanceOnDisk) + ", not " + std::to_string(*expect) + " (--expect)"),
            true};
  }
  return {OutcomeText(outcome), outcome.result != SaveResult::Written};
}

std::vector<SaveOutcome> Save(Session& session, const std::vector<SaveRequest>& requests) {
  if (requests.size() == 1) return {SafeSave(session.board, requests.front(), session.saveSettings)};
  ProgressLine progress(requests.size());
  return SaveBatch(session.board, requests, session.saveSettings, [&](std::size_t done) { progress.Update(done); });
}

}  // namespace

int RunChanges(CommandContext& context, const ChangeRun& run) {
  const CommandLine& options = context.options;
  Session& session = context.session;
  Planner planner(session);
  auto problem = run.problems.begin();
  for (std::size_t i = 0; i <= run.targets.size(); ++i) {
    for (; problem != run.problems.end() && problem->before <= i; ++problem) planner.Problem(problem->text);
    if (i < run.targets.size()) planner.Plan(run.targets[i]);
  }
  std::vector<PlannedLine>& lines = planner.Lines();
  const auto refusedLines = static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](const PlannedLine& l) { return l.refused; }));

  if (run.allOrNothing && refusedLines > 0) {
    for (const PlannedLine& line : lines) {
      if (line.refused) context.out.Write(line.text + "\n");
    }
    context.out.Flush();
    WriteCommandMessage(context.err, run.allOrNothingName + ": " + std::to_string(refusedLines) + " of " +
                                         std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
                                         " refused; nothing written (--partial writes the others)");
    return kExitFailure;
  }

  std::vector<SaveOutcome> outcomes;
  if (!options.dryRun) outcomes = Save(session, planner.Requests());
  bool refused = refusedLines > 0;
  for (PlannedLine& line : lines) {
    if (!line.note.empty()) WriteCommandMessage(context.err, line.note);
    if (!line.request) {
      context.out.Write(line.text + "\n");
      continue;
    }
    if (options.dryRun) {
      const bool readOnly = session.saveSettings.readOnly;
      context.out.Write(line.text + (readOnly ? RefusedText("started with --read-only") : "would be written") + "\n");
      refused = refused || readOnly;
      continue;
    }
    const SaveOutcome& outcome = outcomes[*line.request];
    const auto [words, wasRefused] = Completed(outcome, options.expect);
    refused = refused || wasRefused;
    if (outcome.result == SaveResult::JournalFailed) {
      // A journal that cannot be used is the run's problem: told where problems go.
      WriteCommandMessage(context.err, line.text + words);
    } else {
      context.out.Write(line.text + words + "\n");
    }
  }
  context.out.Flush();
  return refused ? kExitFailure : kExitSuccess;
}

}  // namespace taltu
