#include "app/distinct_files.h"

#include "app/board_location.h"
#include "platform/file_identity.h"
#include "platform/text.h"
#include "userbase/board.h"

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
  // directory's file.
  for (int c = 32; c <= 127; ++c) {
    if ((c >= 'a' && c <= 'z') || c == '/' || c == '\\') continue;
    const std::string suffix(1, static_cast<char>(c));
    BoundedString path(kMaxPathLength, IndexPrefix);
    path += suffix;
    const auto index = IdentityOfPath(path.View());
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
