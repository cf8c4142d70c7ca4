#include "platform/change_id.h"

#include <pthread.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace taltu {

namespace {

// The process id, asked for once per process: a forked child asks again.
pid_t g_pid = 0;

pid_t ThisProcess() {
  static const bool registered = [] {
    return ::pthread_atfork(nullptr, nullptr, [] { g_pid = 0; }) == 0;
  }();
  if (g_pid == 0 || !registered) g_pid = ::getpid();
  return g_pid;
}

// "20261224T024043.123456Z-4711": the time in UTC to the microsecond and the process.
std::string TimeAndProcess() {
  struct timeval now {};
  ::gettimeofday(&now, nullptr);
  struct tm utc {};
  const time_t seconds = now.tv_sec;
  ::gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.%06ldZ-%ld", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<long>(now.tv_usec),
                static_cast<long>(ThisProcess()));
  return text;
}

}  // namespace

std::string NewChangeId() {
  static unsigned long counter = 0;
  return TimeAndProcess() + "-" + std::to_string(++counter);
}

std::string RunBatchId() {
  static const std::string batch = TimeAndProcess();
  return batch;
}

}  // namespace taltu
