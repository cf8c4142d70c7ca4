/*
 * Asks the system for the identity or size of a file, by path or by open descriptor. Each query is
 * first offered to the fault injector through Refused, then made with stat or fstat. Either kind
 * of refusal ends as nullopt with the reason in errno, so a caller should read errno before making
 * other calls.
 */
#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "platform/file_faults.h"

namespace taltu {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// An injected fault shows as the system's refusal with that errno.
bool Refused(const std::string& path) {
  const int injected = BeforeFileOperation(FileOp::Stat, path);
  // kInjectShortTransfer is negative and has no meaning for a status query, so it counts as go
  // ahead.
  if (injected <= 0) return false;
  errno = injected;
  return true;
}

// The status of the open file, or nothing with errno set.
std::optional<struct stat> StatusOfOpenFile(const RecordFile& file) {
  if (!file.IsOpen()) {
    // No system call has failed here, so errno is set by hand; the attempt is not counted as an
    // operation.
    errno = EBADF;
    return std::nullopt;
  }
  if (Refused(file.Path())) return std::nullopt;
  struct stat status {};
  if (::fstat(file.Descriptor(), &status) != 0) return std::nullopt;
  return status;
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(std::string_view dosPath) {
  if (Refused(std::string(dosPath))) return std::nullopt;
  const std::string host = ResolveHostPath(dosPath);
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

// Only hostPath is queried; dosPath serves to give the injector the same name as IdentityOfPath
// does.
std::optional<FileIdentity> IdentityOfHostPath(const std::string& hostPath, std::string_view dosPath) {
  if (Refused(std::string(dosPath))) return std::nullopt;
  struct stat status {};
  if (::stat(hostPath.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfOpenFile(const RecordFile& file) {
  const auto status = StatusOfOpenFile(file);
  if (!status) return std::nullopt;
  return IdentityOf(*status);
}

std::optional<std::int64_t> CurrentSizeOfOpenFile(const RecordFile& file) {
  const auto status = StatusOfOpenFile(file);
  if (!status) return std::nullopt;
  return static_cast<std::int64_t>(status->st_size);
}

}  // namespace taltu
