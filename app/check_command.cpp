#include "app/check_command.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "app/command_table.h"
#include "app/exit_codes.h"
#include "app/session.h"
#include "app/shell_text.h"
#include "platform/output_stream.h"
#include "userbase/board_scan.h"
#include "userbase/name_check.h"

namespace taltu {

namespace {

std::string Quoted(std::string_view bytes) { return "\"" + BoardTextUtf8(bytes) + "\""; }

std::string Plural(std::int64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

std::string IndexLine(const IndexProblem& p, const std::vector<ScannedUser>& users) {
  if (p.kind == IndexProblem::Kind::PartialEntry) {
    return p.file + " entry " + std::to_string(p.entry) + ": only " +
           Plural(p.index.UserNumber, "byte", "bytes") + " of 27 (the file ends part-way)";
  }
  const std::string head = p.file + " entry " + std::to_string(p.entry) + " " +
                           Quoted(TextView(p.index.IndexName)) + ": ";
  switch (p.kind) {
    case IndexProblem::Kind::RecordZero:
      return head + "record number 0 (records are counted from 1)";
    case IndexProblem::Kind::PastEndOfUsers:
      return head + "record " + std::to_string(p.index.UserNumber) + " is past the end of USERS (" +
             Plural(static_cast<std::int64_t>(users.size()), "record", "records") + ")";
    case IndexProblem::Kind::OtherName:
    case IndexProblem::Kind::PartialEntry:
      break;
  }
  return head + "record " + std::to_string(p.index.UserNumber) + " is " +
         Quoted(TextView(users[p.index.UserNumber - 1u].name));
}

class Report {
 public:
  explicit Report(OutputStream& out) : out_(out) {}
  void Line(const std::string& text) {
    out_.Write(text + "\n");
    ++count_;
  }
  int Count() const { return count_; }

 private:
  OutputStream& out_;
  int count_ = 0;
};

// USERS.INF against the users: records past its end, shared, or naming someone else.
void CheckInfRecords(const Board& board, const std::vector<ScannedUser>& users, Report& report) {
  const InfExtent extent = InfFileExtent(board);
  // The first user of each USERS.INF record, for the users that share it.
  std::vector<std::uint32_t> order(users.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return users[a].infRecord < users[b].infRecord; });
  std::vector<std::uint32_t> firstOwner(users.size(), 0);  // 1-based USERS record; 0: none
  for (std::size_t k = 1; k < order.size(); ++k) {
    const ScannedUser& user = users[order[k]];
    const std::uint32_t previous = order[k - 1];
    if (user.infRecord >= 1 && user.infRecord == users[previous].infRecord) {
      firstOwner[order[k]] = firstOwner[previous] != 0 ? firstOwner[previous] : previous + 1;
    }
  }

  for (std::uint32_t i = 0; i < users.size(); ++i) {
    const ScannedUser& user = users[i];
    const std::string head = "USERS record " + std::to_string(i + 1) + " " + Quoted(TextView(user.name)) +
                             ": USERS.INF record " + std::to_string(user.infRecord);
    if (user.infPastEnd) {
      report.Line(head + " is past the end of USERS.INF (" +
                  Plural(extent.recordCount, "record", "records") + ")");
    }
    if (firstOwner[i] != 0) {
      report.Line(head + " is also that of USERS record " + std::to_string(firstOwner[i]));
    }
    if (user.infRead && !InfNameMatches(user.infName, user.name)) {
      report.Line(head + " names " + Quoted(TextView(user.infName)));
    }
  }
}

}  // namespace

int RunCheckCommand(CommandContext& context) {
  const std::optional<InfLayoutProblem>& layout = context.boardProblem;
  const Board& board = context.session.board;
  OutputStream& out = context.out;
  Report report(out);
  if (layout && layout->exitCode == kExitSameFile) {
    // Nothing is read: every record read would be another file's bytes.
    report.Line(layout->message);
    out.Write("check: board files not read; 1 problem found\n");
    return 1;
  }
  if (layout) report.Line("USERS.INF: " + layout->message);

  std::vector<ScannedUser> users = ReadAllUsers(board);
  if (const std::int64_t partial = UsersPartialRecordBytes(board); partial != 0) {
    report.Line("USERS record " + std::to_string(users.size() + 1) + ": only " + Plural(partial, "byte", "bytes") +
                " of 400 (the file ends part-way)");
  }
  if (!layout) ReadInfRecords(board, users, false);
  const int indexFiles =
      ReadNameIndex(board, users, [&](const IndexProblem& p) { report.Line(IndexLine(p, users)); });
  if (!layout) CheckInfRecords(board, users, report);
  for (std::uint32_t i = 0; i < users.size(); ++i) {
    if (!users[i].indexed && !IsBlankName(users[i].name)) {
      report.Line("USERS record " + std::to_string(i + 1) + " " + Quoted(TextView(users[i].name)) +
                  ": not in the index");
    }
  }

  const int found = report.Count();
  const std::string outcome =
      found == 0 ? std::string("no problems found") : Plural(found, "problem", "problems") + " found";
  out.Write("check: " + Plural(static_cast<std::int64_t>(users.size()), "user", "users") + ", " +
            Plural(indexFiles, "index file", "index files") + "; " + outcome +
            (layout ? " (USERS.INF not checked)" : "") + "\n");
  return found == 0 ? 0 : 1;
}

}  // namespace taltu
