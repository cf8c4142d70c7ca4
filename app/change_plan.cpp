#include "app/change_plan.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "app/change_board.h"
#include "app/change_report.h"
#include "app/command_line.h"
#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/put_text.h"
#include "app/shell_text.h"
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
// ("... 10 -> 40 ") that its request's outcome completes. Its texts are kept in the
// planner's one text, not a string each, and a change's head is made from its request
// only when it is written out: a run may plan every user of the board.
struct PlannedLine {
  static constexpr std::uint32_t kNoRequest = 0xFFFFFFFF;

  std::size_t textAt = 0;  // the whole line; for a change, what goes before the user
  std::uint32_t textLength = 0;
  std::uint32_t noteLength = 0;  // a clamped sum, told on standard error beside the line, after the text
  std::uint32_t request = kNoRequest;
  bool refused = false;

  bool HasRequest() const { return request != kNoRequest; }
};

class Planner {
 public:
  explicit Planner(const Session& session) : board_(session.board), options_(session.options), loader_(board_) {}

  // Room for this many targets.
  void Reserve(std::size_t targets) {
    lines_.reserve(targets);
    requests_.Reserve(targets);
  }

  void Refuse(std::string_view label, std::string_view why) {
    text_ += label;
    text_ += ": ";
    text_ += RefusedText(why);
    EndLine(true, std::nullopt);
  }

  void Plan(const ChangeTarget& t) {
    LoadedUser& user = user_;
    if (auto why = loader_.Load(t.record, user)) {
      if (!t.everyone) Refuse(t.where + "USERS record " + std::to_string(t.record), *why);
      return;
    }
    const auto n = static_cast<std::uint16_t>(t.record);
    if (t.everyone && !user.HasInfRecord()) return;
    // Made only for a line that is not a change (a change's is made when written out).
    bool labelMade = false;
    auto label = [&]() -> const std::string& {
      if (!labelMade) {
        label_.assign(t.where);
        AppendUserLabel(label_, n, TextView(user.record.UserName));
        labelMade = true;
      }
      return label_;
    };

    // A user changed before in this run is planned from that change's new bytes.
    const std::uint32_t earlier = lastRequestOf_.empty() ? kNone : lastRequestOf_[n];
    std::array<std::uint8_t, kTimeBankRecordSize> base = EncodeTimeBankRecord(user.bank);
    if (earlier != kNone) base = requests_.Change(earlier).newBytes;
    const std::int64_t now = DecodeTimeBankRecord(base).BalanceMinutes;
    if (t.everyone && ((t.minBalance && now < *t.minBalance) || (t.maxBalance && now > *t.maxBalance))) return;

    std::int64_t wanted = t.minutes;
    std::string note;
    if (t.relative) {
      const std::int64_t sum = now + t.minutes;
      wanted = std::clamp(sum, kLowest, kHighest);
      if (wanted != sum) {
        note = label() + ": " + std::to_string(now) + (t.minutes < 0 ? " " : " +") + std::to_string(t.minutes) + " is " +
               std::to_string(sum) + ", kept at " + std::to_string(wanted);
      }
    } else if (wanted < kLowest || wanted > kHighest) {
      return Refuse(label(), std::to_string(wanted) + " is not in range -32768..32767");
    }
    if (const std::string why = WhyLoadedUserCannotChange(user); !why.empty()) return Refuse(label(), why);
    if (options_.expect && *options_.expect != now) {
      return Refuse(label(), "the balance is " + std::to_string(now) + ", not " + std::to_string(*options_.expect) +
                                " (--expect)");
    }
    if (wanted == now) {
      text_ += label();
      text_ += ": ";
      AppendNumber(now);
      text_ += ", unchanged";
      EndLine(false, std::nullopt, note);
      return;
    }
    if (!identities_) identities_ = IdentitiesOf(board_);
    SaveRequest request = RequestFor(board_, *identities_, user, static_cast<std::int16_t>(wanted), t.via);
    if (earlier != kNone) {
      TimeBankRecord bank = DecodeTimeBankRecord(base);
      bank.BalanceMinutes = static_cast<std::int16_t>(wanted);
      request.shownBytes = base;
      request.newBytes = EncodeTimeBankRecord(bank);
    }
    if (lastRequestOf_.empty()) lastRequestOf_.assign(std::size_t{0xFFFF} + 1, kNone);
    lastRequestOf_[n] = static_cast<std::uint32_t>(requests_.Size());
    requests_.Add(request);
    text_ += t.where;
    EndLine(false, requests_.Size() - 1, note);
  }

