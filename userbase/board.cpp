#include "userbase/board.h"

#include <memory>

#include "userbase/inf_file.h"

namespace taltu {

RecordFile UsersFile;
RecordFile InfFile;
BoundedString IndexPrefix(79);

namespace {
// The destructor closes without the checks of CloseFile: a reset reports nothing.
void Discard(RecordFile& file) {
  std::destroy_at(&file);
  std::construct_at(&file);
}
}  // namespace

void ResetBoardState() {
  Discard(UsersFile);
  Discard(InfFile);
  IndexPrefix = std::string_view{};
  ResetInfState();
}

}  // namespace taltu
