#include "userbase/name_check.h"

namespace taltu {

std::string_view StoredName(std::string_view field) {
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
  return field;
}

bool InfNameMatches(const FixedText<25>& infName, const FixedText<25>& usersName) {
  // Most records hold the very bytes of the user's name: no trimming needed then.
  if (infName == usersName) return true;
  return StoredName(TextView(infName)) == StoredName(TextView(usersName));
}

}  // namespace taltu
