// Which file a path or an open file is: device and inode, as the system tells them. Two
// names for one file (a symbolic or hard link) have one identity; a file renamed over
// another gets a new one, while descriptors opened before still reach the old.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace taltu {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What the DOS-style path names now, links followed; nullopt (errno set) when the system
// cannot tell.
std::optional<FileIdentity> IdentityOfPath(std::string_view dosPath);
// The same for a host path already resolved (ResolveHostPath): one query, for a check
// made again and again.
std::optional<FileIdentity> IdentityOfHostPath(const std::string& hostPath, std::string_view dosPath);
// The file behind an open RecordFile; nullopt (errno set) when it is not open or the
// system cannot tell.
std::optional<FileIdentity> IdentityOfOpenFile(const RecordFile& file);
// The size in bytes of the open file now, asked of the system (not the read-ahead).
std::optional<std::int64_t> CurrentSizeOfOpenFile(const RecordFile& file);

}  // namespace taltu
