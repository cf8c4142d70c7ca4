// The file of changes --apply reads: CSV lines "user,minutes" (a balance) or
// "user,+minutes" / "user,-minutes" (added or taken off), the user a USERS record
// number or a name; a header line first is allowed. Parsed here as text alone; which
// user a name is, and the same user twice, are decided against the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taltu {

struct ApplyLine {
  std::uint32_t line = 0;              // 1-based line of the file
  std::string user;                    // the first field as written (UTF-8), for messages
  std::optional<std::uint32_t> record;  // when the field is a record number
  std::string name;                    // otherwise: the name in code page 437, upper-cased as Find User takes it
  std::int64_t minutes = 0;
  bool relative = false;  // "+N" or "-N"
};

struct ApplyProblem {
  std::uint32_t line = 0;
  std::string why;
};

struct ApplyFile {
  std::vector<ApplyLine> lines;
  std::vector<ApplyProblem> problems;  // lines refused for their text, in line order
};

// Blank lines are skipped; fields may be quoted as in RFC 4180 and stand between
// blanks; CR LF line ends are taken. A first line whose second field is no number is
// the header.
ApplyFile ParseApplyFile(std::string_view text);

struct ChangeRun;
struct Session;
class OutputStream;

// The run of --apply FILE: the file read (why it cannot be, on err, gives nothing), each
// line's user found on the open board (a record number, or the one user a name picks
// out as Find User looks it up), the lines refused for their text, a user no line
// names, a name more than one user bears and a user named twice among the problems.
std::optional<ChangeRun> ApplyFileRun(const Session& session, OutputStream& err);

}  // namespace taltu
