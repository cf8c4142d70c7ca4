#include "platform/journal_read.h"

#include <unistd.h>

#include <cerrno>

#include "platform/journal_open.h"
#include "platform/termination.h"

namespace taltu {

JournalFileText ReadJournalFile(const JournalPlace& place) {
  JournalFileText result;
  OpenedJournal opened = OpenJournal(place, JournalUse::Read);
  result.path = opened.path;
  result.missing = opened.missing;
  result.failure = std::move(opened.failure);
  if (opened.fd < 0) return result;
  // Shared with other readers; an append in progress is waited for, not read half.
  result.failure = LockWholeJournal(opened.fd, opened, place, JournalUse::Read);
  char buffer[65536];
  while (!result.failure) {
    const ssize_t n = ::read(opened.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      EndIfTerminationSignalled();
      continue;
    }
    if (n < 0) result.failure = JournalReason("reading", opened.path, errno);
    if (n <= 0) break;
    result.text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(opened.fd);
  if (result.failure) result.text.clear();
  return result;
}

}  // namespace taltu
