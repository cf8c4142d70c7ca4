// The board's files must be different files. A USERS.INF that is USERS under another
// name (a symbolic or hard link) would let a balance change overwrite another user's
// USERS record, and an index file that is either of them would be read as an index.
#pragma once

#include <optional>
#include <string>

namespace taltu {

// The refusal when USERS.INF or an index file PCBNDX.<c> names the same file (device and
// inode, links followed) as USERS or USERS.INF; nullopt when they are all distinct or
// cannot be told apart (a missing file is reported when it is opened).
std::optional<std::string> SharedBoardFileProblem();
// The same for USERS and USERS.INF once both are open: a link put in place while the
// banner waited is caught before anything is written.
std::optional<std::string> SharedOpenFileProblem();

}  // namespace taltu
