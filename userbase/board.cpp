#include "userbase/board.h"

namespace taltu {

RecordFile UsersFile;
RecordFile InfFile;
BoundedString IndexPrefix(79);

}  // namespace taltu
