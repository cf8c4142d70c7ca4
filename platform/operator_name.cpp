#include "platform/operator_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace taltu {

std::string OperatorName() {
  if (const char* sudoUser = std::getenv("SUDO_USER"); sudoUser != nullptr && *sudoUser != '\0') {
    return sudoUser;
  }
  // getlogin names the user of the controlling terminal's session; without a terminal
  // (CI, a cron job) the account of the real user id stands in.
  if (const char* login = ::getlogin(); login != nullptr && *login != '\0') return login;
  std::vector<char> buffer(4096);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
      found != nullptr && found->pw_name != nullptr) {
    return found->pw_name;
  }
  return "uid " + std::to_string(::getuid());
}

}  // namespace taltu
