#include "app/command_loop.h"

#include <algorithm>

#include "app/dialogs.h"
#include "app/look.h"
#include "app/record_screen.h"
#include "app/search_again.h"
#include "app/usage.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "screen/text_field.h"
#include "screen/windows.h"
#include "screen/write_at.h"
#include "userbase/user_loading.h"

namespace taltu {

bool NextUser(Session& session, LoadPart part) {
  std::uint16_t& current = session.currentUser;
  const std::int32_t count = RecordCount(session.board.users);
  // The user number is 16-bit: record 65535 is the last one that can be shown, so going
  // past it is refused like any end instead of wrapping to record 0.
  if (current < 0xFFFF && current + 1 <= count) {
    ++current;
    session.user = LoadUser(session.board, current, part);
    return true;
  }
  ErrorTone();
  return false;
}

bool PrevUser(Session& session) {
  std::uint16_t& current = session.currentUser;
  if (current > 1) {
    --current;
    session.user = LoadUser(session.board, current);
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

namespace {

void LoadCurrentUser(Session& session) { session.user = LoadUser(session.board, session.currentUser); }

// The last user that can be shown: the last USERS record, or record 65535 of a longer file.
std::uint16_t LastUserNumber(const Board& board) {
  return static_cast<std::uint16_t>(std::min<std::int32_t>(RecordCount(board.users), 0xFFFF));
}

void ShowUserNumbered(Session& session, std::uint16_t number) {
  session.currentUser = number;
  LoadCurrentUser(session);
}

}  // namespace

void CommandLoop(Session& session) {
  if (!NextUser(session)) return;
  KeyCode key;
  do {
    key = ShowRecord(session);
    switch (key) {
      // The second tone is meant: a refused move sounds NextUser's (or PrevUser's) tone
      // and then this one, twice in all.
      case KeyPgDn:
        if (!NextUser(session)) ErrorTone();
        break;
      case KeyPgUp:
        if (!PrevUser(session)) ErrorTone();
        break;
      case KeyCtrlHome:
        ShowUserNumbered(session, 1);
        break;
      case KeyCtrlEnd:
        ShowUserNumbered(session, LastUserNumber(session.board));
        break;
      // A dialog reads keys of its own: the note of a write made on the way in has been
      // seen until then.
      case KeyAltF:
        if (FindUserDialog(session)) LoadCurrentUser(session);
        session.writtenNote.clear();
        break;
      case KeyAltL:
        // The search loads other users into the buffers: read the current one again.
        LocateTextDialog(session);
        LoadCurrentUser(session);
        session.writtenNote.clear();
        break;
      case KeyAltP:
        NotImplementedNotice();
        session.writtenNote.clear();
        break;
      case KeyF3:
        SearchAgain(session);
        break;
      default:
        break;
    }
  } while (key != KeyEsc);
}

}  // namespace taltu
