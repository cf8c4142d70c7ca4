/*
 * Matches the codeset name from nl_langinfo against two exact spellings, upper and lower case
 * distinct.
 */
#include "platform/locale_charset.h"

#include <langinfo.h>

#include <cstring>

namespace taltu {

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace taltu
