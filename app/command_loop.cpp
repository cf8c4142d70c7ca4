#include "app/command_loop.h"

#include "app/dialogs.h"
#include "app/look.h"
#include "app/record_screen.h"
#include "app/search_again.h"
#include "app/startup.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/board.h"
#include "userbase/inf_file.h"

namespace taltu {

bool NextUser() {
  const std::int32_t count = RecordCount(UsersFile);
  // CurrentUser is 16-bit: record 65535 is the last one that can be shown, so going
  // past it is refused like any end instead of wrapping to record 0.
  if (CurrentUser < 0xFFFF && CurrentUser + 1 <= count) {
    ++CurrentUser;
    LoadUser(CurrentUser);
    return true;
  }
  ErrorTone();
  return false;
}

bool PrevUser() {
  if (CurrentUser > 1) {
    --CurrentUser;
    LoadUser(CurrentUser);
    return true;
  }
  ErrorTone();
  return false;
}

bool NotImplementedNotice() {
  {
    const ScopedWindow notice = ShowWindow(kNoticeWindow);
    WriteAt("That feature has not yet been implemented", 2, 2);
    NextKey();
  }
  return true;
}

void CommandLoop() {
  ForgetSearches();
  if (!NextUser()) return;
  KeyCode key;
  do {
    key = ShowRecord();
    switch (key) {
      // The second tone is meant: a refused move sounds NextUser's (or PrevUser's) tone
      // and then this one, twice in all.
      case KeyPgDn:
        if (!NextUser()) ErrorTone();
        break;
      case KeyPgUp:
        if (!PrevUser()) ErrorTone();
        break;
      case KeyAltF:
        if (FindUserDialog()) LoadUser(CurrentUser);
        break;
      case KeyAltL:
        // The search loads other users into the buffers: read the current one again.
        LocateTextDialog();
        LoadUser(CurrentUser);
        break;
      case KeyAltP:
        NotImplementedNotice();
        break;
      case KeyF3:
        SearchAgain();
        break;
      default:
        break;
    }
  } while (key != KeyEsc);
}

}  // namespace taltu
