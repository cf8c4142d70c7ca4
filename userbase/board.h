// The board's files as the whole program shares them: opened at start-up, closed at
// shutdown; the name index files are opened per lookup from IndexPrefix.
#pragma once

#include "platform/files.h"
#include "platform/text.h"

namespace taltu {

extern RecordFile UsersFile;     // records of 400 bytes, read-only
extern RecordFile InfFile;       // records of 1 byte, read/write
extern BoundedString IndexPrefix;  // capacity 79: the USERS directory + "PCBNDX."

// Every program-wide value of the userbase as it is when the program starts: the files
// closed (unchecked: whatever an earlier run in this process left open is dropped),
// IndexPrefix empty, and no USERS.INF layout or user loaded.
void ResetBoardState();

}  // namespace taltu
