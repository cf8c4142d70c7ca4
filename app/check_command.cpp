/*
 * Checks a board and writes a line for each problem, then a summary. ReadAllUsers makes the scan
 * on which the later steps work, so it comes first; USERS.INF is read into the scan before
 * CheckInfRecords looks at it, and the index is read before the loop that looks for users missing
 * from it. Problem lines go through Report, whose count gives the summary and the exit status of a
 * full check.
 */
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

std::string IndexLine(const IndexProblem& p, const BoardScan& scan) {
  // Told before the head is built, as a cut-off entry has no whole name to quote. For this kind
  // UserNumber holds the number of bytes present, not a record: 13 gives "only 13 bytes of 27".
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
             Plural(static_cast<std::int64_t>(scan.size()), "record", "records") + ")";
    case IndexProblem::Kind::OtherName:
    // PartialEntry has returned above and is only named here; OtherName goes on to the line after
    // the switch.
    case IndexProblem::Kind::PartialEntry:
      break;
  }
  // Record numbers count from 1 and names from 0, so record 3 is names[2]. Zero and numbers past
  // the end have returned above, which keeps this index inside names.
  return head + "record " + std::to_string(p.index.UserNumber) + " is " +
         Quoted(TextView(scan.names[p.index.UserNumber - 1u]));
}

class Report {
 public:
  explicit Report(OutputStream& out) : out_(out) {}
  // Each call counts as one problem, so the summary is written straight to the stream and not
  // through here.
  void Line(const std::string& text) {
    out_.Write(text + "\n");
    ++count_;
  }
  int Count() const { return count_; }

 private:
  OutputStream& out_;
  int count_ = 0;
};

std::string UserHead(const BoardScan& scan, std::uint32_t i) {
  return "USERS record " + std::to_string(i + 1) + " " + Quoted(TextView(scan.names[i]));
}

// USERS.INF against the users: records past its end, shared, or naming someone else.
// The lines are made only for the users they are about.
void CheckInfRecords(const Board& board, const BoardScan& scan, Report& report) {
  const InfExtent extent = InfFileExtent(board);
  for (std::uint32_t i = 0; i < scan.size(); ++i) {
    const ScannedUser& user = scan.users[i];
    // The name finding counts only for a record that was read.
    const bool otherName = user.infRead && user.infOtherName;
    // FirstOwner gives a USERS record number counted from 1, so 0 is free to mean that no earlier
    // user has this record. The tests below are independent: one user can get several lines, each
    // counted.
    if (!user.infPastEnd && scan.FirstOwner(i) == 0 && !otherName) continue;
    const std::string head = UserHead(scan, i) + ": USERS.INF record " + std::to_string(user.infRecord);
    if (user.infPastEnd) {
      report.Line(head + " is past the end of USERS.INF (" + Plural(extent.recordCount, "record", "records") + ")");
    }
    if (scan.FirstOwner(i) != 0) {
      report.Line(head + " is also that of USERS record " + std::to_string(scan.FirstOwner(i)));
    }
    // at() throws when no name was kept for i, so each user marked infOtherName must have its
    // entry in otherInfNames.
    if (otherName) report.Line(head + " names " + Quoted(TextView(scan.otherInfNames.at(i))));
  }
}

}  // namespace

int RunCheckCommand(CommandContext& context) {
  const std::optional<InfLayoutProblem>& layout = context.boardProblem;
  const Board& board = context.session.board;
  OutputStream& out = context.out;
  Report report(out);
  // The status is 1, as for other findings of a check, and not the layout's own exit code.
  if (layout && layout->exitCode == kExitSameFile) {
    // Nothing was opened: every record read would be another file's bytes.
    report.Line(layout->message);
    out.Write("check: board files not read; 1 problem found\n");
    return 1;
  }
  // Other layout problems concern USERS.INF alone: the users and the index are still checked, and
  // the two USERS.INF steps below are skipped.
  if (layout) report.Line("USERS.INF: " + layout->message);

  BoardScan scan = ReadAllUsers(board);
  // The cut-off record is numbered after the whole ones: with 3 whole records and 120 bytes more,
  // the line reads "USERS record 4: only 120 bytes of 400".
  if (const std::int64_t partial = UsersPartialRecordBytes(board); partial != 0) {
    report.Line("USERS record " + std::to_string(scan.size() + 1) + ": only " + Plural(partial, "byte", "bytes") +
                " of 400 (the file ends part-way)");
  }
  if (!layout) ReadInfRecords(board, scan, false, true);
  const int indexFiles =
      ReadNameIndex(board, scan, [&](const IndexProblem& p) { report.Line(IndexLine(p, scan)); });
  if (!layout) CheckInfRecords(board, scan, report);
  for (std::uint32_t i = 0; i < scan.size(); ++i) {
    // A record with a blank name is not expected in the index and gets no line.
    if (!scan.users[i].indexed && !IsBlankName(scan.names[i])) report.Line(UserHead(scan, i) + ": not in the index");
  }

  const int found = report.Count();
  const std::string outcome =
      found == 0 ? std::string("no problems found") : Plural(found, "problem", "problems") + " found";
  out.Write("check: " + Plural(static_cast<std::int64_t>(scan.size()), "user", "users") + ", " +
            Plural(indexFiles, "index file", "index files") + "; " + outcome +
            (layout ? " (USERS.INF not checked)" : "") + "\n");
  return found == 0 ? 0 : 1;
}

}  // namespace taltu
