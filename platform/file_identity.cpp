#include "platform/file_identity.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace taltu {

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

}  // namespace

std::optional<FileIdentity> IdentityOfPath(std::string_view dosPath) {
  const std::string host = ResolveHostPath(dosPath);
  struct stat status {};
  if (::stat(host.c_str(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<FileIdentity> IdentityOfOpenFile(const RecordFile& file) {
  struct stat status {};
  if (!file.IsOpen()) {
    errno = EBADF;
    return std::nullopt;
  }
  if (::fstat(file.Descriptor(), &status) != 0) return std::nullopt;
  return IdentityOf(status);
}

std::optional<std::int64_t> CurrentSizeOfOpenFile(const RecordFile& file) {
  struct stat status {};
  if (!file.IsOpen()) {
    errno = EBADF;
    return std::nullopt;
  }
  if (::fstat(file.Descriptor(), &status) != 0) return std::nullopt;
  return static_cast<std::int64_t>(status.st_size);
}

}  // namespace taltu
