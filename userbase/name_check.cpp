#include "userbase/name_check.h"

namespace taltu {

std::string_view StoredName(std::string_view field) {
  while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.remove_suffix(1);
  return field;
}

bool InfNameMatches(const FixedText<25>& infName, const FixedText<25>& usersName) {
  return StoredName(TextView(infName)) == StoredName(TextView(usersName));
}

}  // namespace taltu