  void Problem(const std::string& text) {
    text_ += text;
    EndLine(true, std::nullopt);
  }

  std::vector<PlannedLine>& Lines() { return lines_; }
  const BatchRequests& Requests() const { return requests_; }
  // The line's text (a change's head: its label, the balance and the one wanted), made
  // in scratch where it has to be.
  std::string_view Text(const PlannedLine& line, std::string& scratch) const {
    const std::string_view text = std::string_view(text_).substr(line.textAt, line.textLength);
    if (!line.HasRequest()) return text;
    const BatchChange& r = requests_.Change(line.request);
    scratch.assign(text);
    AppendUserLabel(scratch, r.user, TextView(r.usersName));
    scratch += ": ";
    AppendNumber(scratch, DecodeTimeBankRecord(r.shownBytes).BalanceMinutes);
    scratch += " -> ";
    AppendNumber(scratch, DecodeTimeBankRecord(r.newBytes).BalanceMinutes);
    scratch += ' ';
    return scratch;
  }
  // A change's line, its head as Text makes it and then words, written in place.
  void PutChange(OutputStream& out, const PlannedLine& line, std::string_view words) const {
    const std::string_view where = std::string_view(text_).substr(line.textAt, line.textLength);
    const BatchChange& r = requests_.Change(line.request);
    constexpr std::string_view kLabel = "USERS record ";
    char* const start = out.Reserve(where.size() + kLabel.size() + 3 * 24 + kBoardTextRoom * r.usersName.size() + 16 +
                                    words.size());
    char* to = Put(start, where);
    to = Put(to, kLabel);
    to = std::to_chars(to, to + 24, r.user).ptr;
    to = Put(to, " \"");
    std::size_t characters = 0;
    to = PutBoardTextUtf8(to, TextView(r.usersName), characters);
    to = Put(to, "\": ");
    to = std::to_chars(to, to + 24, DecodeTimeBankRecord(r.shownBytes).BalanceMinutes).ptr;
    to = Put(to, " -> ");
    to = std::to_chars(to, to + 24, DecodeTimeBankRecord(r.newBytes).BalanceMinutes).ptr;
    *to++ = ' ';
    to = Put(to, words);
    *to++ = '\n';
    out.Commit(to);
  }
  std::string_view Note(const PlannedLine& line) const {
    return std::string_view(text_).substr(line.textAt + line.textLength, line.noteLength);
  }

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFF;

  static void AppendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }
  void AppendNumber(std::int64_t value) { AppendNumber(text_, value); }

  // The line is the text added since the line before; the note goes in after it.
  void EndLine(bool refused, std::optional<std::size_t> request, std::string_view note = {}) {
    PlannedLine line;
    line.textAt = lineStart_;
    line.textLength = static_cast<std::uint32_t>(text_.size() - lineStart_);
    line.refused = refused;
    if (request) line.request = static_cast<std::uint32_t>(*request);
    line.noteLength = static_cast<std::uint32_t>(note.size());
    text_ += note;
    lines_.push_back(line);
    lineStart_ = text_.size();
  }

  const Board& board_;
  const CommandLine& options_;
  ChangeLoader loader_;
  std::optional<BoardFileIdentities> identities_;  // asked for at the first request
  LoadedUser user_;   // the user being planned
  std::string label_;  // and its label, when made
  std::string text_;
  std::size_t lineStart_ = 0;
  std::vector<PlannedLine> lines_;
  BatchRequests requests_;
  std::vector<std::uint32_t> lastRequestOf_;  // by USERS record number; made at the first request
};

