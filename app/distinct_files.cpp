#include "app/distinct_files.h"

#include "app/board_location.h"
#include "platform/file_identity.h"
#include "platform/text.h"
#include "userbase/board.h"
#include "userbase/index_files.h"

namespace taltu {
namespace {

constexpr std::string_view kInfIsUsers =
    "USERS.INF is the same file as USERS (a link to it); the files cannot be used.";

bool Same(const std::optional<FileIdentity>& a, const std::optional<FileIdentity>& b) {
  return a && b && *a == *b;
}

}  // namespace

std::optional<std::string> SharedBoardFileProblem() {
  const auto users = IdentityOfPath(UsersPath.View());
  const auto inf = IdentityOfPath(InfPath.View());
  if (Same(users, inf)) return std::string(kInfIsUsers);
  // Every index file a Find User text can name: it begins with a typed character (32 to
  // 127, upper-cased; names match regardless of case). A separator would name another
  // directory's file. The directory is listed once; only the names there are asked after.
  IndexFiles indexFiles(IndexPrefix.View());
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

std::optional<std::string> SharedOpenFileProblem() {
  if (Same(IdentityOfOpenFile(UsersFile), IdentityOfOpenFile(InfFile))) {
    return std::string(kInfIsUsers);
  }
  return std::nullopt;
}

}  // namespace taltu
