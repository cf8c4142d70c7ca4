#include "platform/change_id.h"

#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

namespace taltu {

std::string NewChangeId() {
  static unsigned long counter = 0;
  struct timeval now {};
  ::gettimeofday(&now, nullptr);
  struct tm utc {};
  const time_t seconds = now.tv_sec;
  ::gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06ldZ-%ld-%lu", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(now.tv_usec),
                static_cast<long>(::getpid()), ++counter);
  return text;
}

}  // namespace taltu
