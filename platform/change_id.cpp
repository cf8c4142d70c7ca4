#include "platform/change_id.h"

#include <pthread.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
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

void AppendNumber(std::string& out, long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

// "20261224T024043." for the second, worked out once per second (and thread: names
// are written out on several at once): a run names thousands of changes in each.
void AppendSecond(std::string& out, std::int64_t seconds) {
  thread_local std::int64_t known = -1;
  thread_local char text[32];
  thread_local int length = 0;
  if (seconds != known) {
    struct tm utc {};
    const time_t t = static_cast<time_t>(seconds);
    ::gmtime_r(&t, &utc);
    length = std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d.", utc.tm_year + 1900, utc.tm_mon + 1,
                           utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    known = seconds;
  }
  out.append(text, static_cast<std::size_t>(length));
}

// "20261224T024043.123456Z-4711": the time in UTC to the microsecond and the process.
void AppendTimeAndProcess(std::string& out, std::int64_t seconds, std::int32_t micros) {
  AppendSecond(out, seconds);
  char six[6];
  for (int i = 5; i >= 0; --i) {
    six[i] = static_cast<char>('0' + micros % 10);
    micros /= 10;
  }
  out.append(six, sizeof six);
  out += "Z-";
  AppendNumber(out, static_cast<long long>(ThisProcess()));
}

struct timeval Now() {
  struct timeval now {};
  ::gettimeofday(&now, nullptr);
  return now;
}

unsigned long g_count = 0;

}  // namespace

ChangeIdStamp NewChangeIdStamp() {
  const struct timeval now = Now();
  return {static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_usec), ++g_count};
}

ChangeIdStamp NewChangeIdStamps(std::uint64_t count) {
  const struct timeval now = Now();
  const ChangeIdStamp first{static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_usec), g_count + 1};
  g_count += count;
  return first;
}

void AppendChangeId(std::string& out, const ChangeIdStamp& stamp) {
  AppendTimeAndProcess(out, stamp.seconds, stamp.micros);
  out += '-';
  AppendNumber(out, static_cast<long long>(stamp.count));
}

std::string NewChangeId() {
  std::string id;
  AppendChangeId(id, NewChangeIdStamp());
  return id;
}

std::string RunBatchId() {
  static const std::string batch = [] {
    const struct timeval now = Now();
    std::string text;
    AppendTimeAndProcess(text, static_cast<std::int64_t>(now.tv_sec), static_cast<std::int32_t>(now.tv_usec));
    return text;
  }();
  return batch;
}

}  // namespace taltu
