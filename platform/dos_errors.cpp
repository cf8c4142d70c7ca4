/*
 * Folds the many errno values into a few DOS numbers; a value not listed, even 0, becomes the
 * general failure, so the result is never 0.
 */
#include "platform/dos_errors.h"

#include <cerrno>

namespace taltu {

int DosErrorFromErrno(int err) {
  switch (err) {
    case ENOENT:
      return kErrFileNotFound;
    case ENOTDIR:
      return kErrPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kErrAccessDenied;
    case EBADF:
      return kErrInvalidHandle;
    default:
      return kErrGeneralFailure;
  }
}

}  // namespace taltu
