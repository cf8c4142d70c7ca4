#include "userbase/board.h"

#include "platform/file_identity.h"
#include "userbase/index_files.h"
#include "userbase/user_record.h"

namespace taltu {
namespace {

// USERS.INF is read and written as records of one byte, at any position.
constexpr std::uint16_t kInfByteRecords = 1;

constexpr std::string_view kInfIsUsers =
    "USERS.INF is the same file as USERS (a link to it); the files cannot be used.";

bool Same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
  return a && b && *a == *b;
}

void OpenFiles(Board& board, Access infAccess) {
  OpenRecordFile(board.users, board.paths.users.View(), kUserRecordSize, Access::ReadOnly);
  // Read-only: a board whose USERS.INF the operator may not write can still be browsed.
  OpenRecordFile(board.inf, board.paths.inf.View(), kInfByteRecords, infAccess);
}

}  // namespace

std::optional<InfLayoutProblem> RereadLayout(Board& board) {
  SeekRecord(board.inf, 0);
  const std::optional<InfLayout> layout = FindTaltuEntry(board.inf);
  if (!layout) return InfLayoutProblem{kExitNotInstalled, std::string(kNotInstalledText)};
  board.layout = *layout;
  // A layout that would make one user's data read as another's, or a write land
  // outside the Taltu slice, is refused before any user is shown.
  return CheckInfLayout(board.inf, board.layout);
}

BoardOpening OpenBoard(const BoardPaths& paths, Access infAccess, const std::function<void()>& beforeOpen) {
  BoardOpening opening;
  Board& board = opening.board;
  board.paths = paths;
  // A USERS.INF that is USERS under another name would take a balance into a USERS
  // record: refused before anything is opened.
  if (auto shared = SharedBoardFileProblem(paths)) {
    opening.problem = InfLayoutProblem{kExitSameFile, *shared};
    return opening;
  }
  if (beforeOpen) beforeOpen();
  OpenFiles(board, infAccess);
  if (auto shared = SharedOpenFileProblem(board)) {
    opening.problem = InfLayoutProblem{kExitSameFile, *shared};
    return opening;
  }
  opening.problem = RereadLayout(board);
  return opening;
}

void CloseBoard(Board& board) {
  CloseFile(board.users);
  CloseFile(board.inf);
}

std::optional<InfLayoutProblem> ReopenBoard(Board& board, Access infAccess) {
  CloseBoard(board);
  OpenFiles(board, infAccess);
  // What the board put in place is held to the start-up's rules.
  if (auto shared = SharedOpenFileProblem(board)) return InfLayoutProblem{kExitSameFile, *shared};
  return RereadLayout(board);
}

std::optional<std::string> SharedBoardFileProblem(const BoardPaths& paths) {
  const auto users = IdentityOfPath(paths.users.View());
  const auto inf = IdentityOfPath(paths.inf.View());
  if (Same(users, inf)) return std::string(kInfIsUsers);
  // Every index file a Find User text can name: it begins with a typed character (32 to
  // 127, upper-cased; names match regardless of case). A separator would name another
  // directory's file. The directory is listed once; only the names there are asked after.
  IndexFiles indexFiles(paths.indexPrefix.View());
  for (int c = 32; c <= 127; ++c) {
    if ((c >= 'a' && c <= 'z') || c == '/' || c == '\\') continue;
    const std::string suffix(1, static_cast<char>(c));
    if (!indexFiles.HostPathOf(suffix)) continue;
    const auto index = IdentityOfPath(indexFiles.DosPathOf(suffix));
    if (!index) continue;
    const char* other = Same(index, users) ? "USERS" : Same(index, inf) ? "USERS.INF" : nullptr;
    if (other != nullptr) {
      return "The index file PCBNDX." + suffix + " is the same file as " + other +
             "; the files cannot be used.";
    }
  }
  return std::nullopt;
}

std::optional<std::string> SharedOpenFileProblem(const Board& board) {
  if (Same(IdentityOfOpenFile(board.users), IdentityOfOpenFile(board.inf))) {
    return std::string(kInfIsUsers);
  }
  return std::nullopt;
}

}  // namespace taltu