// The words of a saved change, and whether it counts as refused.
std::pair<std::string, bool> Completed(const SaveOutcome& outcome, const std::optional<std::int64_t>& expect) {
  if (outcome.result == SaveResult::Written && outcome.followUpFailure.empty()) return {"written", false};
  // The balance checked once more under the locks: --expect is a compare-and-swap.
  if (expect && outcome.result == SaveResult::Changed && outcome.change == ChangeKind::Slice &&
      outcome.balanceOnDisk && *outcome.balanceOnDisk != *expect) {
    return {RefusedText("the board changed this user's record meanwhile: the balance is " +
                        std::to_string(*outcome.balanceOnDisk) + ", not " + std::to_string(*expect) + " (--expect)"),
            true};
  }
  return {OutcomeText(outcome), outcome.result != SaveResult::Written};
}

BatchOutcomes Save(Session& session, const BatchRequests& requests) {
  if (requests.Size() == 1) {
    BatchOutcomes outcomes(1);
    outcomes.Set(0, SafeSave(session.board, requests.Request(0), session.saveSettings));
    return outcomes;
  }
  ProgressLine progress(requests.Size());
  return SaveBatch(session.board, requests, session.saveSettings, [&](std::size_t done) { progress.Update(done); });
}

}  // namespace

int RunChanges(CommandContext& context, const ChangeRun& run) {
  const CommandLine& options = context.options;
  Session& session = context.session;
  Planner planner(session);
  const std::size_t targets = run.everyUser ? run.everyUser->count : run.targets.size();
  planner.Reserve(targets);
  ChangeTarget each = run.everyUser ? run.everyUser->target : ChangeTarget{};
  auto problem = run.problems.begin();
  for (std::size_t i = 0; i <= targets; ++i) {
    for (; problem != run.problems.end() && problem->before <= i; ++problem) planner.Problem(problem->text);
    if (i == targets) break;
    if (run.everyUser) {
      each.record = static_cast<std::uint32_t>(i + 1);
      planner.Plan(each);
    } else {
      planner.Plan(run.targets[i]);
    }
  }
  std::vector<PlannedLine>& lines = planner.Lines();
  std::string scratch;
  const auto refusedLines = static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [](const PlannedLine& l) { return l.refused; }));

  if (run.allOrNothing && refusedLines > 0) {
    for (const PlannedLine& line : lines) {
      if (!line.refused) continue;
      context.out.Write(planner.Text(line, scratch));
      context.out.Write("\n");
    }
    context.out.Flush();
    WriteCommandMessage(context.err, run.allOrNothingName + ": " + std::to_string(refusedLines) + " of " +
                                         std::to_string(lines.size()) + (lines.size() == 1 ? " line" : " lines") +
                                         " refused; nothing written (--partial writes the others)");
    return kExitFailure;
  }

  BatchOutcomes outcomes;
  if (!options.dryRun) outcomes = Save(session, planner.Requests());
  bool refused = refusedLines > 0;
  const bool readOnly = session.saveSettings.readOnly;
  const std::string dryRunWords = readOnly ? RefusedText("started with --read-only") : "would be written";
  for (PlannedLine& line : lines) {
    if (line.noteLength > 0) WriteCommandMessage(context.err, planner.Note(line));
    if (!line.HasRequest()) {
      context.out.Write(planner.Text(line, scratch));
      context.out.Write("\n");
      continue;
    }
    if (options.dryRun) {
      planner.PutChange(context.out, line, dryRunWords);
      refused = refused || readOnly;
      continue;
    }
    if (outcomes.WrittenAndTold(line.request)) {
      planner.PutChange(context.out, line, "written");
      continue;
    }
    const SaveOutcome outcome = outcomes[line.request];
    const auto [words, wasRefused] = Completed(outcome, options.expect);
    refused = refused || wasRefused;
    if (outcome.result == SaveResult::JournalFailed) {
      // A journal that cannot be used is the run's problem: told where problems go.
      WriteCommandMessage(context.err, std::string(planner.Text(line, scratch)) + words);
    } else {
      planner.PutChange(context.out, line, words);
    }
  }
  context.out.Flush();
  return refused ? kExitFailure : kExitSuccess;
}

}  // namespace taltu
