#include "app/dialogs.h"

#include <functional>
#include <string>
#include <string_view>

#include "app/look.h"
#include "app/command_loop.h"
#include "app/entry.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/text.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/inf_file.h"
#include "userbase/name_index.h"
#include "userbase/user_record.h"

namespace taltu {

namespace {

void ShowNotFound(const BoundedString& input) {
  ErrorTone();
  ConClearRegion();
  // Centred in the region.
  const std::string line = input.Str() + " not found!";
  WriteAt(line, static_cast<std::uint8_t>((kSearchDialogWindow.InsideWidth() - static_cast<int>(line.size())) / 2 + 1), 2);
  WriteAt("Try again or press ESC to abort", 10, 4);
}

// The frame both dialogs share: asks until search finds something or Esc.
bool RunSearchDialog(const WindowLook& window, std::string_view prompt, std::uint8_t promptColumn,
                     std::uint8_t promptRow, const std::function<bool(const BoundedString&)>& search) {
  OpenWindow(window);
  WriteAt(prompt, promptColumn, promptRow);
  bool found = false;
  KeyCode key;
  do {
    BoundedString input(kSearchFieldWidth);
    found = false;
    TextField field;
    field.Init(kSearchField.column, kSearchField.row, kSearchFieldWidth, FieldUpper, input);
    ConSetFore(kWhite);
    ConSetBack(kBlack);
    key = field.Edit();
    // Back to the window's colours; the field keeps its look on the screen.
    ConSetFore(kYellow);
    ConSetBack(kCyan);
    field.Done();
    if (key != KeyEsc && !input.Empty()) {
      found = search(input);
      if (!found) ShowNotFound(input);
    }
  } while (!found && key != KeyEsc);
  CloseWindow();
  return found;
}

bool Contains(std::string_view field, std::string_view text) {
  return field.find(text) != std::string_view::npos;
}

}  // namespace

bool FindUserDialog() {
  return RunSearchDialog(kFindUserWindow, " Enter user name to be located (FIRST LAST)  ", 2, 2,
                         [](const BoundedString& input) {
                           if (auto number = LookupIndexedName(input.View())) {
                             CurrentUser = *number;
                             return true;
                           }
                           return false;
                         });
}

bool LocateTextDialog() {
  return RunSearchDialog(kLocateTextWindow, " Enter text to search for  ", 12, 3,
                         [](const BoundedString& input) {
                           const std::uint16_t kept = CurrentUser;
                           CurrentUser = 0;
                           bool found = false;
                           // Only USERS fields are searched; the loop shows the found
                           // user after loading it whole again.
                           const UsersRecordOnlyLoads usersOnly;
                           while (!found && NextUser()) {
                             for (std::string_view field : SearchableTexts(LoadedUser)) {
                               if (Contains(field, input.View())) {
                                 found = true;
                                 break;
                               }
                             }
                           }
                           if (!found) CurrentUser = kept;
                           return found;
                         });
}

}  // namespace taltu
