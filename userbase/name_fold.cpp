/*
 * Builds once per object the upper-casing table that name comparisons look up.
 */
#include "userbase/name_fold.h"

#include "platform/cp437_case.h"

namespace taltu {

NameFolding::NameFolding() {
  for (int b = 0; b < 256; ++b) upper_[b] = static_cast<std::uint8_t>(Cp437Upper(static_cast<char>(b)));
}

}  // namespace taltu
